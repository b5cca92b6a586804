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

  // Click to result, as a person meets it: a real click (the browser's own input
  // event; the clock starts at its time stamp), to the frame after the one that shows
  // the run's end (the button usable again: the results written, the chart drawn). A second
  // figure waits also for everything the run started to be drawn (aria-busy gone on
  // every element: the profile table filled after the results).
  const clickToResult = async (selector) => {
    const times = page.evaluate((selector) => new Promise((resolve) => {
      const button = document.querySelector(selector);
      const framed = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now()))));
      let start = null;
      let shown = null;
      let ended = false;
      const finish = () => {
        if (start === null || shown === null || document.querySelector('[aria-busy="true"]')) return;
        observer.disconnect();
        framed().then((all) => resolve([shown - start, all - start]));
      };
      const observer = new MutationObserver(() => {
        if (!ended && start !== null && !button.disabled) {
          ended = true;
          framed().then((t) => { shown = t; finish(); });
        } else finish();
      });
      observer.observe(document.body, { attributes: true, subtree: true, attributeFilter: ['disabled', 'aria-busy'] });
      button.addEventListener('click', (event) => { start = event.timeStamp; }, { capture: true, once: true });
    }), selector);
    await page.click(selector);
    return times;
  };
  // Each run changes an input first (`vary(i)`), so that every figure and table cell
  // is new, as when a person changes a value and calculates.
  const measure = async (what, selector, n, vary = async () => {}) => {
    const shown = [], all = [];
    for (let i = 0; i < n; ++i) {
      await vary(i);
      const [s, a] = await clickToResult(selector);
      shown.push(s);
      all.push(a);
    }
    const ms = (t) => t.toFixed(1);
    const line = (times) => {
      times.sort((a, b) => a - b);
      return `median ${ms(times[Math.floor(n / 2)])} ms, min ${ms(times[0])} ms, max ${ms(times[n - 1])} ms`;
    };
    console.log(`${what}: ${line(shown)} (${n} runs)`);
    if (all.some((a, i) => a !== shown[i])) console.log(`  … and all it draws (the table too): ${line(all)}`);
  };
  const inlet = (i) => page.fill('#tolvane1 [data-field="Txttin"]', i % 2 ? '301' : '300');

  await measure('everyday cooling click to result', '#tolvane1 [data-action="cooling"]', rounds, inlet);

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
  await measure('5 000 m profile click to chart', '#tolvane1 [data-action="cooling"]', Math.max(3, Math.ceil(rounds / 4)), inlet);
  await page.fill('#tolvane1 [data-field="txtL1"]', '100');
  await measure('sizing click to answer (txtt03<=50, step 0.001, max 0.5, cooling)', '#tolvane1 [data-action="size"]', 3);
  await context.close();
} finally {
  await browser.close();
  await app.stop();
}
