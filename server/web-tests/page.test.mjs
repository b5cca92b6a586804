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

// A chart follows its box: a long profile drawn at 1366 px is drawn anew when the
// window narrows to a phone's 360 px, its text still at least 11 CSS px and no label
// past the drawing's edge; the table below it is filled once the run has ended.
test('a chart drawn on a desktop is drawn anew for its box when the window narrows to a phone', async () => {
  const { context, page, problems } = await openPage({ viewport: { width: 1366, height: 768 } });
  await typePipe(page, { ...kPipe, txtL1: '5000' });
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
  assert.equal(await page.locator('#tolvane1 [data-role="profile-table"] tbody tr').count(), 2001, 'every fifth of 10 000 segments and the last');
  const chart = page.locator('#tolvane1 [data-role="profile-chart"]');
  const drawing = () => chart.evaluate((svg) => ({
    box: Math.round(svg.getBoundingClientRect().width),
    drawn: svg.viewBox.baseVal.width,
    lines: svg.querySelectorAll('path[stroke]').length,
    texts: [...svg.querySelectorAll('text')].map((t) => {
      const r = t.getBoundingClientRect(), frame = svg.getBoundingClientRect();
      return { text: t.textContent, size: parseFloat(getComputedStyle(t).fontSize) * frame.width / svg.viewBox.baseVal.width,
        inside: r.left >= frame.left - 0.5 && r.right <= frame.right + 0.5 };
    }),
  }));
  const wide = await drawing();
  assert.deepEqual([wide.drawn, wide.box, wide.lines], [900, 900, 4]);
  await page.setViewportSize({ width: 360, height: 740 });
  await chart.evaluate((svg) => new Promise((resolve) => {
    const drawnForBox = () => svg.viewBox.baseVal.width === Math.round(svg.getBoundingClientRect().width);
    if (drawnForBox()) return resolve();
    new MutationObserver((_, observer) => { if (drawnForBox()) { observer.disconnect(); resolve(); } })
      .observe(svg, { attributes: true, attributeFilter: ['viewBox'] });
  }));
  const narrow = await drawing();
  assert.equal(narrow.box < 360 && narrow.drawn === narrow.box, true, `drawn ${narrow.drawn} wide in a box of ${narrow.box}`);
  assert.equal(narrow.lines, 4);
  for (const t of narrow.texts) {
    assert.equal(t.size >= 11, true, `"${t.text}" at ${t.size} px`);
    assert.equal(t.inside, true, `"${t.text}" clipped`);
  }
  assert.deepEqual(problems, []);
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

// The economic thickness as a person sets it up: the costs shown only for it, the
// answer and its costs the batch tool's, the cost curves with the optimum marked, a
// limit that can only thicken it, 应用, the 计算书, and the costs kept in a case
// file the batch tool reads and across a reload. Pictures of the section at 1366 and
// 360 px go to the screenshot folder.
test('economic thickness: the batch tool\'s answer and costs, the cost curves, 应用, the record and the costs kept', async () => {
  const kCosts = { heat: '40', hours: '8000', inner: '900', outer: '600', interest: '0.08', years: '15' };
  const costArgs = Object.entries(kCosts).map(([k, v]) => `cost.${k}=${v}`);
  const grid = ['--step', '0.01', '--max', '0.3'];
  const section = (page) => page.locator('section[aria-labelledby="t1-size-title"]');
  async function setUp(page) {
    await typePipe(page, kPipe);
    assert.equal(await page.isVisible('[data-role="costs"]'), false, 'no costs for a limit');
    await page.selectOption('[data-field="sizing-method"]', 'economic');
    await page.selectOption('[data-field="sizing-calculation"]', 'equal');
    for (const [name, text] of [['sizing-limit', ''], ['sizing-step', '0.01'], ['sizing-max', '0.3']])
      await page.fill(`[data-field="${name}"]`, text);
    for (const [name, text] of Object.entries(kCosts)) await page.fill(`[data-field="cost.${name}"]`, text);
    await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  }

  const { context, page } = await openPage({ viewport: { width: 1366, height: 768 } });
  await setUp(page);
  const sized = new Map(batchLines(tolvane1Calc, ['size', 'equal', 'txtb2', 'economic', ...costArgs, ...grid, ...args(kPipe)]));
  const thickness = sized.get('txtb2');
  const answer = await page.textContent('[data-role="size-answer"]');
  assert.match(answer, new RegExp(`^经济厚度：外保温层厚度 = ${thickness.replace('.', '\\.')} m（`));
  assert.ok(answer.includes(`年费用 ${Number(sized.get('economic.annual_cost')).toFixed(2)} 元/a`), answer);
  assert.ok(answer.includes(`热损失费用 ${Number(sized.get('economic.heat_cost')).toFixed(2)} 元/a`), answer);
  assert.ok(answer.includes(`投资 ${Number(sized.get('economic.investment')).toFixed(2)} 元`), answer);
  assert.ok(answer.includes(`S = ${sized.get('economic.rate')}）`), answer);
  const chart = page.locator('[data-role="size-chart"]');
  assert.equal(await chart.locator('path[stroke]').count(), 3, 'annual cost, heat cost, first cost\'s share');
  assert.equal(await chart.locator('line.mark').count(), 1, 'the optimum marked');
  assert.match(await chart.textContent(), /经济厚度/);
  await section(page).scrollIntoViewIfNeeded();
  await section(page).screenshot({ path: screenshotPath(screenshots, 'tolvane1-economic-1366.png') });

  // A limit per square metre only thickens it, as the batch tool finds.
  await page.selectOption('[data-field="sizing-criterion"]', 'q_area');
  await page.fill('[data-field="sizing-limit"]', '60');
  await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  const limited = new Map(batchLines(tolvane1Calc,
    ['size', 'equal', 'txtb2', 'economic', 'q_area<=60', ...costArgs, ...grid, ...args(kPipe)]));
  const thicker = limited.get('txtb2');
  assert.ok(Number(thicker) >= Number(thickness), `${thicker} under ${thickness}`);
  assert.match(await page.textContent('[data-role="size-answer"]'),
    new RegExp(`外保温层厚度 = ${thicker.replace('.', '\\.')} m（.*只计满足 单位面积热损失 ≤ 60 W/m² 的网格点`));

  // 应用 types it in and calculates; the record tells the economic thickness.
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="apply"]'));
  assert.equal(await pipeField(page, 'txtb2').inputValue(), thicker);
  await expectFields(page, pipeField, [...limited].filter(([n]) => n.startsWith('txt') && n !== 'txtb2'), 'after 应用');
  const [tab] = await Promise.all([context.waitForEvent('page'), page.click('#tolvane1 [data-action="record"]')]);
  await tab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
  const record = await tab.textContent('body');
  assert.match(record, /经济厚度/);
  assert.match(record, /年费用最小，且 单位面积热损失 ≤ 60 W\/m²/);

  // The costs go into the case file the batch tool runs, and stay across a reload.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tolvane1 [data-action="case-save"]')]);
  const saved = fs.readFileSync(await download.path(), 'utf8');
  assert.ok(saved.endsWith(`${costArgs.join('\n')}\n`), saved);
  assert.deepEqual(batchLines(tolvane1Calc, ['size', 'equal', 'txtb2', 'economic', ...grid, '--case', await download.path()]),
    batchLines(tolvane1Calc, ['size', 'equal', 'txtb2', 'economic', ...costArgs, ...grid, ...args({ ...kPipe, txtb2: thicker })]));
  await page.reload();
  await page.waitForSelector('html[data-ready]');
  assert.equal(await page.inputValue('[data-field="sizing-method"]'), 'economic');
  assert.equal(await page.isVisible('[data-role="costs"]'), true);
  assert.equal(await page.inputValue('[data-field="cost.interest"]'), '0.08');
  // An opened case brings its own costs: those it leaves out are empty.
  await page.setInputFiles('#tolvane1 [data-role="case-file"]',
    { name: 'e.t1case', mimeType: 'text/plain', buffer: Buffer.from('# Tolvane1 case 1\nTxttin=300\ncost.heat=25\n') });
  await page.waitForFunction(() => document.querySelector('[data-field="cost.heat"]').value === '25');
  assert.equal(await page.inputValue('[data-field="cost.interest"]'), '');
  await context.close();

  // On a phone the section fits the width.
  const phone = await openPage({ viewport: { width: 360, height: 780 }, isMobile: true, hasTouch: true });
  await setUp(phone.page);
  assert.equal(await phone.page.locator('[data-role="size-chart"] path[stroke]').count(), 3);
  assert.equal(await phone.page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
  // The optimum's label near the right end stays inside the drawing.
  const clipped = await phone.page.$$eval('[data-role="size-chart"] text', (all) => all.filter((t) => {
    const svg = t.ownerSVGElement.getBoundingClientRect(), r = t.getBoundingClientRect();
    return r.left < svg.left - 0.5 || r.right > svg.right + 0.5;
  }).map((t) => t.textContent));
  assert.deepEqual(clipped, []);
  await section(phone.page).scrollIntoViewIfNeeded();
  await section(phone.page).screenshot({ path: screenshotPath(screenshots, 'tolvane1-economic-360.png') });
  await phone.context.close();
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
  assert.match(await page.textContent('#tolvane1 [data-role="sweep-status"]'), /已计算 3 行，其中 1 行没有结果（见 error 列）/);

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

// 计算书 after an input change asks inside the page, by keyboard alone: 取消 (Esc)
// asks for nothing, 导出上一次的计算 gives the earlier calculation's record with the
// note, 重新计算后导出 calculates the inputs shown and gives their record without it.
test('the record of results the inputs no longer give is asked about first', async () => {
  const { context, page, problems } = await openPage();
  const note = /注意：本计算书为 \d\d:\d\d 的计算结果，此后输入已更改，与当前显示的输入不同。/;
  const records = [];
  page.on('request', (r) => { if (r.url().endsWith('/record')) records.push(r.postDataJSON()); });
  const question = page.locator('#tolvane1 dialog[data-role="stale-record"]');
  const recordTab = async (action) => {
    const [tab] = await Promise.all([context.waitForEvent('page'), action()]);
    await tab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
    return tab.textContent('body');
  };
  await typePipe(page, kPipe);
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  await pipeField(page, 'txtL1').fill('200');
  assert.equal(await pipeField(page, 'txtQ1').getAttribute('data-stale'), 'input');

  await page.click('#tolvane1 [data-action="record"]');
  await question.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.dataset.choice), 'recalculate', 'the default has the focus');
  await page.keyboard.press('Escape');
  await question.waitFor({ state: 'detached' });
  assert.deepEqual(records, [], '取消 asks for no record');

  await page.click('#tolvane1 [data-action="record"]');
  await question.waitFor();
  await page.keyboard.press('Tab');
  const earlier = await recordTab(() => page.keyboard.press('Enter'));
  assert.match(earlier, note);
  assert.match(earlier, /25881\.6/);
  assert.equal(records.at(-1).inputs.txtL1, '100');

  await page.click('#tolvane1 [data-action="record"]');
  await question.waitFor();
  const fresh = await recordTab(() => page.keyboard.press('Enter'));
  assert.doesNotMatch(fresh, /注意：本计算书为/);
  assert.equal(records.at(-1).inputs.txtL1, '200');
  assert.equal(records.at(-1).computed_at, undefined);
  assert.equal(await pipeField(page, 'txtQ1').getAttribute('data-stale'), null, 'the results are the inputs\' own');
  assert.equal(await question.count(), 0, 'nothing asked with the inputs unchanged');

  // The exchanger: 管长 changed after a design, its earlier click recorded.
  await typeExchanger(page, kDesign);
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  await exField(page, 1022).fill('3500');
  await page.click('#second [data-action="record"]');
  await page.locator('#second dialog[data-role="stale-record"]').waitFor();
  const design = await recordTab(() => page.click('#second dialog [data-choice="earlier"]'));
  assert.match(design, note);
  assert.equal(records.at(-1).inputs['1022'], '3000');
  assert.deepEqual(problems, []);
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

// A route whose answers wait until `release()`: the test sees the page while the
// calculation runs. `count()`: the requests the route met.
async function holdRoute(page, pattern) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let count = 0;
  await page.route(pattern, async (route) => {
    ++count;
    await held;
    await route.continue().catch(() => {});  // a cancelled request has no answer to continue
  });
  return { release, count: () => count };
}

test('a running calculation shows itself, sends one request however often it is started, and 取消 stops it', async () => {
  const { context, page, problems } = await openPage();
  await typePipe(page, kPipe);
  const busy = page.locator('#tolvane1 [data-role="busy"]');
  const cooling = page.locator('#tolvane1 [data-action="cooling"]');
  const route = await holdRoute(page, '**/api/tolvane1/profile');
  await cooling.dblclick();
  await pipeField(page, 'txtb2').press('Enter');  // Enter in a field starts the same calculation
  await busy.waitFor({ state: 'visible' });
  assert.match(await busy.textContent(), /^计算中…/);
  for (const action of ['cooling', 'equal', 'size', 'record'])
    assert.equal(await page.isDisabled(`#tolvane1 [data-action="${action}"]`), true, `${action} while running`);
  assert.equal(await page.getAttribute('#tolvane1', 'data-running'), 'true', 'the results greyed');
  // After a second the line counts the seconds and offers 取消.
  await page.locator('#tolvane1 [data-action="cancel"]').waitFor({ state: 'visible' });
  assert.match(await busy.textContent(), /已用 \d+ 秒/);
  route.release();
  await busy.waitFor({ state: 'hidden' });
  assert.equal(route.count(), 1, 'a double click and an Enter meanwhile send nothing more');
  assert.equal(await cooling.isEnabled(), true);
  await expectFields(page, pipeField, batchLines(tolvane1Calc, ['cooling', ...args(kPipe)]), 'the one run');

  // 取消 aborts the request: the page says so and is ready again.
  await page.click('#tab-second');
  await typeExchanger(page, kDesign);
  const exBusy = page.locator('#second [data-role="busy"]');
  const exRoute = await holdRoute(page, '**/api/second/click');
  await page.click('#second [data-action="click"]');
  await page.click('#second [data-action="cancel"]');
  await exBusy.waitFor({ state: 'hidden' });
  exRoute.release();
  assert.equal(await page.textContent('#second [data-role="error"]'), '计算已取消。');
  assert.equal(await page.isEnabled('#second [data-action="click"]'), true);
  assert.equal(await exField(page, 1006).inputValue(), '', 'a cancelled click writes nothing');
  assert.deepEqual(problems, []);
  await context.close();
});

// The marks of the result fields: { field: data-stale or null } for those holding a text.
const staleMarks = (page, selector) => page.$$eval(selector, (inputs) => Object.fromEntries(
  inputs.filter((e) => e.value !== '').map((e) => [e.dataset.field, e.dataset.stale ?? null])));
const allMarked = (marks, why) => Object.values(marks).length > 0 && Object.values(marks).every((m) => m === why);

test('results not the output of the inputs shown are marked, after an input change and after a reload', async () => {
  const { context, page } = await openPage();
  const pipeResults = '#tolvane1 .results input';
  await typePipe(page, kPipe);
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  const equal = batchLines(tolvane1Calc, ['equal', ...args(kPipe)]);
  assert.equal(allMarked(await staleMarks(page, pipeResults), null), true, 'the last run, for these inputs');
  await pipeField(page, 'Txttin').fill('310');
  assert.equal(allMarked(await staleMarks(page, pipeResults), 'input'), true, 'after an input change');
  assert.notEqual(await pipeField(page, 'txtQ1').getAttribute('title'), '', 'the mark says why');
  await page.reload();
  await page.waitForSelector('html[data-ready]');
  await expectFields(page, pipeField, equal, 'the run kept over a reload');
  assert.equal(allMarked(await staleMarks(page, pipeResults), 'input'), true, 'beside other inputs after a reload');
  await pipeField(page, 'Txttin').fill('300');
  assert.equal(allMarked(await staleMarks(page, pipeResults), null), true, 'beside the inputs they came from');

  // The exchanger: a design, an input change, a reload; then a rating of a runner-up.
  const exResults = '#second .groups fieldset:last-child input';
  await typeExchanger(page, kDesign);
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  const sheet = page.locator('#second [data-role="tube-sheet"]');
  assert.equal(allMarked(await staleMarks(page, exResults), null), true, 'the design, for these inputs');
  assert.equal(await sheet.getAttribute('data-stale'), null);
  await exField(page, 1001).fill('85');
  assert.equal(allMarked(await staleMarks(page, exResults), 'input'), true, 'exchanger after an input change');
  assert.equal(await sheet.getAttribute('data-stale'), 'input');
  const design = await staleMarks(page, exResults);
  await page.reload();
  await page.waitForSelector('html[data-ready]');
  assert.deepEqual(Object.keys(await staleMarks(page, exResults)), Object.keys(design));
  assert.equal(allMarked(await staleMarks(page, exResults), 'input'), true, 'exchanger after a reload');
  await exField(page, 1001).fill('80');
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  await page.click('#second [data-action="runners-up"]');
  await answered(page, '/api/second/click', () => page.locator('#second [data-role="runners-up"] tbody tr').nth(1).locator('[data-action="apply"]').click());
  const rating = new Set(batchLines(secondCalc, [...args({ ...kDesign, 1000: await exField(page, 1000).inputValue(),
    1020: await exField(page, 1020).inputValue(), 1021: await exField(page, 1021).inputValue() }), 'mode=校核'])
    .map(([n]) => n).filter((n) => /^\d+$/.test(n)));
  for (const [id, mark] of Object.entries(await staleMarks(page, exResults)))
    assert.equal(mark, rating.has(id) ? null : 'earlier', `field ${id} after a rating`);
  assert.equal(await sheet.getAttribute('data-stale'), 'earlier', 'the design\'s tube sheet');
  assert.doesNotMatch(await page.textContent('#second [data-role="tube-sheet-note"]'), /0 根管/);

  // A click without a result clears what it does not write, the tube sheet included.
  await page.check('#second input[name="mode"][value="设计"]');
  for (const id of Object.keys(kDesign)) await exField(page, id).fill('');  // all a design reads
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  const written = new Map(batchLines(secondCalc, []).filter(([n]) => /^\d+$/.test(n)));
  for (const input of await page.locator(exResults).all())
    assert.equal(await input.inputValue(), written.get(await input.getAttribute('data-field')) ?? '', 'after no result');
  assert.equal(await sheet.isVisible(), false);
  await context.close();
});

test('a fault marks the field it names, ties the message to it and takes the focus there', async () => {
  const { context, page } = await openPage({ viewport: { width: 360, height: 740 } });
  await typePipe(page, { ...kPipe, Txttin: '3OO' });
  await page.locator('#tolvane1 [data-action="equal"]').scrollIntoViewIfNeeded();
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  const message = page.locator('#tolvane1 [data-role="error"]');
  assert.equal(await message.textContent(), '类型不匹配：热空气进口温度（℃）');
  const input = pipeField(page, 'Txttin');
  assert.equal(await input.getAttribute('aria-invalid'), 'true');
  assert.equal(await input.getAttribute('aria-describedby'), await message.getAttribute('id'));
  assert.equal(await input.evaluate((e) => e === document.activeElement), true, 'focused');
  assert.equal(await input.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight;
  }), true, 'in view on a phone');
  await input.fill('300');
  assert.equal(await input.getAttribute('aria-invalid'), null, 'mended');
  await context.close();
});

test('应用 says what it applied at the results, the fields flash, and the runners-up fit a phone', async () => {
  const { context, page } = await openPage({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
  const inView = (locator) => locator.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.top < innerHeight && r.left >= 0 && r.right <= innerWidth;
  });
  await typePipe(page, kPipe);
  for (const [name, text] of [['sizing-limit', '40'], ['sizing-step', '0.01'], ['sizing-max', '0.1']])
    await page.fill(`[data-field="${name}"]`, text);
  await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="apply"]'));
  const pipeApplied = page.locator('#tolvane1 [data-role="applied"]');
  assert.equal(await pipeApplied.textContent(), '已应用：外保温层厚度 = 0.02 m，已重新计算');
  assert.equal(await inView(pipeApplied), true, 'the view moved to the results');
  assert.equal(await pipeField(page, 'txtb2').getAttribute('data-applied'), 'true');

  await typeExchanger(page, kDesign);
  await answered(page, '/api/second/click', () => page.click('#second [data-action="click"]'));
  await page.click('#second [data-action="runners-up"]');
  const wrap = page.locator('#second-runners-up .table-wrap');
  assert.equal(await wrap.evaluate((e) => e.scrollWidth <= e.clientWidth), true, 'no sideways scrolling in the list');
  const row = page.locator('#second [data-role="runners-up"] tbody tr').nth(2);
  const [di, do_] = (await row.locator('td').allTextContents()).slice(1, 3);
  const apply = row.locator('[data-action="apply"]');
  await apply.scrollIntoViewIfNeeded();
  assert.equal(await inView(apply), true, '应用 within the width');
  await answered(page, '/api/second/click', () => apply.click());
  const exApplied = page.locator('#second [data-role="applied"]');
  assert.equal(await exApplied.textContent(), `已应用：内径 = ${di} mm，外径 = ${do_} mm，已按校核重新计算`);
  assert.equal(await inView(exApplied), true);
  for (const id of [1020, 1021]) assert.equal(await exField(page, id).getAttribute('data-applied'), 'true');
  await context.close();
});

