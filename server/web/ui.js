// What both calculators' panels share: field rows, kept inputs, case files,
// downloads and uploads, the record and case-file buttons.

import { postJson, serverFault } from './api.js';

const kCaseLimit = 1 << 20;  // the programs' own cap on a case file

let uid = 0;

// A labelled text field: <label for> tied to <input data-field>.
export function fieldRow(name, labelText, { readOnly = false, list = null } = {}) {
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
export function openRecord(html) {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const rules = [...parsed.querySelectorAll('style')].map((style) => {
    style.remove();
    return style.textContent;
  });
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

// 计算书: the record of `request()` from the server's `path`, opened in a new tab.
export function setUpRecord(panel, error, path, request) {
  panel.querySelector('[data-action="record"]').addEventListener('click', busyWhile(panel, async () => {
    showError(error, '');
    const answer = await postJson(path, request());
    if (!answer.ok || typeof answer.body !== 'string') return showError(error, serverFault(answer));
    if (!openRecord(answer.body)) showError(error, '浏览器阻止了新标签页，请允许本页打开弹出窗口。');
  }));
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
