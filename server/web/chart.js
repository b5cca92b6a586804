// A small line chart drawn as SVG: lines of points over a shared x axis, axis
// titles, ticks and a legend. Gaps (null) break a line. A chart follows its box:
// when the box's width changes (a window resized, a phone turned) it is drawn anew
// for the new width, at most once a frame.

const NS = 'http://www.w3.org/2000/svg';

function el(name, attrs = {}, text) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

// Round steps 1, 2, 5 × 10^n giving about `count` ticks over [lo, hi].
function ticks(lo, hi, count) {
  if (!(hi > lo)) return [lo];
  const raw = (hi - lo) / count;
  const mag = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * mag).find((s) => s >= raw);
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Number(v.toPrecision(12)));
  return out;
}

// The drawing's width for a box `width` CSS px wide (0: not laid out).
const drawingWidth = (width) => Math.round(Math.min(Math.max(width || 640, 300), 900));

// What each chart on the page was last asked to draw, and the width it was drawn at.
const drawn = new WeakMap();
// Each chart's width as last laid out: a chart drawn again reads it here rather than
// asking the browser to lay the page out before its time.
const laidOut = new WeakMap();
const pending = new Set();
let frameAsked = false;
const resized = typeof ResizeObserver === 'function' ? new ResizeObserver((entries) => {
  for (const { target, contentRect } of entries) {
    if (contentRect.width > 0) laidOut.set(target, contentRect.width);
    const last = drawn.get(target);
    // A hidden chart has no width; it is drawn anew when it shows again at another one.
    if (last && contentRect.width > 0 && drawingWidth(contentRect.width) !== last.width) pending.add(target);
  }
  if (!pending.size || frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(() => {
    frameAsked = false;
    const charts = [...pending];
    pending.clear();
    for (const svg of charts) if (drawn.has(svg) && svg.isConnected) lineChart(svg, drawn.get(svg).chart);
  });
}) : null;

// A line of points [[px, py], …] in drawing units: where several points fall in one
// pixel column, the first, the lowest, the highest and the last of them, in their
// order, draw the same picture.
function thinned(points) {
  if (points.length <= 4) return points;
  const out = [];
  let i = 0;
  while (i < points.length) {
    const column = Math.floor(points[i][0]);
    let j = i;
    let lo = i, hi = i;
    while (j < points.length && Math.floor(points[j][0]) === column) {
      if (points[j][1] < points[lo][1]) lo = j;
      if (points[j][1] > points[hi][1]) hi = j;
      ++j;
    }
    for (const k of [...new Set([i, lo, hi, j - 1])].sort((a, b) => a - b)) out.push(points[k]);
    i = j;
  }
  return out;
}

// series: [{ name, colour, points: [[x, y|null], …] }]; marks: [{ x, label }] vertical,
// limits: [{ y, label }] horizontal. The drawing is as wide as the chart on screen, so
// that its 12 px text stays 12 CSS px on a phone; the legend wraps to more lines there.
export function lineChart(svg, chart) {
  const { title, xTitle, yTitle, series, marks = [], limits = [] } = chart;
  const W = drawingWidth(laidOut.get(svg) ?? svg.clientWidth);
  drawn.set(svg, { chart, width: W });
  resized?.observe(svg);
  const textWidth = (text) => [...text].reduce((w, c) => w + (c.charCodeAt(0) > 0x2e80 ? 12 : 7.2), 0);
  // The legend's lines, each entry 28 px of key and gap besides its text.
  const legend = [];
  let lx = 64, line = 0;
  for (const s of series) {
    const width = 28 + textWidth(s.name);
    if (legend.length && lx + width > W - 8) { lx = 64; ++line; }
    legend.push({ s, x: lx, line });
    lx += width + 8;
  }
  const legendLines = legend.length ? line + 1 : 0;
  const left = 64, right = 16, top = 16 + 16 * legendLines, bottom = 44;
  const H = top + (W < 500 ? 220 : 270) + bottom;
  svg.replaceChildren();
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', title);
  svg.append(el('title', {}, title));

  const xs = [], ys = [];
  for (const s of series) for (const [x, y] of s.points) { xs.push(x); if (y !== null && Number.isFinite(y)) ys.push(y); }
  for (const l of limits) ys.push(l.y);
  if (!xs.length || !ys.length) return;
  let [x0, x1] = [Math.min(...xs), Math.max(...xs)];
  let [y0, y1] = [Math.min(...ys), Math.max(...ys)];
  if (x1 === x0) x1 = x0 + 1;
  if (y1 === y0) { y0 -= 1; y1 += 1; }
  const pad = (y1 - y0) * 0.05;
  y0 -= pad; y1 += pad;
  const px = (x) => left + (x - x0) / (x1 - x0) * (W - left - right);
  const py = (y) => top + (y1 - y) / (y1 - y0) * (H - top - bottom);

  const axes = el('g', { class: 'axes' });
  axes.append(el('rect', { x: left, y: top, width: W - left - right, height: H - top - bottom, class: 'frame' }));
  for (const t of ticks(x0, x1, Math.max(3, Math.min(6, Math.floor((W - left - right) / 80))))) {
    axes.append(el('line', { x1: px(t), x2: px(t), y1: top, y2: H - bottom, class: 'grid' }));
    // A label that would pass the drawing's right edge ends at the edge.
    const label = String(t);
    const anchor = px(t) + textWidth(label) / 2 > W - 2 ? 'end' : 'middle';
    axes.append(el('text', { x: anchor === 'end' ? W - 2 : px(t), y: H - bottom + 14, 'text-anchor': anchor }, label));
  }
  for (const t of ticks(y0, y1, 5)) {
    axes.append(el('line', { x1: left, x2: W - right, y1: py(t), y2: py(t), class: 'grid' }));
    axes.append(el('text', { x: left - 4, y: py(t) + 4, 'text-anchor': 'end' }, String(t)));
  }
  axes.append(el('text', { x: (left + W - right) / 2, y: H - 6, 'text-anchor': 'middle' }, xTitle));
  axes.append(el('text', { x: 12, y: (top + H - bottom) / 2, 'text-anchor': 'middle',
    transform: `rotate(-90 12 ${(top + H - bottom) / 2})` }, yTitle));
  svg.append(axes);

  for (const l of limits) {
    svg.append(el('line', { x1: left, x2: W - right, y1: py(l.y), y2: py(l.y), class: 'limit' }));
    svg.append(el('text', { x: W - right - 4, y: py(l.y) - 4, 'text-anchor': 'end', class: 'note' }, l.label));
  }
  for (const m of marks) {
    svg.append(el('line', { x1: px(m.x), x2: px(m.x), y1: top, y2: H - bottom, class: 'mark' }));
    // A label that would pass the drawing's right edge stands left of its line.
    const end = px(m.x) + 4 + textWidth(m.label) > W - 2;
    svg.append(el('text', { x: end ? px(m.x) - 4 : px(m.x) + 4, y: H - bottom - 6, class: 'note',
      ...(end ? { 'text-anchor': 'end' } : {}) }, m.label));
  }
  series.forEach((s) => {
    // Each unbroken run of points, thinned to the drawing's pixel columns.
    let d = '';
    let run = [];
    const flush = () => {
      thinned(run).forEach(([x, y], k) => { d += `${k ? 'L' : 'M'}${x.toFixed(1)} ${y.toFixed(1)} `; });
      run = [];
    };
    for (const [x, y] of s.points) {
      if (y === null || !Number.isFinite(y)) flush();
      else run.push([px(x), py(y)]);
    }
    flush();
    svg.append(el('path', { d, fill: 'none', stroke: s.colour, 'stroke-width': 2 }));
    if (s.dots) for (const [x, y] of s.points)
      if (y !== null && Number.isFinite(y)) svg.append(el('circle', { cx: px(x), cy: py(y), r: 2.5, fill: s.colour }));
  });
  // Legend, across the top above the frame.
  for (const { s, x, line } of legend) {
    const y = 12 + 16 * line;
    svg.append(el('line', { x1: x, x2: x + 16, y1: y - 4, y2: y - 4, stroke: s.colour, 'stroke-width': 3 }));
    svg.append(el('text', { x: x + 20, y }, s.name));
  }
}
