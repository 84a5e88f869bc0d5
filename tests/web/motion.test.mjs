// The meter in Chromium, measuring synthetic motion events through whole runs.
//
// Each run is a page of its own. A replayer put into the page before it loads sends one of
// the recordings of tests/measure/data as real DeviceMotionEvents from a page timer, in real
// time, from the moment the page listens to `devicemotion` (a run has started): at 60 events
// a second with uneven gaps (seeded), at 100 and at 120, each event's values interpolated
// between the recording's rows at its time, in m/s² with the axes as Chrome gives them (z
// about +9.8 with the screen up), `interval` in ms and the true gap since the event before
// (or, as Chromium itself reports it, 16 whatever the gap). A timer that falls behind sends
// what came due meanwhile at once, each event still with its own time's values.
// A ?script= opens the meter from the menu, presses START, lets the run go on past 60 s of
// measured span, presses END and prints the result scene's tree; ?trace=sound gives the
// reminders. Each run's verdicts and figures are held against `cpr-meter analyse` of the
// part of the recording that the page was sent. Runs go in parallel, a few per core.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { enginesFor, launch, skipUnless, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const cprMeter = process.env.CPR_METER || join(root, 'build/tools/cpr-meter/cpr-meter');
const ENDED = /script ended with status (\d+)/;
const VIEWPORT = { width: 320, height: 180 };
// Pages at once: a run mostly waits on real time, and its figures follow the events' own
// times, so a page that falls behind still measures right; but a page that falls seconds
// behind would not reach END's 60 s in time, so 5 a core (about 35 % of a core each, in
// software raster), with the first pages' starts (their wasm compiles) spread over seconds.
const PARALLEL = Number(process.env.CPR_MOTION_PARALLEL) || Math.min(20, 5 * availableParallelism());
const STAGGER_MS = 1000;
let started = 0;
const staggered = () => {
  const slot = started++;
  return new Promise((resolve) => setTimeout(resolve, slot < PARALLEL ? STAGGER_MS * slot : 0));
};

const en = JSON.parse(readFileSync(join(root, 'assets/Localization/en.json'), 'utf8')).list;
const RATE_REMINDER = 'Sounds/incorrect_freq.mp3';
const DEPTH_REMINDER = 'Sounds/incorrect_depth.mp3';

// The recordings, and the one figure each gets wrong (and so the reminder it hears).
const RUNS = {
  good: { file: 'run-good.csv', failing: null },
  slow: { file: 'run-slow.csv', failing: 'rate' },
  fast: { file: 'run-fast.csv', failing: 'rate' },
  shallow: { file: 'run-shallow.csv', failing: 'depth' },
  deep: { file: 'run-deep.csv', failing: 'depth' },
};
const FIGURES = ['rate', 'pause', 'recoil', 'depth'];

// The whole run from the menu: 65 s after START the measured span (from the first
// compression, about a second in) is past the 60 s that END needs, with room for a page that
// falls behind.
const RUN_SCRIPT = [
  'wait 2500',
  'tap "Images/Common/cpr_measurement.png"',
  'wait 1000',
  `tap "${en.cpr_start_btn}"`,
  'wait 65000',
  `tap "${en.cpr_play_end}"`,
  'wait 1000',
  'expect "Images/Cpr/score_circle.png"',
  'tree',
].join('\n');

// The recording as flat rows t, x, y, z (s, g).
const recordings = new Map();
function recording(name) {
  if (!recordings.has(name)) {
    const lines = readFileSync(join(root, 'tests/measure/data', RUNS[name].file), 'utf8').trim().split('\n').slice(1);
    recordings.set(name, { text: lines, rows: lines.flatMap((l) => l.split(',').map(Number)) });
  }
  return recordings.get(name);
}

