// The pipe insulation calculator's panel. Data flow: the fields hold the texts as
// typed; a button sends them to the server, which runs the window's calculation;
// the answer's writes are put into the result fields in their order and a fault's
// message shown beside the buttons. A cooling run asks for the profile along the
// pipe with its results, for the chart and the table. The inputs are kept in
// local storage. The sizing finds the thinnest layer under a limit or the economic
// thickness (least annual cost), whose cost inputs go with the inputs into local
// storage and case files.

import { tolvane1 as T, captionWithUnit } from './fields.js';
import { postJson, serverFault, writesOf } from './api.js';
import { lineChart } from './chart.js';
import { setUpSweep } from './sweep.js';
import * as ui from './ui.js';

const kKeep = 'process-heat/tolvane1';
// Rows the profile table shows at most; a longer profile keeps every n-th row and the last.
const kTableRows = 2000;

export function setUp(panel) {
  const $ = (selector) => panel.querySelector(selector);
  const error = $('[data-role="error"]');
  const field = (name) => $(`[data-field="${name}"]`);
  const byName = new Map(T.inputs.map((f) => [f.name, f]));
  const kept = ui.loadKept(kKeep);
  let lastKind = kept.lastKind === 'equal' ? 'equal' : 'cooling';
  // The last calculation that answered: { kind, inputs, key, writes, written, sizing, at }
  // (`key`: its inputs as one text; `written`: the names of its writes; `at`: its local
  // time, '' when not known).
  let lastRun = null;
  let profileRows = null;  // the last cooling run's rows, as texts
  let profileKey = null;   // the inputs the profile on show came from
  let sizing = null;       // { request, layerText } of the last sizing that found a thickness
  let sizingKey = null;    // the inputs and sizing form the sizing answer on show came from
  const runs = ui.setUpRuns(panel, { refresh: () => { applyButton.disabled = !sizing; } });

  // ---- fields
  const inputsSlot = $('[data-slot="inputs"]');
  for (const name of T.inputOrder) {
    const f = byName.get(name);
    let listId = null;
    if (f.items) {
      listId = `list-${name}`;
      inputsSlot.append(ui.datalist(listId, f.items));
    }
    const row = ui.fieldRow(name, captionWithUnit(f), { list: listId, number: !f.items });
    row.classList.toggle('wide', Boolean(f.items));  // a material's name needs the whole row on a phone
    if (f.items) {
      const note = document.createElement('span');
      note.className = 'reading';
      note.id = `material-${name}`;
      note.dataset.reading = name;
      note.hidden = true;
      row.append(note);
    }
    inputsSlot.append(row);
  }
  const resultsSlot = $('[data-slot="results"]');
  for (const f of T.results) resultsSlot.append(ui.fieldRow(f.name, captionWithUnit(f), { readOnly: true }));

  const inputs = () => Object.fromEntries(T.inputs.map((f) => [f.name, field(f.name).value]));
  // The last run is kept with the inputs it came from, so that a reload shows its
  // results only beside those inputs, marked when the inputs kept differ.
  const save = () => ui.keep(kKeep, {
    inputs: inputs(), lastKind, sizing: sizingForm(), record: titleBlock.texts(),
    run: lastRun && { kind: lastRun.kind, inputs: lastRun.inputs, writes: lastRun.writes, at: lastRun.at },
  });
  const titleBlock = ui.setUpTitleBlock(panel, kept.record, () => save());
  // Fields a fault's message can name, by their captions as the messages word them.
  const faultFields = T.inputs.map((f) => [captionWithUnit(f), field(f.name)]);
  // A material not in its list is taken, as the calculation takes it, by another law: say which.
  function refreshMaterialNotes() {
    for (const f of T.inputs.filter((i) => i.items)) {
      const input = field(f.name);
      const note = $(`[data-reading="${f.name}"]`);
      const listed = f.items.includes(input.value);
      note.textContent = listed ? '' : `${input.value === '' ? '未选择材料' : `“${input.value}”不在列表中`}：按 ${f.otherwise} 计算`;
      note.hidden = listed;
      if (listed) input.removeAttribute('aria-describedby');
      else if (!input.classList.contains('fault')) input.setAttribute('aria-describedby', note.id);
    }
  }
  for (const f of T.inputs) {
    field(f.name).value = (kept.inputs && typeof kept.inputs[f.name] === 'string') ? kept.inputs[f.name] : '';
    field(f.name).addEventListener('input', () => {
      ui.clearFault(faultFields.filter(([, input]) => input === field(f.name)));
      save();
      refreshStale();
      refreshMaterialNotes();
    });
  }
  refreshMaterialNotes();

  // Results that are not the output of the inputs shown are greyed and say why: a
  // result the last calculation did not write still shows an earlier text, as the
  // window keeps it; the last calculation's own once an input changed.
  function refreshStale() {
    const now = ui.inputsKey(inputs());
    for (const f of T.results) {
      const input = field(f.name);
      let why = '';
      if (lastRun && lastRun.written.has(f.name)) why = lastRun.key === now ? '' : 'input';
      else if (input.value !== '') why = 'earlier';
      ui.markStale(input, why);
    }
    const profileWhy = profileKey !== null && profileKey !== now ? 'input' : '';
    ui.markStale(profileChart, profileWhy);
    ui.markStale(profileTable.parentElement, profileWhy);
    const sizingWhy = sizingKey !== null && sizingKey !== ui.inputsKey([inputs(), sizingForm()]) ? 'input' : '';
    ui.markStale(sizeAnswer, sizingWhy);
    ui.markStale(sizeChart, sizingWhy);
  }

  function applyWrites(writes) {
    for (const [name, text] of writes) {
      const input = field(name);
      if (input) input.value = text;
    }
  }

  function setLastRun(kind, runInputs, writes, runSizing, at) {
    const known = writes.filter(([name]) => T.results.some((f) => f.name === name));
    lastRun = { kind, inputs: runInputs, key: ui.inputsKey(runInputs), writes: known,
      written: new Set(known.map(([name]) => name)), sizing: runSizing, at };
  }

  // ---- the two calculations
  // `sizing`: the sizing whose answer 应用 typed in, for the record.
  async function calculateNow(kind, sizing, signal) {
    const request = { inputs: inputs() };
    // The profile reply is the cooling reply with the rows added. The request leaves
    // first; the page tidies itself while the server calculates.
    const asked = postJson(`api/tolvane1/${kind === 'cooling' ? 'profile' : kind}`, request, signal);
    ui.clearApplied(appliedLine);
    lastKind = kind;
    save();
    ui.showError(error, '');
    ui.clearFault(faultFields);
    const answer = await asked;
    if (!answer.ok || !answer.body) {
      ui.showError(error, serverFault(answer));
      return false;
    }
    const writes = writesOf(answer.body);
    applyWrites(writes);
    setLastRun(kind, request.inputs, writes, sizing, ui.localMoment());
    // A run of one kind leaves no view of the other: an equal-temperature run has no profile.
    if (kind === 'cooling') showProfile(answer.body, lastRun.key);
    else hideProfile('最近一次是进出口温度相同的计算，没有沿程分布。请进行进出口温度不同的计算（逐段计算）。');
    save();
    refreshStale();
    if (answer.body.error) {
      ui.showError(error, answer.body.error.message);
      ui.markFault(answer.body.error.message, faultFields, error);
    }
    return true;
  }

  // `origin`: the button or field the person used.
  const calculate = (kind, sizing = null, origin = null) =>
    runs.start(origin, (signal) => calculateNow(kind, sizing, signal));
  for (const kind of ['cooling', 'equal'])
    $(`[data-action="${kind}"]`).addEventListener('click', (event) => calculate(kind, null, event.currentTarget));
  $('.window').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target.tagName === 'INPUT' && !event.isComposing) {
      event.preventDefault();
      calculate(lastKind, null, event.target);
    }
  });

  // ---- profile along the pipe
  const profileNote = $('[data-role="profile-note"]');
  const profileChart = $('[data-role="profile-chart"]');
  const profileTable = $('[data-role="profile-table"]');
  const profileCsv = $('[data-action="profile-csv"]');
  // The table is filled after the frame that shows the results: it lies below them,
  // and laying out its thousands of cells would hold that frame back. The panel stays
  // aria-busy until it is filled; a later run's table or none replaces a fill not yet done.
  let tableFill = 0;
  function hideProfile(note) {
    ++tableFill;
    profileTable.parentElement.removeAttribute('aria-busy');
    profileRows = null;
    profileKey = null;
    profileNote.textContent = note;
    profileChart.toggleAttribute('hidden', true);
    profileTable.parentElement.hidden = true;
    profileCsv.hidden = true;
  }

  function showProfile(body, key) {
    if (body.error) return hideProfile('计算中途停止，没有完整的沿程分布。');
    if (!Array.isArray(body.rows)) return hideProfile('服务器没有给出沿程分布。');
    const rows = body.rows.map((r) => (r.every((c) => typeof c === 'string') ? r : r.map(String)));
    if (!rows.length) return hideProfile('管道短于一个分段（0.5 m），没有分段。');
    profileRows = rows;
    profileKey = key;
    // The server thins a very long run evenly (every stride-th segment and the last);
    // the table thins again to stay quick.
    const segments = body.segments ?? rows.length;
    const step = Math.ceil(rows.length / kTableRows);
    const shown = rows.filter((_, i) => i % step === 0 || i === rows.length - 1);
    const stride = (body.stride ?? 1) * step;
    profileNote.textContent = `共 ${segments} 段（每段 0.5 m）。温度为各段起点的值。` +
      (stride > 1 ? `分段过多，表中均匀保留每 ${stride} 段中的一段（另加最后一段），共 ${shown.length} 行。` : '');
    profileChart.toggleAttribute('hidden', false);
    lineChart(profileChart, {
      title: '沿程温度分布', xTitle: '管长 x（m）', yTitle: '温度（℃）',
      series: T.profileLines.map(([name, colour, column]) => ({
        name, colour, points: shown.map((r) => [Number(r[1]), Number(r[column])]),
      })),
    });
    const fill = ++tableFill;
    const wrap = profileTable.parentElement;
    wrap.setAttribute('aria-busy', 'true');  // greyed until filled
    ui.busyWhile(panel, async () => {
      await ui.afterNextFrame();
      if (fill !== tableFill) return;
      fillTable(profileTable, shown);
      wrap.removeAttribute('aria-busy');
      wrap.hidden = false;
      profileCsv.hidden = false;
    })();
  }

  // The rows into the table's body, reusing the rows it has: only a cell whose text
  // changed is written, so that the browser lays out again only what changed.
  function fillTable(table, rows) {
    if (!table.tHead) {
      const head = table.createTHead().insertRow();
      for (const [c, s, u] of T.profileColumns) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = `${c} ${s}${u ? `（${u}）` : ''}`;
        head.append(th);
      }
    }
    const body = table.tBodies[0] || table.createTBody();
    while (body.rows.length > rows.length) body.lastElementChild.remove();
    rows.forEach((cells, i) => {
      const tr = body.rows[i] || body.insertRow();
      cells.forEach((text, k) => {
        const td = tr.cells[k] || tr.insertCell();
        if (td.textContent !== text) td.textContent = text;
      });
      while (tr.cells.length > cells.length) tr.lastElementChild.remove();
    });
  }

  profileCsv.addEventListener('click', () => {
    if (!profileRows) return;
    const header = T.profileColumns.map(([c, s, u]) => `${c} ${s}${u ? `（${u}）` : ''}`);
    const lines = [header, ...profileRows].map((r) => r.map(csvField).join(','));
    ui.download('沿程分布.csv', '\uFEFF' + lines.join('\n') + '\n', 'text/csv;charset=utf-8');
  });

  // ---- sizing
  const sizingSlot = $('[data-slot="sizing"]');
  const costSlot = $('[data-slot="costs"]');
  const costBox = $('[data-role="costs"]');
  const caption = (name) => (T.inputs.find((f) => f.name === name) || T.results.find((f) => f.name === name) ||
    T.sizingCriteria.find((c) => c.name === name && c.caption));
  const sizingControls = {
    method: select('sizing-method', '反算方法', [['limit', '满足限值的最小厚度'], ['economic', '经济厚度（年费用最小）']]),
    layer: select('sizing-layer', '反算的保温层', T.sizingLayers.map((n) => [n, caption(n).caption])),
    calculation: select('sizing-calculation', '计算', [['cooling', '进出口温度不同（逐段计算）'], ['equal', '进出口温度相同']]),
    criterion: select('sizing-criterion', '判据', T.sizingCriteria.map(({ name }) => {
      const f = caption(name);
      return [name, f.caption];
    })),
    limit: text('sizing-limit', '限值（不超过）', '50'),
    step: text('sizing-step', '厚度步长（m）', '0.001'),
    max: text('sizing-max', '厚度上限（m）', '0.5'),
  };
  // The cost inputs by their cost.* names, as the case file keeps them.
  const costControls = Object.fromEntries(T.costs.map(([name, shown, unit]) =>
    [`cost.${name}`, text(`cost.${name}`, unit ? `${shown}（${unit}）` : shown, '', costSlot)]));
  const formControls = { ...sizingControls, ...costControls };
  function select(id, label, options) {
    const row = ui.fieldRow(id, label);
    const s = document.createElement('select');
    const input = row.querySelector('input');
    s.id = input.id;
    s.dataset.field = id;
    // The options' captions stay whole on a phone: the list takes a row of its own,
    // the field's name is in the option's title.
    for (const [value, shown] of options) {
      const option = new Option(shown, value);
      const f = caption(value);
      option.title = f ? `${captionWithUnit(f)}（${value}）` : shown;
      s.append(option);
    }
    input.replaceWith(s);
    row.classList.add('wide');
    sizingSlot.append(row);
    return s;
  }
  function text(id, label, initial, slot = sizingSlot) {
    const row = ui.fieldRow(id, label, { number: true });
    slot.append(row);
    const input = row.querySelector('input');
    input.value = initial;
    return input;
  }
  function sizingForm() {
    return Object.fromEntries(Object.entries(formControls).map(([k, c]) => [k, c.value]));
  }
  if (kept.sizing) for (const [k, c] of Object.entries(formControls))
    if (typeof kept.sizing[k] === 'string' && (c.tagName !== 'SELECT' || [...c.options].some((o) => o.value === kept.sizing[k])))
      c.value = kept.sizing[k];
  for (const c of Object.values(formControls)) {
    c.addEventListener('change', save);
    c.addEventListener('input', refreshStale);
  }
  // The costs are asked for only for the economic thickness.
  const refreshMethod = () => { costBox.hidden = sizingControls.method.value !== 'economic'; };
  sizingControls.method.addEventListener('change', refreshMethod);
  refreshMethod();
  // The outlet criteria need the cooling-pipe calculation.
  function refreshCriteria() {
    const equal = sizingControls.calculation.value === 'equal';
    for (const option of sizingControls.criterion.options)
      option.disabled = equal && T.sizingCriteria.find((c) => c.name === option.value).coolingOnly;
    if (sizingControls.criterion.selectedOptions[0]?.disabled) sizingControls.criterion.value = 'txtt03';
  }
  sizingControls.calculation.addEventListener('change', refreshCriteria);
  refreshCriteria();

  const sizeAnswer = $('[data-role="size-answer"]');
  const sizeChart = $('[data-role="size-chart"]');
  const applyButton = $('[data-action="apply"]');
  async function sizeNow(signal) {
    const form = sizingForm();
    const economic = form.method === 'economic';
    const limited = !economic || form.limit.trim() !== '';
    const request = {
      inputs: inputs(), calculation: form.calculation, layer: form.layer,
      criterion: `${form.criterion}<=${form.limit.trim()}`, step: form.step.trim(), max: form.max.trim(),
    };
    if (economic) {
      // The economic thickness; a limit, when given, only makes it thicker.
      request.limit = limited ? request.criterion : undefined;
      request.criterion = 'economic';
      request.cost = Object.fromEntries(T.costs.map(([name]) => [name, form[`cost.${name}`]]).filter(([, v]) => v !== ''));
    }
    save();
    sizing = null;
    sizingKey = null;
    applyButton.disabled = true;
    sizeAnswer.textContent = '正在反算…';
    const answer = await postJson('api/tolvane1/size', request, signal);
    if (!answer.ok || !answer.body) {
      sizeAnswer.textContent = serverFault(answer);
      sizeChart.toggleAttribute('hidden', true);
      refreshStale();
      return;
    }
    sizingKey = ui.inputsKey([request.inputs, form]);
    const body = answer.body;
    const curve = (body.curve || []).map(([t, v]) => [Number(t), v === null ? null : Number(v)]);
    const limit = Number(form.limit);
    const f = caption(form.criterion);
    if (body.error) {
      sizeAnswer.textContent = body.error.message;
    } else if (economic) {
      const e = body.economic || {};
      const money = (v) => (typeof v === 'number' ? v.toFixed(2) : '—');
      sizeAnswer.textContent = `经济厚度：${caption(form.layer).caption} = ${body.layer_text} m（年费用 ${money(e.annual_cost)} 元/a，` +
        `其中热损失费用 ${money(e.heat_cost)} 元/a；投资 ${money(e.investment)} 元，年分摊率 S = ${e.rate ?? '—'}）` +
        (limited ? `；只计满足 ${f.caption} ≤ ${form.limit.trim()}${f.unit ? ` ${f.unit}` : ''} 的网格点` : '');
      sizing = { request, layerText: body.layer_text };
      applyButton.disabled = false;
    } else {
      // The loss per square metre is no field: its value is the curve's at the answer.
      const atAnswer = (body.curve || []).find(([t]) => t === body.layer_text)?.[1];
      const value = (writesOf(body).find(([n]) => n === form.criterion) || [])[1] ??
        (typeof atAnswer === 'number' ? `${atAnswer.toFixed(3)} ${f.unit}` : '');
      sizeAnswer.textContent = `满足判据的最小厚度：${form.layer} = ${body.layer_text} m（${f.caption} = ${value}）`;
      sizing = { request, layerText: body.layer_text };
      applyButton.disabled = false;
    }
    const costs = economic ? (body.cost_curve || []).map(([t, ...v]) => [Number(t), ...v]) : [];
    if (costs.length) {
      // The annual cost and its two parts; the first cost's share is S × 投资 (the
      // annual cost less the heat's where S is not known: no answer).
      const rate = body.economic?.rate;
      const share = ([, annual, heat, investment]) => (investment === null ? null
        : typeof rate === 'number' ? rate * investment : annual - heat);
      sizeChart.toggleAttribute('hidden', false);
      lineChart(sizeChart, {
        title: '年费用曲线', xTitle: `${caption(form.layer).caption}（m）`, yTitle: '费用（元/a）',
        series: [
          { name: '年费用', colour: '#2471a3', points: costs.map(([t, annual]) => [t, annual]) },
          { name: '热损失费用', colour: '#c0392b', points: costs.map(([t, , heat]) => [t, heat]) },
          { name: '投资年分摊（S × 投资）', colour: '#1e8449', points: costs.map((p) => [p[0], share(p)]) },
        ],
        marks: sizing ? [{ x: Number(body.layer_text), label: '经济厚度' }] : [],
      });
    } else if (curve.length && !economic) {
      sizeChart.toggleAttribute('hidden', false);
      lineChart(sizeChart, {
        title: '反算曲线', xTitle: `${caption(form.layer).caption}（m）`, yTitle: captionWithUnit(f),
        series: [{ name: f.caption, colour: '#2471a3', points: curve, dots: curve.length <= 60 }],
        limits: Number.isFinite(limit) ? [{ y: limit, label: `限值 ${form.limit.trim()}` }] : [],
        marks: sizing ? [{ x: Number(body.layer_text), label: '答案' }] : [],
      });
    } else {
      sizeChart.toggleAttribute('hidden', true);
    }
    refreshStale();
  }
  const size = (origin) => runs.start(origin, sizeNow);
  $('[data-action="size"]').addEventListener('click', (event) => size(event.currentTarget));
  sizingSlot.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target.tagName === 'INPUT' && !event.isComposing) {
      event.preventDefault();
      size($('[data-action="size"]'));
    }
  });
  // 应用 types the answer into its field and runs the sizing's calculation.
  // The line at the top of the results then says what was applied, the field flashes
  // and the view moves to the results.
  const appliedLine = ui.appliedLine($('.results'));
  applyButton.addEventListener('click', async () => {
    if (!sizing) return;
    const target = field(sizing.request.layer);
    target.value = sizing.layerText;
    save();
    refreshStale();
    const { layer, criterion, step, max, limit, cost } = sizing.request;
    const ran = await calculate(sizing.request.calculation, { layer, criterion, step, max, limit, cost }, applyButton);
    const f = byName.get(layer);
    ui.showApplied(appliedLine, [target],
      `已应用：${f.caption} = ${target.value} ${f.unit}，${ran ? '已重新计算' : '重新计算没有完成'}`);
  });

  // ---- record and case files
  const recordOf = (run) => ({ calculation: run.kind, inputs: run.inputs, ...run.sizing, record: titleBlock.request() });
  ui.setUpRecord(panel, error, 'api/tolvane1/record', () => recordOf(lastRun || { kind: lastKind, inputs: inputs() }), runs, {
    // The inputs changed since the last calculation: its kind again on the inputs shown.
    earlier: () => (lastRun && lastRun.key !== ui.inputsKey(inputs()) ? { at: lastRun.at } : null),
    recalculate: (origin) => calculate(lastRun.kind, null, origin),
    earlierRequest: () => recordOf(lastRun),
  });
  ui.setUpCaseFiles(panel, error, {
    marker: T.caseMarker,
    suffix: T.caseSuffix,
    names: [...T.inputs.map((f) => f.name), ...ui.kRecordNames, ...Object.keys(costControls)],
    // The cost lines after the title block's, only those set, as the window writes them.
    pairs: () => [...T.inputs.map((f) => [f.name, field(f.name).value]), ...titleBlock.pairs(),
      ...Object.entries(costControls).map(([name, c]) => [name, c.value]).filter(([, text]) => text !== '')],
    apply: (entries) => {
      for (const f of T.inputs) field(f.name).value = entries.get(f.name) ?? '';
      for (const [name, c] of Object.entries(costControls)) c.value = entries.get(name) ?? '';
      titleBlock.apply(entries);
      refreshMaterialNotes();
      save();
      refreshStale();
    },
  });

  // ---- sweep
  setUpSweep(panel, 'api/tolvane1/sweep', T.inputs.map((f) => f.name), () => inputs(), 'tolvane1-结果.csv', runs, 'error');

  // ---- the last run kept from an earlier visit: its results beside its inputs
  const keptRun = kept.run;
  if (keptRun && ['cooling', 'equal'].includes(keptRun.kind) && keptRun.inputs && typeof keptRun.inputs === 'object' &&
      Array.isArray(keptRun.writes) && keptRun.writes.every((w) => Array.isArray(w) && w.length === 2 &&
        typeof w[0] === 'string' && typeof w[1] === 'string')) {
    const runInputs = Object.fromEntries(T.inputs.map((f) => [f.name, String(keptRun.inputs[f.name] ?? '')]));
    setLastRun(keptRun.kind, runInputs, keptRun.writes, null, ui.isMoment(keptRun.at) ? keptRun.at : '');
    applyWrites(lastRun.writes);
  }
  refreshStale();
}

function csvField(s) {
  return /[",\n\r]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}
