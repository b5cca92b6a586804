// The exchanger designer's panel. Data flow: the fields hold the texts as typed;
// 计算 sends them with the mode and the arrangement to the server, which runs the
// dialog's click; the answer's writes go into the fields, its drawing becomes the
// tube sheet, its runners-up the list. A field the mode reads whose text is not
// wholly a number is marked as the dialog marks it, with what the click reads.

import { second as S, captionWithUnit } from './fields.js';
import { postJson, serverFault, writesOf } from './api.js';
import { readingOf, writeField } from './fieldtext.js';
import { setUpSweep } from './sweep.js';
import * as ui from './ui.js';

const kKeep = 'process-heat/second';
const NS = 'http://www.w3.org/2000/svg';

export function setUp(panel) {
  const $ = (selector) => panel.querySelector(selector);
  const error = $('[data-role="error"]');
  const field = (id) => $(`[data-field="${id}"]`);
  const byId = new Map(S.fields.map((f) => [f.id, f]));
  const kept = ui.loadKept(kKeep);
  let lastReport = null;   // { mode, rows } of the last click: its runners-up
  let lastRequest = null;
  // The last click that answered: { mode, arrangement, read, key, written } (`read`: the
  // texts of the fields its mode reads; `key`: those with the mode and arrangement as
  // one text; `written`: Map of the field ids it wrote to their texts).
  let lastRun = null;
  let sheetRun = null;     // the click whose drawing the tube sheet shows
  const runs = ui.setUpRuns(panel);

  // ---- fields, in the dialog's groups
  const groups = $('[data-slot="groups"]');
  for (const g of S.groups) {
    const set = document.createElement('fieldset');
    const legend = document.createElement('legend');
    legend.textContent = g.title;
    set.append(legend);
    const grid = document.createElement('div');
    grid.className = 'grid';
    for (const id of g.ids) {
      const row = ui.fieldRow(String(id), captionWithUnit(byId.get(id)), { number: true });
      const note = document.createElement('span');
      note.className = 'reading';
      note.id = `reading-${id}`;
      note.dataset.reading = String(id);
      row.append(note);
      grid.append(row);
    }
    set.append(grid);
    groups.append(set);
  }

  // ---- arrangement and mode
  const radios = (slot, name, items, checked) => {
    const box = $(`[data-slot="${slot}"]`);
    for (const { value, caption } of items) {
      const id = `${name}-${value}`;
      const wrap = document.createElement('span');
      wrap.className = 'radio';
      wrap.innerHTML = `<input type="radio" name="${name}" id="${id}" value="${value}" data-field="${name}"><label for="${id}">${caption}</label>`;
      box.append(wrap);
    }
    const value = items.some((i) => i.value === checked) ? checked : items[0].value;
    box.querySelector(`input[value="${value}"]`).checked = true;
  };
  radios('arrangement', 'arrangement', S.arrangements.map((a) => ({ value: a.id, caption: a.caption })), kept.arrangement);
  radios('mode', 'mode', S.modes.map((m) => ({ value: m, caption: m })), kept.mode);
  const arrangement = () => $('input[name="arrangement"]:checked').value;
  const mode = () => $('input[name="mode"]:checked').value;
  const setMode = (m) => { $(`input[name="mode"][value="${m}"]`).checked = true; refreshLocks(); };

  const texts = () => Object.fromEntries(S.fields.map((f) => [String(f.id), field(f.id).value]));
  // A click's inputs: the fields its mode reads, the mode and the arrangement.
  const readTexts = (m, all) => Object.fromEntries(S.read[m].map((id) => [String(id), all[id] ?? '']));
  const runKey = (m, a, read) => ui.inputsKey([m, a, read]);
  // The fields a click in mode `m` may write: all but those it reads.
  const resultIds = (m) => S.fields.map((f) => f.id).filter((id) => !S.read[m].includes(id));
  // The last click is kept with its inputs, so that a reload shows its results only
  // beside those inputs, marked when the inputs kept differ.
  const titleBlock = ui.setUpTitleBlock(panel, kept.record, () => save());
  const save = () => ui.keep(kKeep, {
    fields: texts(), mode: mode(), arrangement: arrangement(), record: titleBlock.texts(),
    run: lastRun && { mode: lastRun.mode, arrangement: lastRun.arrangement, read: lastRun.read,
      written: [...lastRun.written], at: lastRun.at },
  });
  for (const f of S.fields) {
    const input = field(f.id);
    input.value = (kept.fields && typeof kept.fields[f.id] === 'string') ? kept.fields[f.id] : '';
    input.addEventListener('input', () => { refreshLook(f.id); save(); refreshStale(); });
  }
  for (const r of panel.querySelectorAll('input[type="radio"]'))
    r.addEventListener('change', () => { refreshLocks(); save(); });

  // Design computes mh, di and do and reads both outlets; rating the other way round.
  function refreshLocks() {
    const design = mode() === '设计';
    for (const id of S.designLocks) field(id).readOnly = design;
    for (const id of S.ratingLocks) field(id).readOnly = !design;
    for (const id of S.readOnly) field(id).readOnly = true;
    for (const f of S.fields) refreshLook(f.id);
    refreshStale();
  }

  // Results that are not the output of the inputs shown are greyed and say why: the
  // last click's once its inputs changed, an earlier click's that the last one did
  // not write, and the tube sheet of an earlier click.
  function refreshStale() {
    const m = mode();
    const now = runKey(m, arrangement(), readTexts(m, texts()));
    const fresh = lastRun && lastRun.key === now ? '' : 'input';
    const results = new Set(resultIds(m));
    for (const f of S.fields) {
      const input = field(f.id);
      if (!results.has(f.id)) {
        if (input.dataset.stale) {
          ui.markStale(input, '');
          refreshLook(f.id);
        }
        continue;
      }
      let why = '';
      if (lastRun && lastRun.written.has(f.id)) why = fresh;
      else if (input.value !== '') why = 'earlier';
      ui.markStale(input, why);
    }
    ui.markStale(sheet, sheet.hasAttribute('hidden') ? '' : sheetRun !== lastRun ? 'earlier' : fresh);
    ui.markStale(runnersTable.parentElement, lastReport ? fresh : '');
  }

  function refreshLook(id) {
    const input = field(id);
    const note = $(`[data-reading="${id}"]`);
    const reading = readingOf(input.value);
    const warn = S.read[mode()].includes(id) && !reading.wholeNumber;
    input.classList.toggle('not-whole', warn);
    if (warn) {
      const text = `按 ${writeField(reading.value)} 计算`;
      input.title = text;
      input.setAttribute('aria-describedby', note.id);
      input.setAttribute('aria-invalid', 'true');
      note.textContent = text;
      note.hidden = false;
    } else {
      if (!input.dataset.stale) input.title = '';
      input.removeAttribute('aria-describedby');
      input.removeAttribute('aria-invalid');
      note.textContent = '';
      note.hidden = true;
    }
  }

  // ---- the click
  async function clickNow({ keepRunnersUp = false }, signal) {
    const request = { inputs: texts(), mode: mode(), arrangement: arrangement(), width: S.clientWidth };
    // The request leaves first; the page tidies itself while the server calculates.
    const asked = postJson('api/second/click', request, signal);
    ui.clearApplied(appliedLine);
    ui.showError(error, '');
    save();
    const answer = await asked;
    if (!answer.ok || !answer.body) {
      ui.showError(error, serverFault(answer));
      return false;
    }
    const body = answer.body;
    const written = new Map();
    for (const [id, text] of writesOf(body)) {
      const input = field(id);
      if (!input) continue;
      input.value = text;
      written.set(Number(id), text);
    }
    const read = readTexts(request.mode, request.inputs);
    lastRun = { mode: request.mode, arrangement: request.arrangement, read,
      key: runKey(request.mode, request.arrangement, read), written, at: ui.localMoment() };
    // A click that ends without a result leaves none of an earlier one beside it.
    if (body.warning) {
      for (const id of resultIds(request.mode)) if (!written.has(id)) field(id).value = '';
      hideTubeSheet('这次计算没有得到结果，没有管板布管示意图。');
    }
    // A rating lays out no tubes: a design's sheet stays, marked as an earlier click's.
    if (Array.isArray(body.drawing) && body.drawing.some((p) => primitiveOf(p)?.kind === 'ellipse')) {
      drawTubeSheet(body.drawing);
      sheetRun = lastRun;
    }
    for (const f of S.fields) refreshLook(f.id);
    if (body.warning) ui.showError(error, body.warning === 'no-solution' ? S.noSolution : String(body.warning));
    lastRequest = request;
    lastReport = { mode: request.mode, rows: (body.runners_up || []).map((r) => rowValues(r, request.mode === '设计')) };
    save();
    if (!runnersUp.hidden && !keepRunnersUp) showRunnersUp();
    refreshStale();
    return true;
  }
  const click = (options = {}, origin = null) => runs.start(origin, (signal) => clickNow(options, signal));
  $('[data-action="click"]').addEventListener('click', (event) => click({}, event.currentTarget));
  // Enter in any field or choice of the window calculates, as 计算 does.
  $('.window').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target.tagName === 'INPUT' && !event.isComposing) {
      event.preventDefault();
      click({}, event.target);
    }
  });

  // ---- tube sheet: the click's drawing calls as SVG, the white square in view
  const sheet = $('[data-role="tube-sheet"]');
  const sheetNote = $('[data-role="tube-sheet-note"]');
  function hideTubeSheet(note) {
    sheet.replaceChildren();
    sheet.toggleAttribute('hidden', true);
    sheetNote.textContent = note;
    sheetRun = null;
  }
  function drawTubeSheet(drawing) {
    const prims = drawing.map(primitiveOf).filter(Boolean);
    const x0 = S.clientWidth - S.schematicSize;
    let height = S.schematicSize;
    for (const p of prims) height = Math.max(height, Math.min(p.b, 752));
    sheet.replaceChildren();
    sheet.setAttribute('viewBox', `${x0} 0 ${S.schematicSize} ${height}`);
    const title = document.createElementNS(NS, 'title');
    title.textContent = '管板布管示意图';
    sheet.append(title);
    for (const p of prims) {
      if (p.r <= p.l || p.b <= p.t) continue;
      const l = p.l + 0.5, t = p.t + 0.5, r = p.r - 0.5, b = p.b - 0.5;
      const cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
      let e;
      if (p.kind === 'rect') {
        e = svg('rect', { x: l, y: t, width: r - l, height: b - t, fill: '#fff', stroke: '#000' });
      } else if (p.kind === 'ellipse') {
        e = svg('ellipse', { cx, cy, rx, ry, fill: '#fff', stroke: '#f00' });
      } else {
        // Angles of the radials through the start and end points, counter-clockwise from 3 o'clock.
        const bx = (p.l + p.r) / 2, by = (p.t + p.b) / 2, bw = (p.r - p.l) / 2, bh = (p.b - p.t) / 2;
        const a0 = Math.atan2(-(p.ys - by) / bh, (p.xs - bx) / bw);
        let span = Math.atan2(-(p.ye - by) / bh, (p.xe - bx) / bw) - a0;
        while (span <= 0) span += 2 * Math.PI;
        const at = (a) => `${cx + rx * Math.cos(a)} ${cy - ry * Math.sin(a)}`;
        let d = `M ${at(a0)}`;
        if (span >= 2 * Math.PI - 1e-12) d += ` A ${rx} ${ry} 0 0 0 ${at(a0 + Math.PI)} A ${rx} ${ry} 0 0 0 ${at(a0)}`;
        else d += ` A ${rx} ${ry} 0 ${span > Math.PI ? 1 : 0} 0 ${at(a0 + span)}`;
        e = svg('path', { d, fill: 'none', stroke: '#f00' });
      }
      e.setAttribute('stroke-width', '1');
      sheet.append(e);
    }
    sheet.toggleAttribute('hidden', false);
    sheetNote.textContent =
      `管板布管示意图（四分之一壳体截面，${prims.filter((p) => p.kind === 'ellipse').length} 根管）`;
  }

  // ---- runners-up
  const runnersUp = $('#second-runners-up');
  const runnersButton = $('[data-action="runners-up"]');
  const runnersTable = $('[data-role="runners-up"]');
  const runnersNote = $('[data-role="runners-up-note"]');
  runnersButton.addEventListener('click', () => {
    if (runnersUp.hidden) showRunnersUp();
    runnersUp.hidden = !runnersUp.hidden;
    runnersButton.setAttribute('aria-expanded', String(!runnersUp.hidden));
  });
  function showRunnersUp() {
    runnersTable.replaceChildren();
    if (!lastReport) {
      runnersNote.textContent = '还没有计算结果：请先点击“计算”。';
      return;
    }
    const design = lastReport.mode === '设计';
    const head = design ? ['名次', '内径 mm', '外径 mm', '壁温 ℃', 'Ucal w/m2k', 'Ureq w/m2k', '偏差', '']
                        : ['名次', '热出口 ℃', '壁温 ℃', 'Qcal W', 'Qd W', '偏差'];
    runnersNote.textContent = design
      ? '设计搜索中偏差最小的 (内径, 外径) 组合，第 1 行即上方所示结果。应用某一行：把它的内径和外径填入输入框，并按“校核”计算。'
      : '校核搜索中偏差最小的热出口温度，第 1 行即上方所示结果。';
    if (!lastReport.rows.length) {
      runnersNote.textContent = '这次计算没有满足壁温校核的搜索点，没有备选方案。';
      return;
    }
    const thead = runnersTable.createTHead().insertRow();
    for (const h of head) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = h;
      if (!h) th.append(Object.assign(document.createElement('span'), { className: 'visually-hidden', textContent: '操作' }));
      thead.append(th);
    }
    const tbody = runnersTable.createTBody();
    lastReport.rows.forEach((values, i) => {
      const tr = tbody.insertRow();
      [String(i + 1), ...values].forEach((v, k) => {
        const td = tr.insertCell();
        td.textContent = v;
        td.dataset.label = head[k];
      });
      if (design) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.action = 'apply';
        button.textContent = '应用';
        button.setAttribute('aria-label', `应用第 ${i + 1} 行（内径 ${values[0]}，外径 ${values[1]}）并校核`);
        button.addEventListener('click', () => applyRunnerUp(values[0], values[1], button));
        tr.insertCell().append(button);
      }
    });
  }
  // Types the row's diameters into the fields and runs a rating click; the design's list stays.
  // The line at the top of the results then says what was applied, the two fields
  // flash and the view moves to the results.
  const appliedLine = ui.appliedLine(groups.lastElementChild);
  async function applyRunnerUp(di, do_, origin) {
    if (runs.running) return;
    field(1020).value = di;
    field(1021).value = do_;
    setMode('校核');
    save();
    const ran = await click({ keepRunnersUp: true }, origin);
    ui.showApplied(appliedLine, [field(1020), field(1021)],
      `已应用：内径 = ${di} mm，外径 = ${do_} mm，${ran ? '已按校核重新计算' : '校核计算没有完成'}`);
  }

  // ---- record and case files
  ui.setUpRecord(panel, error, 'api/second/record',
    () => ({ ...(lastRequest || { inputs: texts(), mode: mode(), arrangement: arrangement(), width: S.clientWidth }),
      record: titleBlock.request() }), runs, {
      // The inputs, the mode or the arrangement changed since the last click: 计算 again.
      earlier: () => (lastRun && lastRun.key !== runKey(mode(), arrangement(), readTexts(mode(), texts())) ?
        { at: lastRun.at } : null),
      recalculate: (origin) => click({}, origin),
      // A click kept over a reload is asked again from the texts it read.
      earlierRequest: () => ({ ...(lastRequest || { inputs: lastRun.read, mode: lastRun.mode,
        arrangement: lastRun.arrangement, width: S.clientWidth }), record: titleBlock.request() }),
    });
  const caseMode = (entries) => entries.get('mode') ?? '设计';
  const caseArrangement = (entries) => entries.get('arrangement') ?? '1016';
  ui.setUpCaseFiles(panel, error, {
    marker: S.caseMarker,
    suffix: S.caseSuffix,
    names: [...S.fields.map((f) => String(f.id)), 'mode', 'arrangement', ...ui.kRecordNames],
    pairs: () => [...S.fields.map((f) => [String(f.id), field(f.id).value]),
      ['mode', mode()], ['arrangement', arrangement()], ...titleBlock.pairs()],
    check: (entries) => {
      const m = caseMode(entries);
      const a = caseArrangement(entries);
      if (![...S.modes, 'none'].includes(m)) return `模式“${m}”不是 设计、校核 或 none`;
      if (!['1016', '1017', 'none'].includes(a)) return `排管方式“${a}”不是 1016、1017 或 none`;
      return '';
    },
    apply: (entries) => {
      for (const f of S.fields) field(f.id).value = entries.get(String(f.id)) ?? '';
      titleBlock.apply(entries);
      const m = caseMode(entries);
      const a = caseArrangement(entries);
      if (m !== 'none') setMode(m);
      if (a !== 'none') $(`input[name="arrangement"][value="${a}"]`).checked = true;
      lastReport = null;
      lastRequest = null;
      if (!runnersUp.hidden) showRunnersUp();
      refreshLocks();
      save();
    },
  });

  // ---- sweep: the fields either mode reads, the mode and the arrangement
  const readByEither = [...new Set([...S.read['设计'], ...S.read['校核']])].map(String);
  setUpSweep(panel, 'api/second/sweep', [...readByEither, 'mode', 'arrangement'],
    () => ({ ...texts(), mode: mode(), arrangement: arrangement() }), 'second-结果.csv', runs, 'warning');

  // ---- the last click kept from an earlier visit: its results beside its inputs, no others
  const keptRun = kept.run;
  if (keptRun && S.modes.includes(keptRun.mode) && S.arrangements.some((a) => a.id === keptRun.arrangement) &&
      keptRun.read && typeof keptRun.read === 'object' && Array.isArray(keptRun.written) &&
      keptRun.written.every((w) => Array.isArray(w) && byId.has(Number(w[0])) && typeof w[1] === 'string')) {
    const read = readTexts(keptRun.mode, keptRun.read);
    const written = new Map(keptRun.written.map(([id, text]) => [Number(id), text]));
    lastRun = { mode: keptRun.mode, arrangement: keptRun.arrangement, read,
      key: runKey(keptRun.mode, keptRun.arrangement, read), written, at: ui.isMoment(keptRun.at) ? keptRun.at : '' };
  }
  // What only a click writes comes back only as the kept click wrote it; a field
  // another mode reads keeps its text (marked as an earlier result meanwhile).
  for (const id of resultIds(mode())) {
    if (lastRun?.written.has(id)) field(id).value = lastRun.written.get(id);
    else if (S.readOnly.includes(id)) field(id).value = '';
  }
  refreshLocks();
}

