// Whole meter runs in Chromium on synthetic motion events, shared by the browser tests.
//
// A replayer put into the page before it loads sends one of the recordings of tests/measure/data as
// real DeviceMotionEvents from a page timer, on the page's clock (real time, or that clock sped up:
// `speed`), from the moment the page listens to `devicemotion` (a run has started): at 60 events a
// second with uneven gaps (seeded), at 100 and at 120, each event's values interpolated between the
// recording's rows at its time, in m/s² with the axes as Chrome gives them (z about +9.8 with the
// screen up), `interval` in ms and the true gap since the event before (or, as Chromium itself
// reports it, 16 whatever the gap). A timer that falls behind sends what came due meanwhile at
// once, each event still with its own time's values. It can also deliver the events as real phones
// and pages do: in groups handed over together, without an interval, some without values, with
// main-thread stalls whose events are dropped, with one absurd interval. What the page was given is
// noted, so that cpr-meter can be given the same motion. A ?script= opens the meter from the menu,
// presses START, lets the run go on past 60 s of measured span, presses END and prints the result
// scene's tree; ?trace=sound gives the reminders. Each run's verdicts and figures are held against
// `cpr-meter analyse` of the part of the recording that the page was sent.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { openPage, root } from './harness.mjs';

export const cprMeter = process.env.CPR_METER || join(root, 'build/tools/cpr-meter/cpr-meter');
export const ENDED = /script ended with status (\d+)/;
const VIEWPORT = { width: 320, height: 180 };
// Pages at once: a run mostly waits on real time, and its figures follow the events' own
// times, so a page that falls behind still measures right; but a page that falls seconds
// behind would not reach END's 60 s in time, so 5 a core (about 35 % of a core each, in
// software raster), with the first pages' starts (their wasm compiles) spread over seconds.
export const PARALLEL = Number(process.env.CPR_MOTION_PARALLEL) || Math.min(20, 5 * availableParallelism());
const STAGGER_MS = 1000;
// How much faster than the wall's the page's clock runs in a run (`speed` 1: real time).
// Every figure follows the events' time stamps and the script's waits the loop clock, both on
// the page's clock, so a run measures the same at any speed; one run in each engine stays on
// the real clock, which is what a phone's page runs on.
export const PAGE_CLOCK_SPEED = Number(process.env.CPR_MOTION_SPEED) || 4;
let started = 0;
export const staggered = () => {
  const slot = started++;
  return new Promise((resolve) => setTimeout(resolve, slot < PARALLEL ? STAGGER_MS * slot : 0));
};
// A page on a faster clock does a real-time page's work in less time: it counts for more of
// the PARALLEL pages (a page at 4x takes about 0.45 of a core where one in real time takes
// 0.25); a page that gets too little of a core slows its own clock down rather than falling
// behind on it (installReplayer).
const LOAD_PER_SPEED = 0.5;
let load = 0;
const queued = [];
const weight = (speed) => Math.max(1, speed * LOAD_PER_SPEED);
// Runs in real time go first: they take the longest, and the faster ones fit around them.
function admit() {
  for (;;) {
    const at = Math.max(0, queued.findIndex((q) => q.realTime));
    const next = queued[at];
    if (!next || (load > 0 && load + next.weight > PARALLEL)) return;
    queued.splice(at, 1);
    load += next.weight;
    next.resolve();
  }
}
// Waits for room for a page at `speed` (and its start's turn); the function it returns gives
// the room back.
export async function pageRoom(speed) {
  const w = weight(speed);
  await new Promise((resolve) => {
    queued.push({ weight: w, realTime: speed === 1, resolve });
    admit();
  });
  await staggered();
  return () => {
    load -= w;
    admit();
  };
}

export const en = JSON.parse(readFileSync(join(root, 'assets/Localization/en.json'), 'utf8')).list;
const RATE_REMINDER = 'Sounds/incorrect_freq.mp3';
const DEPTH_REMINDER = 'Sounds/incorrect_depth.mp3';

