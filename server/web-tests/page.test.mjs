// The web page in a real browser: both calculators typed into and calculated as a
// person would, their texts against the batch tools', the keyboard, the phone
// width, and axe-core's level A and AA rules. Run by CTest (web_page), which gives
// the paths of the server, the batch tools and the screenshot folder.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { args, batchLines, kCalculationSeconds, launchChromium, required, screenshotPath, startServer } from './harness.mjs';

const server = required('SERVER');
const tolvane1Calc = required('TOLVANE1_CALC');
const secondCalc = required('SECOND_CALC');
const screenshots = required('SCREENSHOT_DIR');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The everyday cases of both calculators, as the README and the batch tests use them.
const kPipe = {
  Combo1: '保温材料硅酸铝', Combo2: '保温材料石棉(580)', Txttin: '300', txtTw: '20', txtu: '10', txtw: '3',
  txtL1: '100', txtd1: '0.2', txtb: '0.005', txtb1: '0.05', txtb2: '0.03',
};
const kDesign = { 1001: '80', 1002: '50', 1003: '5000', 1004: '20', 1005: '40', 1022: '3000', 1023: '100', 1026: '5', 1028: '45' };

let app;
let browser;
before(async () => {
  app = await startServer(server);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await app?.stop();
});

async function openPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  context.setDefaultTimeout(kCalculationSeconds * 1000);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(app.base);
  await page.waitForSelector('html[data-ready]');
  return { context, page, problems };
}

const pipeField = (page, name) => page.locator(`#tolvane1 [data-field="${name}"]`);
const exField = (page, id) => page.locator(`#second [data-field="${id}"]`);

// Types every input key by key, as a person does.
async function typePipe(page, inputs) {
  for (const [name, text] of Object.entries(inputs)) {
    await pipeField(page, name).fill('');
    await pipeField(page, name).pressSequentially(text);
  }
}

async function typeExchanger(page, inputs) {
  await page.click('#tab-second');
  for (const [id, text] of Object.entries(inputs)) {
    await exField(page, id).fill('');
    await exField(page, id).pressSequentially(text);
  }
}

// Waits until no panel is busy: every step the page started has ended.
const settled = (page) => page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));

// Waits for the answer of a calculation started by `action`, and for its display.
async function answered(page, route, action) {
  await Promise.all([page.waitForResponse((r) => r.url().endsWith(route)), action()]);
  await settled(page);
}

async function expectFields(page, locate, lines, what) {
  for (const [name, text] of lines)
    assert.equal(await locate(page, name).inputValue(), text, `${what}: field ${name}`);
}

test('the everyday pipe case typed field by field gives the batch tool\'s texts', async () => {
  for (const kind of ['cooling', 'equal']) {
    const { context, page, problems } = await openPage();
    await typePipe(page, kPipe);
    if (kind === 'cooling')  // Enter in a field runs the cooling-pipe calculation first
      await answered(page, '/api/tolvane1/profile', () => pipeField(page, 'txtb2').press('Enter'));
    else
      await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
    const expected = batchLines(tolvane1Calc, [kind, ...args(kPipe)]);
    assert.equal(expected.length, 15);
    await expectFields(page, pipeField, expected, kind);
    assert.equal(await page.isVisible('#tolvane1 [data-role="error"]'), false);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('keyboard alone: the tabs, a field\'s label and a visible focus', async () => {
  const { context, page } = await openPage();
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    const style = getComputedStyle(e);
    return { id: e.id, field: e.dataset.field, labels: e.labels ? e.labels.length : 0,
      outline: `${style.outlineStyle} ${style.outlineWidth}` };
  });
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(), { id: 'tab-tolvane1', field: undefined, labels: 0, outline: 'solid 3px' });
  await page.keyboard.press('ArrowRight');
  assert.equal((await focused()).id, 'tab-second');
  assert.equal(await page.isVisible('#second'), true);
  assert.equal(await page.isVisible('#tolvane1'), false);
  await page.keyboard.press('Tab');
  const field = await focused();
  assert.equal(field.field, '1000', 'the first field of the hot side');
  assert.equal(field.labels, 1, 'tied to its label');
  assert.equal(field.outline, 'solid 3px');
  await context.close();
});