function svg(name, attrs) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

// "draw rect L T R B", "arc L T R B XS YS XE YE", ["ellipse", …] or { kind, left, … }.
function primitiveOf(p) {
  let parts;
  if (typeof p === 'string') parts = p.trim().split(/\s+/).filter((w) => w !== 'draw');
  else if (Array.isArray(p)) parts = p.map(String);
  else if (p && typeof p === 'object')
    parts = [p.kind, p.left, p.top, p.right, p.bottom, p.x_start ?? p.xStart, p.y_start ?? p.yStart,
      p.x_end ?? p.xEnd, p.y_end ?? p.yEnd].filter((v) => v !== undefined).map(String);
  else return null;
  const [kind, ...n] = parts;
  const v = n.map(Number);
  if (!['rect', 'arc', 'ellipse'].includes(kind) || v.length < 4) return null;
  return { kind, l: v[0], t: v[1], r: v[2], b: v[3], xs: v[4], ys: v[5], xe: v[6], ye: v[7] };
}

// A runner-up as its value texts, rank left out: "1 67 80 …", [1, 67, …] or { rank, di, … };
// design rows hold six values (di, do, tw, Ucal, Ureq, deviation), rating rows five.
function rowValues(row, design) {
  let values;
  if (typeof row === 'string') values = row.replace(/^runner-up=/, '').trim().split(/\s+/);
  else values = (Array.isArray(row) ? row : Object.values(row)).map((v) => (typeof v === 'number' ? writeField(v) : String(v)));
  return values.length === (design ? 7 : 6) ? values.slice(1) : values;
}
