// Speed of the page as a person feels it, in Debian's chromium on loopback with the
// browser's own headers; prints its figures and asserts nothing (not a test):
//   first load: requests, bytes, and when a kept result shows after a reload
//   the everyday cooling calculation, click to result
//   a 5 000 m profile, click to chart
//   a sizing, click to answer
//
//   SERVER=build/server/process-heat-server node server/web-tests/bench.mjs [ROUNDS]

import { launchChromium, required, startServer } from './harness.mjs';

const rounds = Number(process.argv[2] || 20);
const kPipe = {
  Combo1: '保温材料硅酸铝', Combo2: '保温材料石棉(580)', Txttin: '300', txtTw: '20', txtu: '10', txtw: '3',
  txtL1: '100', txtd1: '0.2', txtb: '0.005', txtb1: '0.05', txtb2: '0.03',
};

const app = await startServer(required('SERVER'));
const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();

  // First load, nothing kept: what comes over the wire.
  await page.goto(app.base);
  await page.waitForSelector('html[data-ready]');
  const entries = await page.evaluate(() => [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')]
    .map((e) => ({ name: e.name, transfer: e.transferSize, body: e.decodedBodySize })));
  const sum = (k) => entries.reduce((total, e) => total + e[k], 0);
  console.log(`first load: ${entries.length} requests, ${sum('transfer')} bytes transferred, ${sum('body')} bytes of files`);

  for (const [name, text] of Object.entries(kPipe)) await page.fill(`#tolvane1 [data-field="${name}"]`, text);

  // Click to result: from the click to the frame after the panel's run ended.
  const clickToResult = (selector) => page.evaluate((selector) => new Promise((resolve) => {
    const button = document.querySelector(selector);
    const panel = button.closest('.panel');
    const observer = new MutationObserver(() => {
      if (panel.dataset.running) return;
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
    });
    observer.observe(panel, { attributes: true, attributeFilter: ['data-running'] });
    const start = performance.now();
    button.click();
  }), selector);
  const measure = async (what, selector, n) => {
    const times = [];
    for (let i = 0; i < n; ++i) times.push(await clickToResult(selector));
    times.sort((a, b) => a - b);
    const ms = (t) => t.toFixed(1);
    console.log(`${what}: median ${ms(times[Math.floor(n / 2)])} ms, min ${ms(times[0])} ms, max ${ms(times[n - 1])} ms (${n} runs)`);
  };

  await measure('everyday cooling click to result', '#tolvane1 [data-action="cooling"]', rounds);

  // A reload with the inputs and the run kept: the time from navigation to the result on show.
  await page.reload();
  const shown = await page.evaluate(() => new Promise((resolve) => {
    const check = () => {
      const q = document.querySelector('#tolvane1 [data-field="txtQ1"]');
      if (document.documentElement.dataset.ready && q && q.value !== '') resolve(performance.now());
      else requestAnimationFrame(check);
    };
    check();
  }));
  console.log(`reload with kept inputs: first result on show ${shown.toFixed(1)} ms after navigation start`);
  await measure('everyday cooling after the reload, click to result', '#tolvane1 [data-action="cooling"]', 1);

  await page.fill('#tolvane1 [data-field="txtL1"]', '5000');
  await measure('5 000 m profile click to chart', '#tolvane1 [data-action="cooling"]', Math.max(3, Math.ceil(rounds / 4)));
  await page.fill('#tolvane1 [data-field="txtL1"]', '100');
  await measure('sizing click to answer (txtt03<=50, step 0.001, max 0.5, cooling)', '#tolvane1 [data-action="size"]', 3);
  await context.close();
} finally {
  await browser.close();
  await app.stop();
}
