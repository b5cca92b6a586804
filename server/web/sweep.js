// A sweep of either calculator: a CSV file of cases sent to the server, the
// page's own inputs fixed for the columns the file does not have, the result
// downloaded as CSV.

import { postText, serverFault } from './api.js';
import * as ui from './ui.js';

const kSweepLimit = 64 << 20;  // the server's cap on a sweep's body

// `names`: the inputs the page may fix; `pageValues()`: their texts now; `faultColumn`:
// the result's column that is set on a row that ended without a result.
// The sweep runs as one of the panel's `runs`.
export function setUpSweep(panel, path, names, pageValues, resultName, runs, faultColumn) {
  const $ = (selector) => panel.querySelector(selector);
  const fileInput = $('[data-role="sweep-file"]');
  const status = $('[data-role="sweep-status"]');
  $('[data-action="sweep"]').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => runs.start($('[data-action="sweep"]'), async (signal) => {
    const file = fileInput.files[0];
    fileInput.value = '';
    if (!file) return;
    const read = await ui.readChosenFile(file, kSweepLimit);
    if (read.error) return (status.textContent = read.error);
    const query = new URLSearchParams();
    if ($('[data-role="sweep-fix"]').checked) {
      const header = new Set(ui.csvHeader(read.text));
      for (const [name, value] of Object.entries(pageValues()))
        if (names.includes(name) && !header.has(name) && value !== '') query.append(name, value);
    }
    status.textContent = `正在计算“${file.name}”…`;
    const q = query.toString();
    const answer = await postText(q ? `${path}?${q}` : path, read.text, 'text/csv; charset=utf-8', signal);
    if (!answer.ok || typeof answer.body !== 'string') return (status.textContent = serverFault(answer));
    const [header = [], ...rows] = ui.csvRecords(answer.body);
    const column = header.indexOf(faultColumn);
    const failed = column < 0 ? 0 : rows.filter((r) => (r[column] ?? '') !== '').length;
    ui.download(resultName, answer.body, 'text/csv;charset=utf-8');
    status.textContent = `已计算 ${rows.length} 行` +
      (failed ? `，其中 ${failed} 行没有结果（见 ${faultColumn} 列）` : '，每行都有结果') + `，结果已下载为“${resultName}”。`;
  }));
}