test('on a phone: number keyboards, targets of 24 px, whole select texts, charts with readable text', async () => {
  const { context, page } = await openPage({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
  const modes = await page.$$eval('input[type="text"]:not([readonly])', (inputs) =>
    Object.fromEntries(inputs.map((e) => [e.dataset.field, e.inputMode])));
  for (const [name, mode] of Object.entries(modes))
    assert.equal(mode, /^(Combo|record\.)/.test(name) ? '' : 'decimal', `input mode of ${name}`);
  await typePipe(page, { ...kPipe, txtL1: '5000' });
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
  await page.selectOption('[data-field="sizing-calculation"]', 'equal');  // quick beside a 5 000 m profile
  for (const [name, text] of [['sizing-limit', '40'], ['sizing-step', '0.01'], ['sizing-max', '0.1']])
    await page.fill(`[data-field="${name}"]`, text);
  await answered(page, '/api/tolvane1/size', () => page.click('[data-action="size"]'));
  const small = (panel) => page.$$eval(`${panel} button, ${panel} input, ${panel} select, [role="tab"]`, (all) => all
    .filter((e) => e.offsetParent !== null)
    .map((e) => [e.dataset.field || e.dataset.action || e.id || e.textContent, e.getBoundingClientRect()])
    .filter(([, r]) => r.width < 24 || r.height < 24).map(([what, r]) => `${what} ${r.width}×${r.height}`));
  assert.deepEqual(await small('#tolvane1'), [], 'targets under 24 × 24 px');
  // A select shows its option's whole caption: the text fits inside the box.
  const cut = await page.$$eval('#tolvane1 select', (selects) => selects.flatMap((s) => [...s.options].map((o) => {
    const probe = document.createElement('span');
    probe.style.font = getComputedStyle(s).font;
    probe.textContent = o.text;
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width;
    probe.remove();
    return width + 28 > s.clientWidth ? `${o.text}: ${width} px in ${s.clientWidth}` : null;
  })).filter(Boolean));
  assert.deepEqual(cut, []);
  // Chart text at least 11 CSS px, inside the drawing, captions rather than field names.
  for (const role of ['profile-chart', 'size-chart']) {
    const texts = await page.$$eval(`[data-role="${role}"] text`, (all) => all.map((t) => {
      const svg = t.ownerSVGElement.getBoundingClientRect();
      const r = t.getBoundingClientRect();
      return { text: t.textContent, size: parseFloat(getComputedStyle(t).fontSize) * svg.width / t.ownerSVGElement.viewBox.baseVal.width,
        inside: r.left >= svg.left - 0.5 && r.right <= svg.right + 0.5 };
    }));
    assert.equal(texts.length > 0, true, role);
    for (const t of texts) {
      assert.equal(t.size >= 11, true, `${role} "${t.text}" at ${t.size} px`);
      assert.equal(t.inside, true, `${role} "${t.text}" clipped`);
      assert.doesNotMatch(t.text, /txt/i, `${role}: a field name on show`);
    }
  }
  await page.click('#tab-second');
  assert.deepEqual(await small('#second'), [], 'exchanger targets under 24 × 24 px');
  await context.close();
});

test('the title block is kept in a saved case and a reload and printed in the 计算书, which passes axe without a policy error', async () => {
  const { context, page, problems } = await openPage();
  const blocked = [];
  context.on('console', (m) => { if (m.type() === 'error') blocked.push(`${m.page()?.url()} ${JSON.stringify(m.location())}: ${m.text()}`); });
  const block = { 'record.project': '二号厂房 <换热站>', 'record.designer': '张三', 'record.checker': '李四' };
  const blockField = (name) => page.locator(`#tolvane1 [data-field="${name}"]`);
  await typePipe(page, kPipe);
  for (const [name, text] of Object.entries(block)) await blockField(name).fill(text);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tolvane1 [data-action="case-save"]')]);
  const saved = await download.path();
  const lines = fs.readFileSync(saved, 'utf8').split('\n');
  for (const [name, text] of Object.entries(block)) assert.equal(lines.includes(`${name}=${text}`), true, name);
  // The batch tool reads the saved case's title block into its record.
  const batchRecord = screenshotPath(screenshots, 'title-block-record.html');
  batchLines(tolvane1Calc, ['equal', '--case', saved, '--record', batchRecord]);
  assert.match(fs.readFileSync(batchRecord, 'utf8'), /<tr><th>工程名称<\/th><td>二号厂房 &lt;换热站&gt;<\/td><\/tr>/);
  // Opened again into emptied fields, and kept over a reload.
  for (const name of Object.keys(block)) await blockField(name).fill('');
  await page.setInputFiles('#tolvane1 [data-role="case-file"]', saved);
  await settled(page);
  await page.reload();
  await page.waitForSelector('html[data-ready]');
  for (const [name, text] of Object.entries(block)) assert.equal(await blockField(name).inputValue(), text, name);

  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  const [tab] = await Promise.all([context.waitForEvent('page'), page.click('#tolvane1 [data-action="record"]')]);
  await tab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
  for (const [caption, text] of [['工程名称', block['record.project']], ['设计', '张三'], ['校核', '李四']])
    assert.equal(await tab.locator('table.title-block tr', { has: tab.locator(`th:text-is("${caption}")`) }).locator('td').textContent(), text);
  assert.deepEqual(blocked, [], 'no content-policy error');
  // axe put in through the browser's own channel, which the content policy leaves alone.
  await tab.evaluate(fs.readFileSync(axePath, 'utf8'));
  const violations = await tab.evaluate(async () => (await window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
  })).violations.map((v) => `${v.id}: ${v.nodes.length}`));
  assert.deepEqual(violations, [], 'the 计算书 tab');
  assert.deepEqual(problems, []);

  // The exchanger's record takes its own title block.
  await page.click('#tab-second');
  await page.fill('#second [data-field="record.project"]', '三号厂房');
  const [exTab] = await Promise.all([context.waitForEvent('page'), page.click('#second [data-action="record"]')]);
  await exTab.waitForFunction(() => document.adoptedStyleSheets.length > 0);
  assert.match(await exTab.textContent('table.title-block'), /三号厂房/);
  await context.close();
});