// In the page, before its own scripts: sends the recording as devicemotion events from the
// moment the page first listens, until it stops listening or the recording ends.
function installReplayer({ rows, perSecond, jitterMs, seed, axes, unit, gravity }) {
  const G = 9.80665;
  const n = rows.length / 4;
  const step = rows[4] - rows[0];  // s between rows
  const endMs = rows[(n - 1) * 4] * 1000;
  // The events' times (ms from the start), seeded so that every run sends the same.
  let s = seed >>> 0;
  const random = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const period = 1000 / perSecond;
  const times = [0];
  for (let k = 1; k * period <= endMs - jitterMs; ++k) times.push(k * period + (2 * random() - 1) * jitterMs);
  // Chrome reports z about +g with the screen up; the recordings, as the meter, -g.
  const sign = axes === 'turned' ? 1 : -1;
  const valueAt = (ms) => {
    const at = ms / 1000 / step;
    const i = Math.min(n - 2, Math.floor(at));
    const f = at - i;
    const v = (axis) => rows[i * 4 + axis] * (1 - f) + rows[(i + 1) * 4 + axis] * f;
    return [v(1), v(2), v(3)].map((g) => sign * g * G);
  };
  // WebKit away from a phone has no DeviceMotionEvent to construct: a plain event of the
  // type, with the same fields, is what a page's listener sees of one.
  const motionEvent = (init) => {
    if (typeof DeviceMotionEvent === 'function') return new DeviceMotionEvent('devicemotion', init);
    const event = new Event('devicemotion');
    for (const [field, value] of Object.entries(init)) Object.defineProperty(event, field, { value, enumerable: true });
    return event;
  };
  const state = { listening: false, started: 0, sent: 0, sentUntil: 0, latest: 0, wakeLockSeen: false, done: false };
  globalThis.motionReplay = state;
  let next = 0;
  let timer = null;
  let t0 = 0;
  const tick = () => {
    timer = null;
    if (!state.listening) return;
    const now = performance.now() - t0;
    state.latest = Math.max(state.latest, now - times[next]);
    for (; next < times.length && times[next] <= now && state.listening; ++next) {
      const [x, y, z] = valueAt(times[next]);
      const gap = next === 0 ? period : times[next] - times[next - 1];
      window.dispatchEvent(motionEvent({
        accelerationIncludingGravity: gravity ? { x, y, z } : null,
        acceleration: { x, y, z: z + sign * G },
        rotationRate: { alpha: 0, beta: 0, gamma: 0 },
        // Chromium's own: 16 whatever the spacing.
        interval: unit === 'chromium' ? 16 : unit === 's' ? gap / 1000 : gap,
      }));
      state.sent += 1;
      state.sentUntil = times[next];
    }
    if (globalThis.cprPage?.wakeLockHeld()) state.wakeLockSeen = true;
    if (next >= times.length) {
      state.done = true;
      return;
    }
    timer = setTimeout(tick, Math.max(0, times[next] - (performance.now() - t0)));
  };
  const add = window.addEventListener;
  const remove = window.removeEventListener;
  window.addEventListener = function (type, ...rest) {
    add.call(this, type, ...rest);
    if (type === 'devicemotion' && !state.listening) {
      state.listening = true;
      state.started += 1;
      next = 0;
      t0 = performance.now();
      tick();
    }
  };
  window.removeEventListener = function (type, ...rest) {
    remove.call(this, type, ...rest);
    if (type === 'devicemotion') {
      state.listening = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    }
  };
}

function scriptAddress(text) {
  return `data:text/plain,${encodeURIComponent(text)}`;
}

let site;
let chromium;

// A page of its own with the replayer in it, at `url`, in Chromium or `running`.
async function replayingPage(url, replay, running = chromium) {
  const context = await running.browser.createBrowserContext();
  const opened = await openPage(context, null, VIEWPORT);
  await opened.page.evaluateOnNewDocument(installReplayer, replay);
  if (url) await opened.page.goto(url, { waitUntil: 'load' });
  return { ...opened, context };
}

function replayOf(name, perSecond, options = {}) {
  return {
    rows: recording(name).rows,
    perSecond,
    jitterMs: perSecond === 60 ? 4 : 0,
    seed: 1234 + perSecond,
    axes: 'chrome',
    unit: 'ms',
    gravity: true,
    ...options,
  };
}

function pageAddress(base, params) {
  return `${base}?${new URLSearchParams({ locale: 'en', trace: 'sound', ...params })}`;
}

