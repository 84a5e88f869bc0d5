#!/usr/bin/env node
// What the trainer costs a mid-range phone, in headless Chromium from the built site
// (scripts/web build), beside an empty animation loop measured the same way in the same run:
//   node bench/web/phone.mjs [--seconds N] [--screens menu,terms,...] [--json]
// The phone: 851×393 CSS pixels at 2.75 device pixels a CSS pixel, touch, and the CPU slowed
// 4× (CDP Emulation.setCPUThrottlingRate). Each screen of bench/web/screens/ is reached by its
// script and then held for N seconds (5 by default), over which the bench counts
// - cpu: the browser's processes' CPU time (all of them: the page's, the GPU process's, the
//   browser's) a second of wall time, in cores; the empty loop's beside it, and the ratio;
// - main thread: the page's main thread busy (CDP's TaskDuration) a second, in cores, and
//   against the empty loop's;
// - fps: frames the trainer's loop served a second (the page's requestAnimationFrame pace), and
//   of them the frames it drew.
// The empty loop is a page with a full-window canvas whose animation frames do nothing.
// The meter's screens are held on a real run: the phone's motion is a recording of good
// compressions (tests/measure/data/run-good.csv) sent as devicemotion events in real time, 60 a
// second, as the motion tests send it.
import { readFileSync, readdirSync } from 'node:fs';
import { launch, serve, siteBuilt, siteDir } from '../../tests/web/harness.mjs';
import { installReplayer, replayOf } from '../../tests/web/motion-replay.mjs';

// The screens reached on a run, and the recording it replays.
const REPLAYS = { measuring: 'good', result: 'good' };

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const seconds = Number(option('--seconds', 5));
const allScreens = readdirSync(new URL('./screens/', import.meta.url))
  .filter((f) => f.endsWith('.txt'))
  .map((f) => f.slice(0, -4));
const screens = option('--screens', allScreens.join(',')).split(',');
const asJson = args.includes('--json');

const PHONE = { width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true };
const THROTTLING = 4;
const TICKS = 100; // clock ticks a second in /proc/PID/stat (USER_HZ)

if (!siteBuilt()) {
  console.error(`bench: no built site in ${siteDir} (scripts/web build)`);
  process.exit(1);
}

// CPU time (s) of a process and everything below it.
function treeCpu(rootPid) {
  const parent = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / TICKS);
    } catch {}
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) {
      if (p === rootPid) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

const EMPTY_LOOP = `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block;width:100vw;height:100vh}</style>
<canvas id="c"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio);
c.height = Math.round(innerHeight * devicePixelRatio);
c.getContext('2d', { alpha: false }).fillRect(0, 0, c.width, c.height);
let frames = 0;
globalThis.cprPage = { framesServed: () => frames, framesDrawn: () => 0 };
const tick = () => { frames += 1; requestAnimationFrame(tick); };
requestAnimationFrame(tick);
</script>`;

async function phonePage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLING });
  return { context, page, cdp };
}

// Holds the page as it is for the measuring window.
async function hold(page, cdp, pid) {
  const counts = () => page.evaluate(() => [cprPage.framesServed(), cprPage.framesDrawn()]);
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await cdp.send('Performance.enable');
  const [served0, drawn0] = await counts();
  const cpu0 = treeCpu(pid);
  const busy0 = await busy();
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const [served1, drawn1] = await counts();
  const cpu1 = treeCpu(pid);
  const busy1 = await busy();
  const wall = (performance.now() - t0) / 1000;
  const rate = (a, b, digits) => +((b - a) / wall).toFixed(digits);
  return { cpu: rate(cpu0, cpu1, 3), mainThread: rate(busy0, busy1, 3), served: rate(served0, served1, 1), drawn: rate(drawn0, drawn1, 1) };
}

async function screen(browser, pid, url, name) {
  const { context, page, cdp } = await phonePage(browser);
  if (REPLAYS[name]) await page.evaluateOnNewDocument(installReplayer, replayOf(REPLAYS[name], 60));
  const ended = new Promise((resolve) => {
    page.on('console', (m) => {
      const line = m.text();
      if (/script ended with status/.test(line)) resolve(line);
    });
  });
  await page.goto(`${url}?${new URLSearchParams({ locale: 'en', offline: 'no', script: `bench/screens/${name}.txt` })}`, { waitUntil: 'load' });
  let timer;
  const end = await Promise.race([ended, new Promise((r) => (timer = setTimeout(() => r('no end within 120 s'), 120000)))]);
  clearTimeout(timer);
  // What the screen's entry started (fades, pictures arriving) settles first.
  await new Promise((r) => setTimeout(r, 1000));
  const held = await hold(page, cdp, pid);
  await context.close();
  return { ...held, end };
}

async function emptyLoop(browser, pid, url) {
  const { context, page, cdp } = await phonePage(browser);
  await page.goto(`${url}bench/empty-loop.html`, { waitUntil: 'load' });
  await new Promise((r) => setTimeout(r, 1000));
  const held = await hold(page, cdp, pid);
  await context.close();
  return held;
}

const site = await serve(siteDir, { '/bench/empty-loop.html': (req, res) => res.end(EMPTY_LOOP) });
const chromium = await launch();
try {
  const pid = chromium.browser.process().pid;
  const empty = await emptyLoop(chromium.browser, pid, site.url);
  const results = {};
  for (const name of screens) {
    const r = await screen(chromium.browser, pid, site.url, name);
    results[name] = {
      ...r,
      cpuVsEmptyLoop: +(r.cpu / Math.max(empty.cpu, 1e-3)).toFixed(1),
      mainThreadVsEmptyLoop: +(r.mainThread / Math.max(empty.mainThread, 1e-3)).toFixed(1),
    };
  }
  // The empty loop once more at the end: the machine's load may have changed meanwhile.
  const emptyAfter = await emptyLoop(chromium.browser, pid, site.url);
  const summary = { phone: PHONE, throttling: THROTTLING, seconds, emptyLoop: empty, emptyLoopAfter: emptyAfter, screens: results };
  if (asJson) {
    console.log(JSON.stringify(summary, null, 2));
  } else {
    console.log(`as a phone: ${PHONE.width}x${PHONE.height} CSS px at ${PHONE.deviceScaleFactor}, CPU ${THROTTLING}x slower; ${seconds} s a screen`);
    console.log(`  ${'screen'.padEnd(12)} ${'cores'.padStart(6)} ${'x empty'.padStart(8)} ${'main'.padStart(6)} ${'x empty'.padStart(8)} ${'served/s'.padStart(9)} ${'drawn/s'.padStart(8)}`);
    const times = (a, b) => (a / Math.max(b, 1e-3)).toFixed(1);
    const row = (n, r) =>
      console.log(`  ${n.padEnd(12)} ${r.cpu.toFixed(3).padStart(6)} ${times(r.cpu, empty.cpu).padStart(8)} ${r.mainThread.toFixed(3).padStart(6)} ${times(r.mainThread, empty.mainThread).padStart(8)} ${r.served.toFixed(1).padStart(9)} ${r.drawn.toFixed(1).padStart(8)}`);
    row('empty loop', empty);
    for (const [n, r] of Object.entries(results)) row(n, r);
    row('empty again', emptyAfter);
    const failed = Object.entries(results).filter(([, r]) => !/status 0/.test(r.end));
    if (failed.length) console.log(`scripts that did not end well: ${failed.map(([n, r]) => `${n}: ${r.end}`).join('; ')}`);
  }
} finally {
  await chromium.close();
  await site.close();
}