test('an equal-temperature run leaves no cooling profile; a material not in its list says the law it is computed by', async () => {
  const { context, page } = await openPage();
  await typePipe(page, { ...kPipe, txtL1: '10' });
  await answered(page, '/api/tolvane1/profile', () => page.click('#tolvane1 [data-action="cooling"]'));
  assert.equal(await page.isVisible('#tolvane1 [data-role="profile-chart"]'), true);
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  for (const view of ['[data-role="profile-chart"]', '.table-wrap', '[data-action="profile-csv"]'])
    assert.equal(await page.isVisible(`#tolvane1 ${view}`), false, view);
  const note = page.locator('#tolvane1 [data-reading="Combo2"]');
  assert.equal(await note.isVisible(), false, 'a listed material');
  await pipeField(page, 'Combo2').fill('岩棉');
  assert.equal(await note.textContent(), '“岩棉”不在列表中：按 保温材料石棉(470)（λ = 0.154 + 0.00007·t_m） 计算');
  // The note tells what the calculation does: the figures are those of the (470) grade.
  await answered(page, '/api/tolvane1/equal', () => page.click('#tolvane1 [data-action="equal"]'));
  const as470 = batchLines(tolvane1Calc, ['equal', ...args({ ...kPipe, txtL1: '10', Combo2: '保温材料石棉(470)' })]);
  await expectFields(page, pipeField, as470, 'an unlisted outer material');
  await context.close();
});