// The result scene as its tree prints it: the overall verdict, the clock, and each badge's
// value and mark.
function resultOf(lines) {
  const tree = lines.map((l) => l.replace(/^\[[\d.]+\] /, '')).filter((l) => / visible$/.test(l));
  const shown = (re) => tree.map((l) => re.exec(l)).filter(Boolean);
  const overall = shown(/image "Images\/Cpr\/total_result_(pass|fail)\.png"/).map((m) => m[1]);
  const second = shown(/text "([\d.]+)s"/).map((m) => Number(m[1]));
  const icons = { 'result_min.png': 'rate', 'result_fulltime.png': 'pause', 'result_pass.png': 'recoil', 'result_fail.png': 'recoil', 'result_depth.png': 'depth' };
  const badges = {};
  let value = null;
  let badge = null;
  for (const l of tree) {
    let m;
    if ((m = /text "(\d+)(?:\/M|%)"/.exec(l))) value = Number(m[1]);
    else if ((m = /text "Mean: ([\d.]+)"/.exec(l))) badges.meanDepth = Number(m[1]);
    else if ((m = /image "Images\/Cpr\/(result_\w+\.png)"/.exec(l)) && icons[m[1]]) {
      badge = icons[m[1]];
      badges[badge] = { value, pass: null };
    } else if ((m = /image "Images\/Cpr\/(tick|close)\.png"/.exec(l)) && badge) {
      badges[badge].pass = m[1] === 'tick';
      badge = null;
    }
  }
  return { overall: overall.length === 1 ? overall[0] : overall, second: second[0], badges };
}

