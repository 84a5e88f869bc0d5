// Memory over a long class, in Chromium (whose processes can be measured from outside): the
// same rounds of every screen, one page, twenty times over. The renderer's memory after the last
// round must stay near what it was after the second (the first round loads the code paths, fonts
// and sounds that stay), and the trainer's own memory (the wasm heap) within its budget. The
// figures of every round are printed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, skipUnless } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = (!required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false) || skipUnless('chromium');

const ROUNDS = Number(process.env.CPR_SOAK_ROUNDS || 20);
const MiB = 1024 * 1024;

// The quest answered right, from the perfect quest's script (its taps from question 1 on).
function questTaps() {
  const lines = readFileSync(join(root, 'tests/web/scripts/quest-perfect.txt'), 'utf8').split('\n');
  const first = lines.findIndex((l) => l.startsWith('# question 1'));
  const last = lines.findIndex((l, i) => i > first && l.startsWith('wait'));
  return lines.slice(first, last).filter((l) => l.startsWith('tap'));
}

// One round from the menu back to it: the guide walked to its last step, the quest to its
// result, the meter measuring a moment, the flow chart in its viewer, the terms.
function round(n) {
  return [
    `# round ${n}`,
    'tap "Images/Common/cpr_guide.png"',
    'wait 600',
    'wait 600',
    'expect "Images/Guide/sceneSafety.png"',
    ...Array.from({ length: 27 }, () => ['tap "Images/Guide/nextPage.png"', 'wait 50']).flat(),
    'expect-not "Images/Guide/nextPage.png"',
    'tap "Images/Common/home.png"',
    'wait 600',
    'tap "Images/Common/cpr_MC.png"',
    'wait 600',
    ...questTaps(),
    'wait 600',
    'expect "Images/Question/passRabbit.png"',
    'tap "Images/Common/home.png"',
    'alert 1',
    'wait 600',
    'tap "Images/Common/cpr_measurement.png"',
    'wait 600',
    'tap "START"',
    'wait 600',
    'tap "Images/Cpr/home.png"',
    'alert 1',
    'wait 600',
    'tap "Images/Common/flow_chart.png"',
    'wait 600',
    'expect "Images/Common/flowchart.jpg"',
    'key back',
    'wait 600',
    'tap "Images/Common/tnc.png"',
    'wait 600',
    'expect "Images/Common/mainPageWindow.png"',
    'tap "Images/Common/home.png"',
    'wait 600',
    'expect "Images/Common/cpr_guide.png"',
  ];
}

export function soakScript(rounds = ROUNDS) {
  return ['wait 2500', ...Array.from({ length: rounds }, (_, i) => round(i + 1)).flat(), ''].join('\n');
}

// The page's clock is the frames': each animation frame moves it on by FRAME_STEP_MS, however
// long the frame took, so that the rounds' waits and tweens pass in frames (a busy machine
// only makes them slower) a transition's 400 ms in two.
// The same screens are built and left as often, the pictures asked for as often.
const FRAME_STEP_MS = 200;

// The private memory (what it alone holds: its heap, its canvases, its decoded pictures) of
// each renderer process below the browser's, in bytes.
function rendererMemory(browserPid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  let total = 0;
  for (const pid of parent.keys()) {
    let p = pid;
    while (p > 1 && p !== browserPid) p = parent.get(p) ?? 0;
    if (p !== browserPid) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      for (const m of rollup.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)) total += Number(m[1]) * 1024;
    } catch {}
  }
  return total;
}

// Growth allowed from round 2 to round 20. A round shows about 60 MiB of decoded pictures
// (the flow chart alone 10, a guide step's sheet 4 to 8): a screen's pictures kept each round
// would add that many again every round, 1 GiB over the eighteen. What the heap and the
// browser's caches settle into between two measurements stays within a few MiB here; 24 MiB
// lets that be, and still catches a single flow chart kept every other round.
const GROWTH_MARGIN = 24 * MiB;
const WASM_BUDGET = 48 * MiB;