test('a calculation that stops shows its message beside the buttons and the writes before it', async () => {
  // Run in this order: the first writes three results before it stops, which the
  // next two, stopping before any write, leave greyed.
  const cases = [
    { what: 'no pipe length', kind: 'equal', route: '/api/tolvane1/equal', inputs: { ...kPipe, txtL1: '0' }, stale: 0 },
    { what: 'division by zero', kind: 'cooling', route: '/api/tolvane1/profile', inputs: { ...kPipe, txtd1: '0' }, stale: 3 },
    { what: 'text that is no number', kind: 'equal', route: '/api/tolvane1/equal', inputs: { ...kPipe, txtTw: '二十' }, stale: 3 },
  ];
  const { context, page } = await openPage();
  for (const c of cases) {
    await typePipe(page, c.inputs);
    await answered(page, c.route, () => page.click(`#tolvane1 [data-action="${c.kind}"]`));
    const lines = batchLines(tolvane1Calc, [c.kind, ...args(c.inputs)]);
    const [, fault] = lines.pop();
    assert.equal(lines.length < 15, true, c.what);
    await expectFields(page, pipeField, lines, c.what);
    const message = page.locator('#tolvane1 [data-role="error"]');
    assert.equal(await message.isVisible(), true, c.what);
    assert.equal(await message.textContent(), fault.slice(fault.indexOf(': ') + 2), c.what);
    // A result this run did not write still shows an earlier text, greyed as the window greys it.
    const written = new Set(lines.map(([name]) => name));
    let stale = 0;
    for (const input of await page.locator('#tolvane1 .results input').all()) {
      const kept = !written.has(await input.getAttribute('data-field')) && (await input.inputValue()) !== '';
      assert.equal(await input.evaluate((e) => e.classList.contains('stale')), kept, c.what);
      stale += kept;
    }
    assert.equal(stale, c.stale, c.what);
  }
  // The exchanger's search without a point that passes the wall check says so.
  await page.click('#tab-second');
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  assert.deepEqual(batchLines(secondCalc, []).filter(([name]) => name === 'warning'), [['warning', 'no-solution']]);
  assert.equal(await page.textContent('#second [data-role="error"]'),
    '没有任何搜索点在满足壁温校核的同时给出可用的偏差，未能得到计算结果。');
  await context.close();
});

test('a cooling run draws the profile chart and fills its table', async () => {
  const { context, page } = await openPage();
  await typePipe(page, { ...kPipe, txtL1: '10' });
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
  const chart = page.locator('#tolvane1 [data-role="profile-chart"]');
  assert.equal(await chart.isVisible(), true);
  assert.equal(await chart.locator('path[stroke]').count(), 4, 'air, inner wall, interface, surface');
  assert.equal(await page.locator('#tolvane1 [data-role="profile-table"] tbody tr').count(), 20, '10 m in 0.5 m segments');
  // The first segment starts at the inlet air temperature.
  assert.equal(await page.locator('#tolvane1 [data-role="profile-table"] tbody tr:first-child td:nth-child(3)').textContent(), '300');
  await context.close();
});

test('sizing finds the thinnest layer and 应用 types it in and calculates', async () => {
  const { context, page } = await openPage();
  await typePipe(page, kPipe);
  await page.selectOption('[data-field="sizing-criterion"]', 'txtt03');
  for (const [name, text] of [['sizing-limit', '40'], ['sizing-step', '0.01'], ['sizing-max', '0.1']])
    await page.fill(`[data-field="${name}"]`, text);
  await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  const answer = await page.textContent('[data-role="size-answer"]');
  const sized = batchLines(tolvane1Calc, ['size', 'cooling', 'txtb2', 'txtt03<=40', '--step', '0.01', '--max', '0.1', ...args(kPipe)]);
  assert.deepEqual(sized[0], ['txtb2', '0.02']);
  assert.match(answer, /txtb2 = 0\.02 m/);
  assert.equal(await page.locator('[data-role="size-chart"] path[stroke]').count(), 1, 'the curve');
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="apply"]'));
  assert.equal(await pipeField(page, 'txtb2').inputValue(), '0.02');
  await expectFields(page, pipeField, sized.slice(1), 'after 应用');
  // The record of that calculation tells the sizing too.
  const [tab] = await Promise.all([context.waitForEvent('page'), page.click('#tolvane1 [data-action="record"]')]);
  await tab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
  assert.match(await tab.textContent('body'), /保温厚度反算/);
  await context.close();
});

test('a saved case file is one the batch tools run as the page would', async () => {
  const { context, page } = await openPage();
  await typePipe(page, kPipe);
  const save = async (panel) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`${panel} [data-action="case-save"]`)]);
    return download.path();
  };
  const pipeCase = await save('#tolvane1');
  assert.deepEqual(batchLines(tolvane1Calc, ['cooling', '--case', pipeCase]), batchLines(tolvane1Calc, ['cooling', ...args(kPipe)]));
  await typeExchanger(page, kDesign);
  await page.check('#second input[name="arrangement"][value="1017"]');
  const exchangerCase = await save('#second');
  assert.deepEqual(batchLines(secondCalc, ['--case', exchangerCase]), batchLines(secondCalc, [...args(kDesign), 'arrangement=1017']));
  await context.close();
});

