// What both calculators' panels share: field rows, kept inputs, case files,
// downloads and uploads, the record and case-file buttons.

import { postJson, serverFault } from './api.js';

const kCaseLimit = 1 << 20;  // the programs' own cap on a case file

let uid = 0;

// A labelled text field: <label for> tied to <input data-field>.
// `number`: a field for a number, which brings up a phone's number keyboard.
export function fieldRow(name, labelText, { readOnly = false, list = null, number = false } = {}) {
  const row = document.createElement('div');
  row.className = 'field';
  const id = `f-${name}-${++uid}`;
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = labelText;
  const input = document.createElement('input');
  input.id = id;
  input.type = 'text';
  input.dataset.field = name;
  input.autocomplete = 'off';
  input.spellcheck = false;
  if (readOnly) input.readOnly = true;
  if (number) input.inputMode = 'decimal';
  if (list) input.setAttribute('list', list);
  row.append(label, input);
  return row;
}

export function datalist(id, items) {
  const list = document.createElement('datalist');
  list.id = id;
  for (const item of items) {
    const option = document.createElement('option');
    option.value = item;
    list.append(option);
  }
  return list;
}

// Inputs kept in the browser between visits, one entry per calculator.
export function loadKept(key) {
  try {
    return JSON.parse(localStorage.getItem(key)) || {};
  } catch (e) {
    return {};
  }
}

export function keep(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (e) {
    // Storage full or switched off: the page works on without it.
  }
}

// A case file read as the windows read it: the marker line (a byte-order mark
// before it ignored), then NAME=TEXT lines, blank lines passed over. Gives
// { entries: Map } or { error: '第 N 行：…' }.
export function parseCase(content, marker, names) {
  const lines = content.split('\n');
  const entries = new Map();
  for (let i = 0; i < lines.length; ++i) {
    let line = lines[i];
    if (i === lines.length - 1 && line === '' && i > 0) break;  // after the last LF
    if (line.endsWith('\r')) line = line.slice(0, -1);
    const at = (message) => ({ error: `第 ${i + 1} 行：${message}` });
    if (line.includes('\uFFFD')) return at('不是有效的 UTF-8 文本');
    if (i === 0) {
      if (line.startsWith('\uFEFF')) line = line.slice(1);
      if (line !== marker) return at(`第一行应为“${marker}”`);
      continue;
    }
    if (line === '') continue;
    const eq = line.indexOf('=');
    if (eq < 0) return at('缺少“=”，应为 名称=文本');
    const name = line.slice(0, eq);
    const text = line.slice(eq + 1);
    if (!names.includes(name)) return at(`未知的名称“${name}”`);
    if (entries.has(name)) return at(`名称“${name}”重复出现`);
    if (text.includes('\r')) return at(`“${name}”的文本中含有换行符`);
    entries.set(name, text);
  }
  return { entries };
}

// The file for these NAME=TEXT pairs; the name whose text holds a line break instead.
export function formatCase(marker, pairs) {
  let out = marker + '\n';
  for (const [name, text] of pairs) {
    if (/[\r\n]/.test(text)) return { unstorable: name };
    out += `${name}=${text}\n`;
  }
  return { content: out };
}