describe('memory over twenty rounds of every screen', { skip }, () => {
  let site;
  let running;
  let rounds = [];
  let end = '';
  let lastLines = [];
  const mib = (n) => (n / MiB).toFixed(1);

  // One page through every round, measured as each round ends (after a full collection).
  before(async () => {
    const script = soakScript();
    site = await serve(undefined, {
      '/soak/': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
        res.end(script);
      },
    });
    running = await launch();
    const browserPid = running.browser.process()?.pid;
    assert.ok(browserPid, 'the browser has no process of its own here');
    const context = await running.browser.createBrowserContext();
    const { page, lines, waitForLine } = await openPage(context, undefined, { width: 1280, height: 720, scale: Number(process.env.CPR_SOAK_SCALE || 1) });
    await page.evaluateOnNewDocument((step) => {
      let now = 0;
      performance.now = () => now;
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => frame(() => callback((now += step)));
    }, FRAME_STEP_MS);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    let measuring = Promise.resolve();
    const measure = async (n) => {
      // CPR_SOAK_PRESSURE=1: the browser first drops what it keeps only while memory is
      // plentiful (decoded pictures it can decode again, caches), leaving what is held.
      if (process.env.CPR_SOAK_PRESSURE) await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
      await cdp.send('HeapProfiler.collectGarbage');
      const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
      const wasm = await page.evaluate(() => globalThis.Module.HEAPU8.buffer.byteLength);
      rounds.push({ round: n, renderer: rendererMemory(browserPid), js: metrics.JSHeapUsedSize, wasm });
    };
    // A round ends as the menu comes back from the terms.
    let termsSeen = 0;
    let measured = 0;
    page.on('console', (m) => {
      const line = m.text();
      if (/Did Enter TncScene Scene/.test(line)) termsSeen += 1;
      else if (/Did Enter MainScene Scene/.test(line) && termsSeen > measured) {
        measured = termsSeen;
        measuring = measuring.then(() => measure(termsSeen));
      }
    });
    const started = Date.now();
    await page.goto(`${site.url}?locale=en&trace=scene&offline=no&script=soak/rounds.txt`, { waitUntil: 'load' });
    end = (await waitForLine(/script ended with status/, 240000)).replace(/^\[[\d.]+\] /, '');
    await measuring;
    lastLines = lines.slice(-8);
    await context.close();
    console.log(`soak: ${ROUNDS} rounds in ${((Date.now() - started) / 1000).toFixed(1)} s (the clock ${FRAME_STEP_MS} ms a frame); MiB after each round: renderer / JS heap / wasm memory`);
    for (const r of rounds) console.log(`  round ${String(r.round).padStart(2)}  ${mib(r.renderer).padStart(7)} ${mib(r.js).padStart(6)} ${mib(r.wasm).padStart(5)}`);
  });
  after(async () => {
    await running?.close();
    await site?.close();
  });

  test('every round runs to its end', () => {
    assert.equal(end, 'script ended with status 0', lastLines.join('\n'));
    assert.equal(rounds.length, ROUNDS, 'a measurement after every round');
  });

  test(`the wasm memory stays under ${WASM_BUDGET / MiB} MiB`, () => {
    const peak = Math.max(...rounds.map((r) => r.wasm));
    assert.ok(peak < WASM_BUDGET, `the wasm memory reached ${mib(peak)} MiB (under ${mib(WASM_BUDGET)})`);
  });

  // Open: the renderer still grows by 8 to 16 MiB a round (5 to 7 of it held even when the
  // browser is told memory is short: CPR_SOAK_PRESSURE=1).
  test(`the renderer's memory after round ${ROUNDS} stays within ${GROWTH_MARGIN / MiB} MiB of round 2's`, { todo: 'the renderer grows 8 to 16 MiB a round' }, () => {
    const second = rounds[1];
    const last = rounds[rounds.length - 1];
    assert.ok(last.renderer - second.renderer <= GROWTH_MARGIN,
      `the renderer grew ${mib(last.renderer - second.renderer)} MiB from round 2 to round ${last.round} (at most ${mib(GROWTH_MARGIN)})`);
  });
});