test('an uploaded case file fills the fields; a broken one says which line', async () => {
  const { context, page } = await openPage();
  await typePipe(page, kPipe);
  const upload = async (selector, name, content) => {
    await page.setInputFiles(selector, { name, mimeType: 'text/plain', buffer: Buffer.from(content) });
    await settled(page);
  };
  await upload('#tolvane1 [data-role="case-file"]', 'a.t1case', '# Tolvane1 case 1\nTxttin=250\r\n\ntxtL1= 50 \n');
  assert.equal(await pipeField(page, 'Txttin').inputValue(), '250');
  assert.equal(await pipeField(page, 'txtL1').inputValue(), ' 50 ', 'texts kept byte for byte');
  assert.equal(await pipeField(page, 'txtTw').inputValue(), '', 'an input the file leaves out is empty');

  await upload('#tolvane1 [data-role="case-file"]', 'b.t1case', '# Tolvane1 case 1\nTxttin=1\nvelocity=3\n');
  assert.match(await page.textContent('#tolvane1 [data-role="error"]'), /第 3 行：未知的名称“velocity”/);
  assert.equal(await pipeField(page, 'Txttin').inputValue(), '250', 'a broken file changes nothing');

  await page.click('#tab-second');
  await upload('#second [data-role="case-file"]', 'c.scase', '# second case 1\n1000=3000\n1020=20\nmode=校核\narrangement=1017\n');
  assert.equal(await exField(page, 1000).inputValue(), '3000');
  assert.equal(await page.isChecked('#second input[name="mode"][value="校核"]'), true);
  assert.equal(await page.isChecked('#second input[name="arrangement"][value="1017"]'), true);
  assert.equal(await exField(page, 1020).isEditable(), true, 'rating reads the diameters');
  assert.equal(await exField(page, 1002).isEditable(), false, 'and computes the hot outlet');

  await upload('#second [data-role="case-file"]', 'd.scase', '# second case 1\n1000=1\nmode=计算\n');
  assert.match(await page.textContent('#second [data-role="error"]'), /无法打开算例“d.scase”：模式“计算”不是 设计、校核 或 none/);
  assert.equal(await exField(page, 1000).inputValue(), '3000', 'a case with a wrong mode changes nothing');
  await context.close();
});