// cpr-meter's verdicts and figures for the recording up to `untilMs`.
const work = mkdtempSync(join(tmpdir(), 'cpr-motion-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
async function analysed(name, untilMs) {
  const lines = recording(name).text.filter((l) => Number(l.slice(0, l.indexOf(','))) * 1000 <= untilMs + 1e-6);
  const file = join(work, `${name}-${Math.round(untilMs)}.csv`);
  writeFileSync(file, `t,x,y,z\n${lines.join('\n')}\n`);
  const { stdout } = await promisify(execFile)(cprMeter, ['analyse', '--json', file], { encoding: 'utf8' });
  return JSON.parse(stdout);
}

// Whole numbers within `within` of `want` that round to the shown per-cent of some count
// that the shown rate and clock allow.
function counts(rate, second) {
  const lo = Math.ceil(((rate - 0.5) * (second - 0.05)) / 60);
  const hi = Math.floor(((rate + 0.5) * (second + 0.05)) / 60);
  const out = [];
  for (let c = lo; c <= hi; ++c) out.push(c);
  return out;
}
function near(candidates, want, within = 1) {
  return candidates.some((c) => Math.abs(c - want) <= within);
}

// One whole run: the page's result, its reminders and what the replayer saw.
async function wholeRun(name, perSecond, options = {}, { base = site.url, params = { offline: 'no' }, before: prepare, running } = {}) {
  const replay = replayOf(name, perSecond, options);
  await staggered();
  const run = await replayingPage(null, replay, running);
  try {
    if (prepare) await prepare(run);
    await run.page.goto(pageAddress(base, { ...params, script: scriptAddress(RUN_SCRIPT) }), { waitUntil: 'load' });
    const ended = await run.waitForLine(ENDED, 150000);
    const status = Number(ENDED.exec(ended)[1]);
    const replayed = await run.page.evaluate(() => ({ ...globalThis.motionReplay }));
    const wakeLockAfter = await run.page.evaluate(() => cprPage.wakeLockHeld());
    const sounds = run.lines.map((l) => / sound play 2 (\S+)/.exec(l)?.[1]).filter(Boolean);
    return { status, lines: run.lines, errors: run.errors, result: resultOf(run.lines), replayed, wakeLockAfter, sounds };
  } finally {
    await run.context.close().catch(() => {});
  }
}

// Everything a run is held to: its verdicts, its figures against cpr-meter's, its reminders.
async function check(name, run, label = name) {
  const tail = () => run.lines.filter((l) => !/sound play 1 /.test(l)).slice(-12).join('\n');
  assert.equal(run.status, 0, `${label}: the script failed\n${tail()}`);
  assert.deepEqual(run.errors, [], `${label}: page errors`);
  const { failing } = RUNS[name];
  const { overall, second, badges } = run.result;
  assert.equal(overall, failing ? 'fail' : 'pass', `${label}: the overall verdict\n${tail()}`);
  for (const figure of FIGURES) {
    assert.equal(badges[figure]?.pass, figure !== failing, `${label}: the ${figure} verdict (${JSON.stringify(badges)})`);
  }
  // The page stops measuring at END, the replayer when the page stops listening a frame or
  // so later (and a late timer may send a burst just before): the recording is cut where the
  // page's measured span ended, both spans starting at the first compression.
  const sent = await analysed(name, run.replayed.sentUntil);
  assert.ok(second <= sent.result.second + 0.15, `${label}: a span of ${second} s from ${sent.result.second} s sent`);
  const over = sent.result.second - second;
  const want = over > 0.05 ? await analysed(name, run.replayed.sentUntil - over * 1000) : sent;
  const d = want.detail;
  const figures = `page ${JSON.stringify({ second, ...badges })}, cpr-meter ${JSON.stringify({ ...want.result, figures: want.figures })}`;
  for (const figure of FIGURES) {
    assert.equal(badges[figure].pass, want.passes[figure], `${label}: ${figure} judged otherwise than cpr-meter: ${figures}`);
  }
  const possible = counts(badges.rate.value, second);
  assert.ok(near(possible, d.totalPulse), `${label}: compressions ${possible} against ${d.totalPulse}: ${figures}`);
  const share = (percent, want) => possible.some((c) => {
    const lo = Math.ceil(((percent - 0.5) * c) / 100);
    const hi = Math.floor(((percent + 0.5) * c) / 100);
    return hi >= want - 1 && lo <= want + 1;
  });
  assert.ok(share(badges.depth.value, d.correctDepthCount), `${label}: correct depths: ${figures}`);
  assert.ok(share(badges.recoil.value, d.correctRecoilCount), `${label}: correct recoils: ${figures}`);
  // The mean as shown, to one decimal.
  assert.ok(Math.abs(badges.meanDepth - d.averageDepth) <= 0.15, `${label}: mean depth: ${figures}`);
  // The reminder of the failing figure, and no other.
  const rate = run.sounds.filter((s) => s === RATE_REMINDER).length;
  const depth = run.sounds.filter((s) => s === DEPTH_REMINDER).length;
  assert.ok(failing === 'rate' ? rate >= 3 : rate === 0, `${label}: ${rate} rate reminders`);
  assert.ok(failing === 'depth' ? depth >= 3 : depth === 0, `${label}: ${depth} depth reminders`);
  // The screen was kept on while the run measured, and let go after.
  assert.equal(run.replayed.wakeLockSeen, true, `${label}: no wake lock during the run`);
  assert.equal(run.wakeLockAfter, false, `${label}: the wake lock is held after the run`);
  return `${label}: span ${second} s (cpr-meter ${want.result.second} of ${sent.result.second} sent), rate ${badges.rate.value} (${want.figures.rate}), depth ${badges.depth.value} % (${want.figures.depth}), mean ${badges.meanDepth} cm (${d.averageDepth.toFixed(2)}), reminders ${rate} rate, ${depth} depth, replay ${run.replayed.sent} events, ${Math.round(run.replayed.latest)} ms late at most`;
}

describe('the meter in Chromium with motion events', { skip: skip || skipUnless('chromium'), concurrency: PARALLEL }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    assert.ok(existsSync(cprMeter), `cpr-meter is missing: ${cprMeter} (scripts/build build)`);
    site = await serve(siteDir);
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
    site = null;
  });

  for (const name of Object.keys(RUNS)) {
    for (const perSecond of [60, 100, 120]) {
      const how = `${perSecond} events a second${perSecond === 60 ? ' with jitter' : ''}`;
      test(`${name}, ${how}: ${RUNS[name].failing ? `fails on ${RUNS[name].failing} only` : 'passes'}`, async (t) => {
        t.diagnostic(await check(name, await wholeRun(name, perSecond), `${name} at ${perSecond}/s`));
      });
    }
  }

  test('axes turned round, and the interval in seconds, measure as the plain run', async (t) => {
    const [turned, seconds] = await Promise.all([
      wholeRun('slow', 60, { axes: 'turned' }),
      wholeRun('slow', 60, { unit: 's' }),
    ]);
    t.diagnostic(await check('slow', turned, 'slow with the axes turned round'));
    t.diagnostic(await check('slow', seconds, 'slow with the interval in seconds'));
  });

  test('as Chromium reports the interval (16 ms, every 16.67 ms), a run measures as the sensor took it', async (t) => {
    t.diagnostic(await check('fast', await wholeRun('fast', 60, { unit: 'chromium', jitterMs: 0 }), 'fast with Chromium\'s interval'));
  });

  test('events without gravity: after START the start page says why the meter cannot measure', async () => {
    const script = [
      'wait 2500', 'tap "Images/Common/cpr_measurement.png"', 'wait 1000', `tap "${en.cpr_start_btn}"`,
      'wait 4000', `expect "${en.cpr_motion_no_gravity}"`, `expect "${en.cpr_start_btn}"`,
      'expect-not "Images/Cpr/play_grid_group.png"',
    ].join('\n');
    await staggered();
    const run = await replayingPage(pageAddress(site.url, { offline: 'no', script: scriptAddress(script) }), replayOf('good', 60, { gravity: false }));
    try {
      const status = Number(ENDED.exec(await run.waitForLine(ENDED, 60000))[1]);
      assert.equal(status, 0, run.lines.slice(-6).join('\n'));
      const replayed = await run.page.evaluate(() => ({ ...globalThis.motionReplay }));
      assert.ok(replayed.started >= 1 && replayed.sent >= 5, JSON.stringify(replayed));
      assert.equal(replayed.listening, false, 'the page still listens to motion');
      assert.equal(await run.page.evaluate(() => cprPage.wakeLockHeld()), false);
      assert.deepEqual(run.errors, []);
    } finally {
      await run.context.close();
    }
  });

  test('after one load, the page starts and a run completes with the network off', async (t) => {
    const own = await serve(siteDir);
    let closed = false;
    try {
      const run = await wholeRun('good', 100, {}, {
        base: own.url,
        params: {},
        before: async ({ page, waitForLine }) => {
          await page.goto(`${own.url}?locale=en&trace=scene`, { waitUntil: 'load' });
          await waitForLine('Did Enter MainScene Scene', 30000);
          await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 60000 });
          await own.close();
          closed = true;
        },
      });
      t.diagnostic(await check('good', run, 'good from the offline copy'));
    } finally {
      if (!closed) await own.close();
    }
  });
});

// In the other engines phones run, a run that passes and one that fails, side by side, each
// held to the same checks as Chromium's.
const others = enginesFor('firefox', 'webkit');
describe(`the meter in ${others.map((e) => e.title).join(' and ')} with motion events`, { skip: skip || (!others.length && 'no engine but Chromium asked for'), concurrency: 2 * others.length }, () => {
  const running = new Map();
  before(async () => {
    assert.ok(existsSync(cprMeter), `cpr-meter is missing: ${cprMeter} (scripts/build build)`);
    site ??= await serve(siteDir);
    for (const engine of others) running.set(engine.id, await launch({ engine }));
  });
  after(async () => {
    for (const r of running.values()) await r.close();
    await site?.close();
  });

  for (const engine of others) {
    for (const name of ['good', 'slow']) {
      test(`${engine.title}: ${name}, 60 events a second with jitter: ${RUNS[name].failing ? `fails on ${RUNS[name].failing} only` : 'passes'}`, async (t) => {
        t.diagnostic(await check(name, await wholeRun(name, 60, {}, { running: running.get(engine.id) }), `${name} in ${engine.title}`));
      });
    }
  }
});
