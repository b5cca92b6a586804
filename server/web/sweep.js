// A sweep of either calculator: a CSV file of cases sent to the server, the
// page's own inputs fixed for the columns the file does not have, the result
// downloaded as CSV.

import { postText, serverFault } from './api.js';
import * as ui from './ui.js';

const kSweepLimit = 64 << 20;  // the server's cap on a sweep's body

// `names`: the inputs the page may fix; `pageValues()`: their texts now.
export function setUpSweep(panel, path, names, pageValues, resultName) {
  const $ = (selector) => panel.querySelector(selector);
  const fileInput = $('[data-role="sweep-file"]');
  const status = $('[data-role="sweep-status"]');
  $('[data-action="sweep"]').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', ui.busyWhile(panel, async () => {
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
    const answer = await postText(q ? `${path}?${q}` : path, read.text, 'text/csv; charset=utf-8');
    if (!answer.ok || typeof answer.body !== 'string') return (status.textContent = serverFault(answer));
    const records = answer.body.split('\n').filter((l) => l !== '').length - 1;
    ui.download(resultName, answer.body, 'text/csv;charset=utf-8');
    status.textContent = `已计算 ${records} 行，结果已下载为“${resultName}”。`;
  }));
}