test('second: design draws the tube sheet and lists the runners-up; applying one runs the rating', async () => {
  const { context, page, problems } = await openPage();
  const typed = { ...kDesign, 1028: '45o' };  // read as 45, marked as the dialog marks it
  await typeExchanger(page, typed);
  const marked = exField(page, 1028);
  assert.equal(await marked.evaluate((e) => e.classList.contains('not-whole')), true);
  assert.equal(await marked.getAttribute('title'), '按 45 计算');
  await answered(page, '/api/second/click', () => exField(page, 1026).press('Enter'));

  const lines = batchLines(secondCalc, [...args(typed), '--runners-up']);
  await expectFields(page, exField, lines.filter(([n]) => /^\d+$/.test(n)), 'design');
  const ellipses = lines.filter(([line]) => line.startsWith('draw ellipse')).length;
  assert.equal(ellipses > 0, true);
  const sheet = page.locator('#second [data-role="tube-sheet"]');
  assert.equal(await sheet.isVisible(), true);
  assert.equal(await sheet.locator('ellipse').count(), ellipses);
  assert.equal(await sheet.locator('rect').count(), 1);
  assert.equal(await sheet.locator('path').count(), 1, 'the shell\'s quarter circle');

  await page.click('#second [data-action="runners-up"]');
  const rows = lines.filter(([n]) => n === 'runner-up').map(([, v]) => v.split(' ').slice(1));
  assert.equal(rows.length, 10);
  const table = page.locator('#second [data-role="runners-up"] tbody tr');
  assert.equal(await table.count(), 10);
  for (let i = 0; i < rows.length; ++i)
    assert.deepEqual((await table.nth(i).locator('td').allTextContents()).slice(1, 7), rows[i], `runner-up ${i + 1}`);

  const [di, do_] = rows[1];
  const mh = await exField(page, 1000).inputValue();
  await answered(page, '/api/second/click', () => table.nth(1).locator('[data-action="apply"]').click());
  assert.equal(await exField(page, 1020).inputValue(), di);
  assert.equal(await exField(page, 1021).inputValue(), do_);
  assert.equal(await page.isChecked('#second input[name="mode"][value="校核"]'), true);
  const rating = batchLines(secondCalc, [...args({ ...typed, 1000: mh, 1020: di, 1021: do_ }), 'mode=校核']);
  await expectFields(page, exField, rating.filter(([n]) => /^\d+$/.test(n)), 'rating of runner-up 2');
  assert.equal(await table.count(), 10, 'the design\'s list stays to try another row');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a sweep uploads a CSV file and downloads the batch tool\'s result', async () => {
  const { context, page } = await openPage();
  await typePipe(page, kPipe);
  const csv = 'mode,Txttin,txtL1\nequal,300,100\ncooling,250,"50"\ncooling,300,0\n';
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.setInputFiles('#tolvane1 [data-role="sweep-file"]', { name: 'cases.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) })]);
  await settled(page);
  // The inputs the file leaves out are the page's, in the window's reading order.
  const order = ['txtTw', 'txtu', 'txtw', 'txtd1', 'txtb', 'txtb1', 'txtb2', 'Combo1', 'Combo2'];
  const fixed = order.map((name) => `${name}=${kPipe[name]}`);
  const expected = spawnSync(tolvane1Calc, ['--csv', ...fixed], { input: csv, encoding: 'utf8' }).stdout;
  assert.equal(expected.split('\n').length, 5, 'a header, three records and the last line end');
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), expected);
  assert.match(await page.textContent('#tolvane1 [data-role="sweep-status"]'), /已计算 3 行/);

  // A file the server refuses says why and downloads nothing.
  await page.click('#tab-second');
  page.on('download', () => assert.fail('a refused sweep downloaded a file'));
  await page.setInputFiles('#second [data-role="sweep-file"]', { name: 'bad.csv', mimeType: 'text/csv', buffer: Buffer.from('1001,zz\n80,1\n') });
  await settled(page);
  assert.match(await page.textContent('#second [data-role="sweep-status"]'), /zz/);
  await context.close();
});

test('a reload keeps what was typed in both calculators', async () => {
  const { context, page } = await openPage();
  await typePipe(page, { Txttin: '310', Combo2: '保温材料石棉(470)' });
  await typeExchanger(page, { 1001: '85', 1003: '4800 kg' });
  await page.check('#second input[name="mode"][value="校核"]');
  await page.reload();
  await page.waitForSelector('html[data-ready]');
  assert.equal(await page.isVisible('#second'), true, 'the tab shown last');
  assert.equal(await exField(page, 1001).inputValue(), '85');
  assert.equal(await exField(page, 1003).inputValue(), '4800 kg');
  assert.equal(await page.isChecked('#second input[name="mode"][value="校核"]'), true);
  assert.equal(await pipeField(page, 'Txttin').inputValue(), '310');
  assert.equal(await pipeField(page, 'Combo2').inputValue(), '保温材料石棉(470)');
  await context.close();
});

test('the record of the last calculation opens in a new tab with its own rules', async () => {
  const { context, page } = await openPage();
  await typePipe(page, kPipe);
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  const [tab] = await Promise.all([context.waitForEvent('page'), page.click('#tolvane1 [data-action="record"]')]);
  await tab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
  assert.equal(await tab.title(), '管道保温计算书');
  assert.match(await tab.textContent('body'), /25881\.6/);
  await context.close();
});

// Both calculators after a calculation, on a desktop and on a phone: nothing scrolls
// sideways but the tables inside their own frames. The pictures go to the build folder.
test('both calculators fit a desktop and a 360 px phone without horizontal scrolling', async (t) => {
  for (const [width, height, suffix] of [[1280, 900, 'desktop'], [360, 780, '360']]) {
    const { context, page } = await openPage({ viewport: { width, height } });
    if (suffix === 'desktop') {
      const sizes = await page.evaluate(() => performance.getEntries()
        .filter((e) => 'transferSize' in e).map((e) => [e.transferSize, e.decodedBodySize]));
      const sum = (k) => sizes.reduce((total, size) => total + size[k], 0);
      t.diagnostic(`first load: ${sizes.length} requests, ${sum(0)} bytes transferred, ${sum(1)} bytes of files`);
    }
    await typePipe(page, kPipe);
    await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
    const wide = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(await wide(), 0, `tolvane1 at ${width} px`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshotPath(screenshots, `tolvane1-${suffix}.png`) });
    await typeExchanger(page, kDesign);
    await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
    await page.click('#second [data-action="runners-up"]');
    assert.equal(await wide(), 0, `second at ${width} px`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshotPath(screenshots, `second-${suffix}.png`) });
    await context.close();
  }
});

test('axe-core finds no violation of level A or AA on either calculator', async () => {
  // The page's content policy refuses injected scripts; axe is put in around it.
  const { context, page } = await openPage({ bypassCSP: true });
  await typePipe(page, { ...kPipe, txtL1: '10' });
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
  await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  await page.addScriptTag({ path: axePath });
  const audit = () => page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(await audit(), [], 'pipe calculator');
  await typeExchanger(page, { ...kDesign, 1028: '45o' });
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  await page.click('#second [data-action="runners-up"]');
  assert.deepEqual(await audit(), [], 'exchanger designer');
  await context.close();
});
