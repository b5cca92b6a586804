// The page against a server started with a token: it loads without one, asks for the
// token at the first calculation's 401, keeps it for the tab only and sends it with
// every call, and then shows the very texts a server without a token gives.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { args, batchLines, kCalculationSeconds, launchChromium, required, startServer } from './harness.mjs';

const server = required('SERVER');
const tolvane1Calc = required('TOLVANE1_CALC');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const kPipe = {
  Combo1: '保温材料硅酸铝', Combo2: '保温材料石棉(580)', Txttin: '300', txtTw: '20', txtu: '10', txtw: '3',
  txtL1: '100', txtd1: '0.2', txtb: '0.005', txtb1: '0.05', txtb2: '0.03',
};
const kToken = 'office-7f3c9a1e-token';

let dir;
let open;
let guarded;
let browser;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'webtoken-'));
  fs.writeFileSync(path.join(dir, 'token'), kToken + '\n');
  open = await startServer(server);
  guarded = await startServer(server, ['--token-file', path.join(dir, 'token')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await open?.stop();
  await guarded?.stop();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function openPage(base, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  context.setDefaultTimeout(kCalculationSeconds * 1000);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  const response = await page.goto(base);
  assert.equal(response.status(), 200, 'the page itself needs no token');
  await page.waitForSelector('html[data-ready]');
  return { context, page, problems };
}

const pipeField = (page, name) => page.locator(`#tolvane1 [data-field="${name}"]`);
const form = (page) => page.locator('#token-form');
const settled = (page) => page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));

async function typePipe(page) {
  for (const [name, text] of Object.entries(kPipe))
    await pipeField(page, name).fill(text);
}

async function results(page, names) {
  const texts = [];
  for (const name of names)
    texts.push([name, await pipeField(page, name).inputValue()]);
  return texts;
}

test('with a token the page asks once, keeps it for the tab, and gives the texts of a run without one', async () => {
  const expected = batchLines(tolvane1Calc, ['equal', ...args(kPipe)]);
  assert.equal(expected.length, 15);
  const names = expected.map(([name]) => name);

  // Without a token: no question.
  const plain = await openPage(open.base);
  await typePipe(plain.page);
  await plain.page.click('#tolvane1 [data-action="equal"]');
  await settled(plain.page);
  assert.equal(await form(plain.page).isVisible(), false);
  const withoutToken = await results(plain.page, names);
  assert.deepEqual(withoutToken, expected);
  await plain.context.close();

  const { context, page, problems } = await openPage(guarded.base, { bypassCSP: true });
  const apiCalls = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname.startsWith('/api/'))
      apiCalls.push({ path: new URL(r.url()).pathname, auth: r.headers().authorization ?? '' });
  });
  assert.equal(await form(page).isVisible(), false, 'no question before a calculation');
  await typePipe(page);

  // Cancelled: the fault is told beside the buttons.
  await page.click('#tolvane1 [data-action="equal"]');
  await form(page).waitFor({ state: 'visible' });
  const field = page.getByLabel('令牌', { exact: true });
  assert.equal(await field.evaluate((e) => e === document.activeElement), true, 'the field has the focus');
  assert.match(await form(page).textContent(), /此服务器需要访问令牌/);
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document.getElementById('token-form'), {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
    });
    return result.violations.map((v) => v.id);
  });
  assert.deepEqual(violations, [], 'the token form');
  await page.click('[data-action="token-cancel"]');
  await settled(page);
  assert.equal(await form(page).isVisible(), false);
  assert.equal(await page.isVisible('#tolvane1 [data-role="error"]'), true);

  // A wrong token is asked again, with a note; the right one runs the calculation.
  await page.click('#tolvane1 [data-action="equal"]');
  await field.fill('not-the-token');
  await page.keyboard.press('Enter');
  await page.locator('[data-role="token-note"]').waitFor({ state: 'visible' });
  assert.equal(await page.textContent('[data-role="token-note"]'), '令牌不正确，请重新输入。');
  await field.fill(kToken);
  await page.click('#token-form button[type="submit"]');
  await settled(page);
  assert.equal(await form(page).isVisible(), false);
  assert.deepEqual(await results(page, names), withoutToken);
  assert.equal(await page.isVisible('#tolvane1 [data-role="error"]'), false);

  // Kept for this tab only, and sent with the later calls: the record's among them.
  assert.equal(await page.evaluate(() => sessionStorage.getItem('process-heat-token')), kToken);
  assert.equal(await page.evaluate(() => JSON.stringify(localStorage).includes('office-7f3c9a1e')), false);
  const before = apiCalls.length;
  const record = page.waitForResponse((r) => r.url().endsWith('/api/tolvane1/record'));
  await page.click('#tolvane1 [data-action="record"]');
  assert.equal((await record).status(), 200);
  await page.click('#tolvane1 [data-action="cooling"]');
  await settled(page);
  assert.equal(await form(page).isVisible(), false, 'asked once');
  const later = apiCalls.slice(before);
  assert.deepEqual(later.map((c) => c.path), ['/api/tolvane1/record', '/api/tolvane1/profile']);
  for (const c of later)
    assert.equal(c.auth, `Bearer ${kToken}`, c.path);
  assert.deepEqual(problems, []);
  await context.close();
});
