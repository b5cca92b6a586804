// The HTML record printed from Chromium (page.pdf with the page's own size) as an
// engineer files it: the running header and 第 N 页 共 M 页 on every page, numbers
// set right, lines tall enough to sign on. pdftotext reads the printed pages.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium, required } from './harness.mjs';

const tolvane1Calc = required('TOLVANE1_CALC');
const secondCalc = required('SECOND_CALC');
const examples = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../examples');

let dir;
let browser;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'recordprint-'));
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

function pdftotext(pdf, page) {
  return execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', '-f', String(page), '-l', String(page), pdf, '-'],
    { encoding: 'utf8' });
}

// kind | tool and arguments | the program named in the running header | a number of the record
const cases = [
  ['cooling', tolvane1Calc, ['cooling', '--case', path.join(examples, 'tolvane1-hot-air-pipe.t1case')],
    'Tolvane1 管道保温计算软件', '12483.55'],
  ['design', secondCalc, ['--case', path.join(examples, 'second-design.scase')], '管壳式换热器可视化设计', '447.2327168'],
];

for (const [kind, tool, toolArgs, program, number] of cases) {
  test(`the printed ${kind} record has its running header and page numbers`, async () => {
    const html = path.join(dir, `${kind}.html`);
    execFileSync(tool, [...toolArgs, '--record', html], { stdio: 'ignore' });
    const page = await browser.newPage();
    try {
      await page.goto(pathToFileURL(html).href);
      const layout = await page.evaluate((n) => {
        const cell = [...document.querySelectorAll('td')].find((td) => td.textContent === n);
        const signs = [...document.querySelectorAll('table.title-block td.sign')];
        return {
          align: cell && getComputedStyle(cell).textAlign,
          captionAlign: getComputedStyle(document.querySelector('td')).textAlign,
          signHeights: signs.map((td) => td.getBoundingClientRect().height),
        };
      }, number);
      assert.equal(layout.align, 'right', `${number} is not set right`);
      assert.equal(layout.captionAlign, 'left');
      assert.ok(layout.signHeights.length >= 2, 'no lines to sign on');
      for (const h of layout.signHeights) assert.ok(h >= (12 / 25.4) * 96 - 0.5, `a signing line ${h} px high`);

      const pdf = path.join(dir, `${kind}.pdf`);
      await page.pdf({ path: pdf, preferCSSPageSize: true });
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
      assert.ok(pages >= 2, `${pages} pages`);
      for (let n = 1; n <= pages; ++n) {
        const text = pdftotext(pdf, n);
        const joined = text.replace(/\s/g, '');
        assert.ok(joined.includes(`第${n}页共${pages}页`), `page ${n} has no number:\n${text.slice(-400)}`);
        assert.ok(text.includes(program), `page ${n} has no running header`);
        assert.ok(text.includes(`算例文件：${path.basename(toolArgs.at(-1))}`), `page ${n} does not name the case`);
        assert.ok(!/file:\/\//.test(text), `page ${n} carries the browser's address`);
      }
    } finally {
      await page.close();
    }
  });
}