export function download(fileName, content, type) {
  const url = URL.createObjectURL(content instanceof Blob ? content : new Blob([content], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The text of a chosen file, or an error message when it is larger than `limit` bytes.
export async function readChosenFile(file, limit) {
  if (file.size > limit) return { error: `文件“${file.name}”过大（上限 ${Math.round(limit / 1048576)} MiB）。` };
  return { text: await file.text() };
}

// Opens the HTML record in a new tab. The tab's document inherits this page's
// content policy, which refuses inline style sheets; the record's own rules (its
// print rules among them) are taken out of the page and handed to the tab through
// the style sheet interface, which that policy leaves open.
// The style elements are cut from the text before it is parsed: even a parsed
// document that is never shown reports its inline style sheets to the policy.
export function openRecord(html) {
  const rules = [];
  const parsed = new DOMParser().parseFromString(html.replace(/<style[^>]*>([\s\S]*?)<\/style>/gi, (_, text) => {
    rules.push(text);
    return '';
  }), 'text/html');
  // The record's content in one main landmark, for a reader's landmark navigation.
  if (!parsed.querySelector('main')) {
    const main = parsed.createElement('main');
    main.append(...parsed.body.childNodes);
    parsed.body.append(main);
  }
  const page = '<!doctype html>\n' + parsed.documentElement.outerHTML;
  const url = URL.createObjectURL(new Blob([page], { type: 'text/html;charset=utf-8' }));
  const tab = window.open(url, '_blank');
  if (!tab) return false;
  const adopt = () => {
    const doc = tab.document;
    if (doc.URL !== url || doc.readyState === 'loading') return false;
    doc.adoptedStyleSheets = rules.map((text) => {
      const sheet = new tab.CSSStyleSheet();
      sheet.replaceSync(text);
      return sheet;
    });
    return true;
  };
  const timer = setInterval(() => {
    try {
      if (tab.closed || adopt()) clearInterval(timer);
    } catch (e) {
      clearInterval(timer);
    }
  }, 50);
  setTimeout(() => { clearInterval(timer); URL.revokeObjectURL(url); }, 60000);
  return true;
}

// The header of a CSV text: its first record's fields.
export function csvHeader(text) {
  const fields = [];
  let i = text.startsWith('\uFEFF') ? 1 : 0;
  while (i < text.length && (text[i] === '\n' || text[i] === '\r')) ++i;  // blank lines
  let field = '';
  let quoted = false;
  for (; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { fields.push(field); field = ''; }
    else if (c === '\n' || c === '\r') break;
    else field += c;
  }
  fields.push(field);
  return fields;
}

// The records of a CSV text, each as its fields (quoted fields as RFC 4180 has them).
export function csvRecords(text) {
  const records = [];
  let record = [], field = '', quoted = false, any = false;
  for (let i = text.startsWith('\uFEFF') ? 1 : 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') { quoted = true; any = true; }
    else if (c === ',') { record.push(field); field = ''; any = true; }
    else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      if (any || field !== '') { record.push(field); records.push(record); }
      record = []; field = ''; any = false;
    } else { field += c; any = true; }
  }
  if (any || field !== '') { record.push(field); records.push(record); }
  return records;
}

// Shows a fault message beside a button; an empty text clears it.
export function showError(element, text) {
  element.textContent = text || '';
  element.hidden = !text;
}

// Wraps an asynchronous step of a panel (a calculation, a file read): the panel says
// aria-busy="true" from its start to its end, nested steps included.
export function busyWhile(panel, work) {
  return async (...args) => {
    panel.dataset.busy = String(Number(panel.dataset.busy || 0) + 1);
    panel.setAttribute('aria-busy', 'true');
    try {
      return await work(...args);
    } finally {
      const left = Number(panel.dataset.busy) - 1;
      panel.dataset.busy = String(left);
      if (left === 0) panel.removeAttribute('aria-busy');
    }
  };
}

// Resolves once the next frame is on screen (the frame after it has begun): work
// queued so waits for what that frame shows.
export function afterNextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

// 计算书: the record of `request()` from the server's `path`, opened in a new tab;
// asked as one of the panel's `runs`. When the results shown are no longer the
// output of the inputs shown (`earlier()` gives { at }, the local time of the
// calculation shown, '' when not known; null while they hold) the page asks first,
// as the windows do: 重新计算后导出 runs `recalculate(origin)` (true when it answered)
// and asks for the new calculation's record; 导出上一次的计算 asks for the earlier
// calculation's record, `earlierRequest()`, with its time, which the record notes
// under its title block; 取消 does nothing.
export function setUpRecord(panel, error, path, request, runs, { earlier = () => null, recalculate, earlierRequest } = {}) {
  const button = panel.querySelector('[data-action="record"]');
  const fetchRecord = (body) => runs.start(button, async (signal) => {
    showError(error, '');
    const answer = await postJson(path, body, signal);
    if (!answer.ok || typeof answer.body !== 'string') return showError(error, serverFault(answer));
    if (!openRecord(answer.body)) showError(error, '浏览器阻止了新标签页，请允许本页打开弹出窗口。');
  });
  button.addEventListener('click', async () => {
    if (runs.running) return;
    const stale = earlier();
    if (!stale) return fetchRecord(request());
    const choice = await askStaleRecord(panel, stale.at);
    if (choice === 'earlier') return fetchRecord({ ...earlierRequest(), computed_at: stale.at });
    if (choice === 'recalculate' && await recalculate(button)) return fetchRecord(request());
    button.focus();
  });
}

// The local time now as a record writes it: "2026-12-16 14:05".
export function localMoment(date = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`;
}
export const isMoment = (text) => typeof text === 'string' && /^\d{4}-\d\d-\d\d \d\d:\d\d$/.test(text);

// The question before the record of results the inputs no longer give: a modal
// dialog inside the page (focus on the default 重新计算后导出, Tab between the three,
// Esc = 取消). Resolves to 'recalculate', 'earlier' or 'cancel'.
function askStaleRecord(panel, at) {
  return new Promise((resolve) => {
    const dialog = document.createElement('dialog');
    dialog.className = 'choice';
    dialog.dataset.role = 'stale-record';
    const text = document.createElement('p');
    text.id = `stale-record-${++uid}`;
    const today = localMoment().slice(0, 10);
    const when = !at ? '上一次' : ` ${at.startsWith(today) ? at.slice(11) : at} 的`;
    text.textContent = `输入在${when}计算之后已更改，页面中的结果不是当前输入的结果。` +
      '可以按当前输入重新计算后导出，或导出上一次的计算（计算书中注明输入已更改）。';
    dialog.setAttribute('aria-labelledby', text.id);
    const row = document.createElement('div');
    row.className = 'choice-buttons';
    for (const [value, caption] of [['recalculate', '重新计算后导出'], ['earlier', '导出上一次的计算'], ['cancel', '取消']]) {
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.choice = value;
      b.textContent = caption;
      if (value === 'recalculate') b.className = 'primary';
      b.addEventListener('click', () => dialog.close(value));
      row.append(b);
    }
    dialog.append(text, row);
    dialog.addEventListener('close', () => {
      dialog.remove();
      resolve(dialog.returnValue || 'cancel');
    });
    panel.append(dialog);
    dialog.showModal();
    row.firstElementChild.focus();
  });
}

// 保存算例 and 打开算例. `pairs()`: the NAME=TEXT pairs saved; `names`: those a file may
// hold; `check(entries)`: a fault of the entries besides the file's form, or '';
// `apply(entries)`: puts an opened case into the page.
export function setUpCaseFiles(panel, error, { marker, suffix, names, pairs, check = () => '', apply }) {
  const $ = (selector) => panel.querySelector(selector);
  $('[data-action="case-save"]').addEventListener('click', () => {
    const file = formatCase(marker, pairs());
    if (file.unstorable) return showError(error, `算例未保存：“${file.unstorable}”的文本中含有换行符。`);
    download(`算例${suffix}`, file.content, 'text/plain;charset=utf-8');
  });
  const caseFile = $('[data-role="case-file"]');
  $('[data-action="case-open"]').addEventListener('click', () => caseFile.click());
  caseFile.addEventListener('change', busyWhile(panel, async () => {
    const file = caseFile.files[0];
    caseFile.value = '';
    if (!file) return;
    const read = await readChosenFile(file, kCaseLimit);
    if (read.error) return showError(error, read.error);
    const parsed = parseCase(read.text, marker, names);
    const fault = parsed.error || check(parsed.entries);
    if (fault) return showError(error, `无法打开算例“${file.name}”：${fault}`);
    showError(error, '');
    apply(parsed.entries);
  }));
}

// ---- one calculation at a time in a panel
//
// While a calculation runs its panel's buttons are disabled, its results greyed
// (data-running on the panel) and a line beside the button that started it says
// 计算中…; after a second it counts the seconds and offers 取消, which aborts the
// request. A second start meanwhile does nothing and sends nothing. The buttons are
// held at once; the grey and the line come only when the run lasts beyond a moment,
// so that an everyday click, answered sooner, neither flickers nor spends a frame on
// showing itself busy.
const kShowRunAfterMs = 60;

export function setUpRuns(panel, { refresh = () => {} } = {}) {
  const line = document.createElement('p');
  line.className = 'busy';
  line.dataset.role = 'busy';
  line.setAttribute('role', 'status');
  line.hidden = true;
  const words = document.createElement('span');
  const cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.dataset.action = 'cancel';
  cancel.textContent = '取消';
  cancel.hidden = true;
  line.append(words, cancel);
  let controller = null;
  cancel.addEventListener('click', () => controller?.abort());
  return {
    get running() { return controller !== null; },
    // Runs `work(signal)` unless a calculation is running; `origin`: the element the
    // person used, whose row of buttons shows the busy line.
    start(origin, work) {
      if (controller) return Promise.resolve(undefined);
      controller = new AbortController();
      const started = performance.now();
      const row = origin?.closest?.('.actions') || panel.querySelector('.actions');
      const held = [...panel.querySelectorAll('button')].filter((b) => b !== cancel && !b.disabled);
      for (const b of held) b.disabled = true;
      const shown = setTimeout(() => {
        row.append(line);
        panel.dataset.running = 'true';
        words.textContent = '计算中…';
        cancel.hidden = true;
        line.hidden = false;
      }, kShowRunAfterMs);
      const clock = setInterval(() => {
        const seconds = Math.floor((performance.now() - started) / 1000);
        if (seconds < 1) return;
        words.textContent = `计算中…已用 ${seconds} 秒`;
        cancel.hidden = false;
      }, 250);
      const focusWasOnHeld = held.includes(document.activeElement);
      return busyWhile(panel, work)(controller.signal).finally(() => {
        clearTimeout(shown);
        clearInterval(clock);
        controller = null;
        line.hidden = true;
        cancel.hidden = true;
        for (const b of held) b.disabled = false;
        delete panel.dataset.running;
        refresh();
        if (focusWasOnHeld && origin && document.activeElement === document.body && !origin.disabled) origin.focus();
      });
    },
  };
}

// ---- results that are not the output of the inputs shown
//
// `why`: 'input' (the inputs changed since the run that wrote it), 'earlier' (an
// earlier run wrote it, the last one did not) or '' (the last run's, for these inputs).
const kStaleTitles = {
  input: '输入已改变：这是改变之前的输入的计算结果',
  earlier: '这是更早一次计算的结果，最近一次计算没有写入它',
};
export function markStale(element, why) {
  if (why) {
    element.dataset.stale = why;
    element.title = kStaleTitles[why];
  } else if (element.dataset.stale) {
    delete element.dataset.stale;
    element.title = '';
  }
  element.classList.toggle('stale', Boolean(why));
}

// The inputs of a run as one comparable text.
export const inputsKey = (value) => JSON.stringify(value);

// ---- a fault that names a field
//
// The message names the field by its caption ("类型不匹配：热空气进口温度（℃）"): that
// field is marked invalid, tied to the message, scrolled into view and focused.
// `fields`: [caption, input] pairs. Gives the input marked, or null.
export function markFault(message, fields, messageElement) {
  clearFault(fields);
  let found = null;
  for (const [caption, input] of fields)
    if (message.includes(caption) && (!found || caption.length > found[0].length)) found = [caption, input];
  if (!found) return null;
  const input = found[1];
  if (!messageElement.id) messageElement.id = `message-${++uid}`;
  input.setAttribute('aria-invalid', 'true');
  input.setAttribute('aria-describedby', messageElement.id);
  input.classList.add('fault');
  input.scrollIntoView({ block: 'center' });
  input.focus({ preventScroll: true });
  return input;
}

export function clearFault(fields) {
  for (const [, input] of fields) {
    if (!input.classList.contains('fault')) continue;
    input.classList.remove('fault');
    input.removeAttribute('aria-invalid');
    input.removeAttribute('aria-describedby');
  }
}

// ---- 应用: what it did, where the person looks
//
// A line at the top of the results (`fieldset`) says what was applied; the fields
// changed flash; the view moves to the results.
export function appliedLine(fieldset) {
  const line = document.createElement('p');
  line.className = 'applied';
  line.dataset.role = 'applied';
  line.setAttribute('role', 'status');
  line.hidden = true;
  fieldset.querySelector('legend').after(line);
  return line;
}

export function showApplied(line, inputs, text) {
  for (const input of line.closest('.panel').querySelectorAll('[data-applied]')) delete input.dataset.applied;
  for (const input of inputs) input.dataset.applied = 'true';
  line.textContent = text;
  line.hidden = false;
  line.closest('fieldset').scrollIntoView({ block: 'start' });
}

export function clearApplied(line) {
  line.hidden = true;
  line.textContent = '';
}

// ---- the record's title block (工程名称, 设计, 校核)
//
// Three fields in the panel's `[data-slot="record-fields"]`, kept with the inputs
// (`kept`: their texts from an earlier visit; `changed()`: to keep them again), in
// case files as record.project=, record.designer=, record.checker= (those set), and
// sent with the 计算书 request as { project, designer, checker }.
export const kRecordNames = ['record.project', 'record.designer', 'record.checker'];
export function setUpTitleBlock(panel, kept, changed) {
  const slot = panel.querySelector('[data-slot="record-fields"]');
  const captions = { 'record.project': '工程名称', 'record.designer': '设计', 'record.checker': '校核' };
  const inputs = kRecordNames.map((name) => {
    const row = fieldRow(name, captions[name]);
    slot.append(row);
    const input = row.querySelector('input');
    input.value = kept && typeof kept[name] === 'string' ? kept[name] : '';
    input.addEventListener('input', changed);
    return input;
  });
  return {
    texts: () => Object.fromEntries(kRecordNames.map((name, i) => [name, inputs[i].value])),
    request: () => ({ project: inputs[0].value, designer: inputs[1].value, checker: inputs[2].value }),
    pairs: () => kRecordNames.map((name, i) => [name, inputs[i].value]).filter(([, text]) => text !== ''),
    apply: (entries) => kRecordNames.forEach((name, i) => { inputs[i].value = entries.get(name) ?? ''; }),
  };
}