// The recordings, and the one figure each gets wrong (and so the reminder it hears).
export const RUNS = {
  good: { file: 'run-good.csv', failing: null },
  slow: { file: 'run-slow.csv', failing: 'rate' },
  fast: { file: 'run-fast.csv', failing: 'rate' },
  shallow: { file: 'run-shallow.csv', failing: 'depth' },
  deep: { file: 'run-deep.csv', failing: 'depth' },
};
// Recordings made from those for the tests of delivery: their verdicts are cpr-meter's.
const MADE = {
  paused: { file: 'run-good.csv', pause: { at: 29.78, seconds: 12 } },
};
const source = (name) => RUNS[name] ?? MADE[name];
export const FIGURES = ['rate', 'pause', 'recoil', 'depth'];

// The whole run from the menu: 65 s after START the measured span (from the first
// compression, about a second in) is past the 60 s that END needs, with room for a page that
// falls behind.
export const RUN_SCRIPT = [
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

// The recording as flat rows t, x, y, z (s, g). A run may add a pause: the phone lying still
// for `pause.seconds` from `pause.at` s, where a compression has come back up.
const recordings = new Map();
export function recording(name) {
  if (!recordings.has(name)) {
    const { file, pause } = source(name);
    let lines = readFileSync(join(root, 'tests/measure/data', file), 'utf8').trim().split('\n').slice(1);
    if (pause) {
      let s = 99;
      const noise = () => {
        s = (s * 1103515245 + 12345) % 2147483648;
        return (s / 2147483648 - 0.5) * 0.006;
      };
      const before = lines.filter((l) => Number(l.split(',')[0]) < pause.at);
      const after = lines.filter((l) => Number(l.split(',')[0]) >= pause.at);
      const last = Number(before.at(-1).split(',')[0]);
      const still = [];
      for (let k = 1; last + k * 0.01 < pause.at + pause.seconds - 0.005; ++k) {
        still.push([(last + k * 0.01).toFixed(3), (0.012 + noise()).toFixed(5), (-0.014 + noise()).toFixed(5), (-1 + noise()).toFixed(5)].join(','));
      }
      const moved = after.map((l) => {
        const [t, ...rest] = l.split(',');
        return [(Number(t) + pause.seconds).toFixed(3), ...rest].join(',');
      });
      lines = [...before, ...still, ...moved];
    }
    recordings.set(name, { text: lines, rows: lines.flatMap((l) => l.split(',').map(Number)) });
  }
  return recordings.get(name);
}

// In the page, before its own scripts: sends the recording as devicemotion events from the
// moment the page first listens, until it stops listening or the recording ends. Delivery:
// `group` [least, most] events handed over together when the last of them is due; `interval`
// 'none' sends none; `empty` ranges of events [first, count] go without values; `stalls`
// blocks the page's main thread `ms` long at each of the times `at` (ms), and the events due
// meanwhile are dropped, as Chromium drops them; `absurdAt` gives that event an hour's interval.
// `gaps` notes, in the recording's ms, where the page had no readings.
export function installReplayer({ rows, perSecond, jitterMs, seed, axes, unit, gravity, group, interval, empty, stalls, absurdAt, speed = 1 }) {
  if (speed !== 1) {
    // The page's clock `speed` times as fast as the wall's: its time (performance.now, the
    // events' time stamps, the frames'), its timers and so the run, the replayer's events and
    // the script's waits with it. While the page gets no time to run (a busy machine), its
    // clock moves on by MAX_STEP at most: a page held up by the machine is not behind on its
    // own clock, as it would be by `speed` times as much. Sounds play out silently on that
    // clock, as they do on any page before a first touch (the audio device's clock is real).
    const MAX_STEP = 50;  // ms of the page's clock
    const perf = performance.now.bind(performance);
    let wall = perf();
    let page = wall;
    const pageTime = (t) => {
      if (t < wall) return page - (wall - t) * speed;  // a time stamp taken before the last reading
      page += Math.min((t - wall) * speed, MAX_STEP);
      wall = t;
      return page;
    };
    performance.now = () => pageTime(perf());
    const stamp = Object.getOwnPropertyDescriptor(Event.prototype, 'timeStamp');
    Object.defineProperty(Event.prototype, 'timeStamp', { ...stamp, get() { return pageTime(stamp.get.call(this)); } });
    for (const name of ['setTimeout', 'setInterval']) {
      const timer = globalThis[name];
      globalThis[name] = (f, ms, ...rest) => timer.call(globalThis, f, (Number(ms) || 0) / speed, ...rest);
    }
    const frame = globalThis.requestAnimationFrame;
    globalThis.requestAnimationFrame = (f) => frame.call(globalThis, (t) => f(pageTime(t)));
    const Context = globalThis.AudioContext;
    if (Context) {
      globalThis.AudioContext = class extends Context {
        get state() { return 'suspended'; }
        resume() { return Promise.resolve(); }
      };
    }
  }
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
  // Each event is handed over with the last of its group.
  const handedAt = new Array(times.length);
  for (let k = 0; k < times.length;) {
    const size = group ? group[0] + Math.floor(random() * (group[1] - group[0] + 1)) : 1;
    const last = Math.min(times.length, k + size) - 1;
    for (; k <= last; ++k) handedAt[k] = times[last];
  }
  const valueless = (k) => (empty || []).some(([first, count]) => k >= first && k < first + count);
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
  const state = { listening: false, started: 0, sent: 0, sentUntil: 0, latest: 0, wakeLockSeen: false, done: false, gaps: [], stalled: 0 };
  globalThis.motionReplay = state;
  let next = 0;
  let timer = null;
  let t0 = 0;
  let stallNext = 0;
  let lastValues = null;  // ms of the last event with values
  let gapOpen = false;
  const tick = () => {
    timer = null;
    if (!state.listening) return;
    let now = performance.now() - t0;
    if (stalls && stallNext < stalls.at.length && now >= stalls.at[stallNext]) {
      // The main thread is busy: no frame, no event.
      const until = stalls.at[stallNext++] + stalls.ms;
      while (performance.now() - t0 < until) { /* busy */ }
      now = performance.now() - t0;
      state.stalled += 1;
      for (; next < times.length && handedAt[next] < until; ++next) gapOpen = true;
    }
    state.latest = Math.max(state.latest, now - handedAt[next]);
    for (; next < times.length && handedAt[next] <= now && state.listening; ++next) {
      const [x, y, z] = valueAt(times[next]);
      const gap = next === 0 ? period : times[next] - times[next - 1];
      const values = gravity && !valueless(next);
      const init = {
        accelerationIncludingGravity: values ? { x, y, z } : null,
        acceleration: values ? { x, y, z: z + sign * G } : null,
        rotationRate: { alpha: 0, beta: 0, gamma: 0 },
      };
      // Chromium's own: 16 whatever the spacing.
      if (interval !== 'none') init.interval = unit === 'chromium' ? 16 : unit === 's' ? gap / 1000 : gap;
      if (next === absurdAt) init.interval = unit === 's' ? 3600 : 3600000;
      window.dispatchEvent(motionEvent(init));
      if (values) {
        if (gapOpen && lastValues !== null) state.gaps.push([lastValues, times[next]]);
        gapOpen = false;
        lastValues = times[next];
      } else {
        gapOpen = true;
      }
      state.sent += 1;
      state.sentUntil = times[next];
    }
    if (globalThis.cprPage?.wakeLockHeld()) state.wakeLockSeen = true;
    if (next >= times.length) {
      state.done = true;
      return;
    }
    let due = handedAt[next];
    if (stalls && stallNext < stalls.at.length) due = Math.min(due, stalls.at[stallNext]);
    timer = setTimeout(tick, Math.max(0, due - (performance.now() - t0)));
  };
  const add = window.addEventListener;
  const remove = window.removeEventListener;
  window.addEventListener = function (type, ...rest) {
    add.call(this, type, ...rest);
    if (type === 'devicemotion' && !state.listening) {
      state.listening = true;
      state.started += 1;
      next = 0;
      stallNext = 0;
      lastValues = null;
      gapOpen = false;
      state.gaps = [];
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

// Scripts run only from the site's own origin: each run's script is served beside the page,
// under /run-scripts/ of a server that mounts RUN_SCRIPTS.
const runScripts = new Map();
export function scriptAddress(text) {
  const name = `run-${runScripts.size}.txt`;
  runScripts.set(name, text);
  return `run-scripts/${name}`;
}
export const RUN_SCRIPTS = {
  '/run-scripts/': (req, res) => {
    const text = runScripts.get(req.url.slice(1));
    if (text === undefined) res.writeHead(404).end();
    else res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }).end(text);
  },
};

// The site and the browser the runs use, set by the test file.
export const env = { site: null, chromium: null };

// A page of its own with the replayer in it, at `url`, in Chromium or `running`.
export async function replayingPage(url, replay, running = env.chromium) {
  const context = await running.browser.createBrowserContext();
  const opened = await openPage(context, null, VIEWPORT);
  await opened.page.evaluateOnNewDocument(installReplayer, replay);
  if (url) await opened.page.goto(url, { waitUntil: 'load' });
  return { ...opened, context };
}

export function replayOf(name, perSecond, options = {}) {
  return {
    rows: recording(name).rows,
    perSecond,
    jitterMs: perSecond === 60 ? 4 : 0,
    seed: 1234 + perSecond,
    axes: 'chrome',
    unit: 'ms',
    gravity: true,
    speed: PAGE_CLOCK_SPEED,
    ...options,
  };
}

export function pageAddress(base, params) {
  return `${base}?${new URLSearchParams({ locale: 'en', trace: 'sound', ...params })}`;
}

// The result scene as its tree prints it: the overall verdict, the clock, and each badge's
// value and mark.
export function resultOf(lines) {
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
    if ((m = /text "(\d+)(?: \/min|\/M|%)"/.exec(l))) value = Number(m[1]);
    else if ((m = /text "Mean: ([\d.]+)(?: cm)?"/.exec(l))) badges.meanDepth = Number(m[1]);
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
export const removeWork = () => rmSync(work, { recursive: true, force: true });
let analysedFiles = 0;
// The rows strictly inside a gap (ms) were never given to the page.
export async function analysed(name, untilMs, gaps = []) {
  const lines = recording(name).text.filter((l) => {
    const ms = Number(l.slice(0, l.indexOf(','))) * 1000;
    return ms <= untilMs + 1e-6 && !gaps.some(([from, to]) => ms > from + 1e-6 && ms < to - 1e-6);
  });
  mkdirSync(work, { recursive: true });  // a test file's end may have tidied it away already
  const file = join(work, `${name}-${Math.round(untilMs)}-${gaps.length}-${analysedFiles++}.csv`);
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
export async function wholeRun(name, perSecond, options = {}, { base = env.site.url, params = { offline: 'no' }, before: prepare, running } = {}) {
  const replay = replayOf(name, perSecond, options);
  const leave = await pageRoom(replay.speed);
  const run = await replayingPage(null, replay, running).catch((e) => {
    leave();
    throw e;
  });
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
    leave();
  }
}

// Everything a run is held to: its verdicts, its figures against cpr-meter's, its reminders.
// `failing`: the figure the run must fail on (null: it passes; 'cpr-meter': whatever cpr-meter
// says, and the reminders unchecked). `reminders` false leaves them unchecked: a gap in the
// readings (events without values, dropped events) is a slow rate to the live check too.
// `within`: how many compressions the page's counts may differ by from cpr-meter's.
export async function check(name, run, label = name, { failing: given, reminders = true, within = 1 } = {}) {
  const failing = given === 'cpr-meter' ? undefined : given === undefined ? source(name).failing : given;
  const tail = () => run.lines.filter((l) => !/sound play 1 /.test(l)).slice(-12).join('\n');
  assert.equal(run.status, 0, `${label}: the script failed\n${tail()}`);
  assert.deepEqual(run.errors, [], `${label}: page errors`);
  const { overall, second, badges } = run.result;
  if (failing !== undefined) {
    assert.equal(overall, failing ? 'fail' : 'pass', `${label}: the overall verdict\n${tail()}`);
    for (const figure of FIGURES) {
      assert.equal(badges[figure]?.pass, figure !== failing, `${label}: the ${figure} verdict (${JSON.stringify(badges)})`);
    }
  }
  const gaps = run.replayed.gaps ?? [];
  // The page stops measuring at END, the replayer when the page stops listening a frame or
  // so later (and a late timer may send a burst just before): the recording is cut where the
  // page's measured span ended, both spans starting at the first compression.
  const sent = await analysed(name, run.replayed.sentUntil, gaps);
  assert.ok(second <= sent.result.spanSeconds + 0.15, `${label}: a span of ${second} s from ${sent.result.spanSeconds} s sent`);
  const over = sent.result.spanSeconds - second;
  const want = over > 0.05 ? await analysed(name, run.replayed.sentUntil - over * 1000, gaps) : sent;
  const d = want.result;
  const figures = `page ${JSON.stringify({ second, ...badges })}, cpr-meter ${JSON.stringify({ ...want.result, figures: want.figures })}, events up to ${Math.round(run.replayed.latest)} ms late`;
  for (const figure of FIGURES) {
    assert.equal(badges[figure].pass, want.passes[figure], `${label}: ${figure} judged otherwise than cpr-meter: ${figures}`);
  }
  const possible = counts(badges.rate.value, second);
  assert.ok(near(possible, d.compressions), `${label}: compressions ${possible} against ${d.compressions}: ${figures}`);
  const share = (percent, want) => possible.some((c) => {
    const lo = Math.ceil(((percent - 0.5) * c) / 100);
    const hi = Math.floor(((percent + 0.5) * c) / 100);
    return hi >= want - within && lo <= want + within;
  });
  assert.ok(share(badges.depth.value, d.correctDepth), `${label}: correct depths: ${figures}`);
  assert.ok(share(badges.recoil.value, d.correctRecoil), `${label}: correct recoils: ${figures}`);
  // The mean as shown, to one decimal.
  assert.ok(Math.abs(badges.meanDepth - d.meanDepthCm) <= 0.15, `${label}: mean depth: ${figures}`);
  // The reminder of the failing figure, and no other.
  const rate = run.sounds.filter((s) => s === RATE_REMINDER).length;
  const depth = run.sounds.filter((s) => s === DEPTH_REMINDER).length;
  if (failing !== undefined && reminders) {
    assert.ok(failing === 'rate' ? rate >= 3 : rate === 0, `${label}: ${rate} rate reminders`);
    assert.ok(failing === 'depth' ? depth >= 3 : depth === 0, `${label}: ${depth} depth reminders`);
  }
  // The screen was kept on while the run measured, and let go after.
  assert.equal(run.replayed.wakeLockSeen, true, `${label}: no wake lock during the run`);
  assert.equal(run.wakeLockAfter, false, `${label}: the wake lock is held after the run`);
  return `${label}: ${overall}, span ${second} s (cpr-meter ${want.result.spanSeconds} of ${sent.result.spanSeconds} sent), rate ${badges.rate.value} (${want.figures.rate}), depth ${badges.depth.value} % (${want.figures.depth}), mean ${badges.meanDepth} cm (${d.meanDepthCm.toFixed(2)}), reminders ${rate} rate, ${depth} depth, replay ${run.replayed.sent} events, ${Math.round(run.replayed.latest)} ms late at most`;
}

