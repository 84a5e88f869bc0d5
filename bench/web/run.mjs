#!/usr/bin/env node
// The trainer's figures in headless Chromium, from the built site (scripts/web build):
//   node bench/web/run.mjs [--scale N] [--runs N] [--phone] [--json]
// --phone: as a mid-range phone, 851×393 CSS pixels at 2.75, the CPU slowed 4×, the network
// 9 Mbit/s down with 85 ms of latency.
// - start: from the page's navigation to its first frame, and to the menu's first frame;
// - download: the bytes on the wire (gzip, as scripts/web serve sends them) until the menu
//   shows: the wasm, the scripts, the pictures;
// - frames: the main thread's time in each animation frame (the trainer's frame: its loop,
//   its drawing calls), per screen of bench/web/busiest.txt: the steady frames (a second
//   and more after the screen was entered, when it is built and its pictures are in) as
//   median, 95th percentile and worst, and the worst frame while the screen was being built;
// - offline install: the bytes the server sends from the navigation until the service worker
//   holds the whole offline copy (a fresh browser, the page's own loads included).
import { createServer } from 'node:http';
import { launch, serve, siteBuilt, siteDir } from '../../tests/web/harness.mjs';
import { makeHandler } from '../../scripts/web-serve.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const phone = args.includes('--phone');
const scale = option('--scale', phone ? 2.75 : 1);
const viewport = phone ? { width: 851, height: 393, isMobile: true, hasTouch: true } : { width: 1280, height: 720 };
const PHONE_NETWORK = { offline: false, latency: 85, downloadThroughput: (9e6 / 8), uploadThroughput: (3e6 / 8) };
const runs = option('--runs', 3);
const asJson = args.includes('--json');

if (!siteBuilt()) {
  console.error(`bench: no built site in ${siteDir} (scripts/web build)`);
  process.exit(1);
}

// Times every animation-frame callback before the trainer's script can ask for one.
const FRAME_TIMER = () => {
  const frames = [];
  let screen = 'start';
  let since = 0;
  globalThis.cprBench = { frames, mark: (s) => { screen = s; since = performance.now(); } };
  const original = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => original((t) => {
    const t0 = performance.now();
    try {
      callback(t);
    } finally {
      frames.push([screen, performance.now() - t0, t0 - since]);
    }
  });
};

function quantile(values, q) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.min(v.length - 1, Math.floor(q * v.length))] : NaN;
}

async function once(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ ...viewport, deviceScaleFactor: scale });
  await page.evaluateOnNewDocument(FRAME_TIMER);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (phone) {
    await cdp.send('Network.emulateNetworkConditions', PHONE_NETWORK);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  const bytes = new Map(); // requestId -> { url, size }
  let menuShown = false;
  const firstScreen = { total: 0, byKind: {} };
  cdp.on('Network.responseReceived', (e) => bytes.set(e.requestId, { url: e.response.url, size: 0 }));
  cdp.on('Network.loadingFinished', (e) => {
    const entry = bytes.get(e.requestId);
    if (!entry) return;
    entry.size = e.encodedDataLength;
    if (menuShown) return;
    const path = new URL(entry.url).pathname;
    const kind = path.endsWith('.wasm') ? 'wasm' : path.endsWith('.js') ? 'scripts' : /\.(png|jpg|webp)$/.test(path) ? 'pictures' : /\.mp3$/.test(path) ? 'sounds' : 'other';
    firstScreen.byKind[kind] = (firstScreen.byKind[kind] ?? 0) + entry.size;
    firstScreen.total += entry.size;
  });
  const lines = [];
  let menuAt = null;
  let ended;
  const done = new Promise((resolve) => (ended = resolve));
  page.on('console', (m) => {
    const line = m.text();
    lines.push(line);
    // The image viewer opens over the menu without a scene of its own.
    if (/touch ended .*handled by "Images\/Common\/flow_chart\.png"/.test(line)) {
      page.evaluate(() => globalThis.cprBench?.mark('FlowChartViewer')).catch(() => {});
    }
    const entered = /Did Enter (\S+) Scene/.exec(line);
    if (entered) {
      page.evaluate((s) => globalThis.cprBench?.mark(s), entered[1]).catch(() => {});
      if (entered[1] === 'MainScene' && menuAt === null) {
        menuAt = page.evaluate(() => performance.now());
        // Whatever the menu's pictures still need arrives within a moment of it.
        setTimeout(() => (menuShown = true), 500);
      }
    }
    if (/script ended with status/.test(line)) ended(line);
  });
  await page.goto(url, { waitUntil: 'load' });
  let timer;
  const endLine = await Promise.race([done, new Promise((r) => (timer = setTimeout(() => r('timeout'), 120000)))]);
  clearTimeout(timer);
  const result = await page.evaluate(() => ({
    firstFrame: cprPage.firstFrameAt(),
    frames: cprBench.frames,
  }));
  result.menu = await menuAt;
  result.firstScreen = firstScreen;
  result.end = endLine;
  await context.close();
  return result;
}

// The offline install in a fresh context: every byte the server sends (bodies as sent, gzip
// where it compresses) from the navigation until the worker is active, which it becomes only
// once its cache holds every file.
async function offlineInstall(browser) {
  const handler = makeHandler(siteDir);
  let sent = 0;
  const server = createServer((req, res) => {
    const end = res.end.bind(res);
    res.end = (body, ...rest) => {
      sent += body?.length ?? 0;
      return end(body, ...rest);
    };
    handler(req, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ ...viewport, deviceScaleFactor: scale });
    if (phone) {
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', PHONE_NETWORK);
    }
    const t0 = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/?locale=en`, { waitUntil: 'load' });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    return { bytes: sent, ms: Date.now() - t0 };
  } finally {
    await context.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
}

const site = await serve(siteDir);
const chromium = await launch();
try {
  const url = `${site.url}?${new URLSearchParams({ locale: 'en', trace: 'scene,touch', environment: 'simulator', offline: 'no', script: 'bench/busiest.txt' })}`;
  const results = [];
  for (let i = 0; i < runs; ++i) results.push(await once(chromium.browser, url));
  const byScreen = {};
  const building = {};
  for (const r of results) {
    for (const [screen, ms, age] of r.frames) {
      if (age >= 1000) (byScreen[screen] ??= []).push(ms);
      else building[screen] = Math.max(building[screen] ?? 0, ms);
    }
  }
  const summary = {
    scale,
    runs,
    startToFirstFrameMs: quantile(results.map((r) => r.firstFrame), 0.5),
    startToMenuMs: quantile(results.map((r) => r.menu), 0.5),
    firstScreenBytes: results[0].firstScreen,
    frameMs: Object.fromEntries(Object.entries(byScreen).map(([s, v]) => [s, { frames: v.length, median: +quantile(v, 0.5).toFixed(3), p95: +quantile(v, 0.95).toFixed(3), max: +Math.max(...v).toFixed(3), building: +(building[s] ?? 0).toFixed(1) }])),
    scriptEnd: results.map((r) => r.end),
    offlineInstall: await offlineInstall(chromium.browser),
  };
  if (asJson) {
    console.log(JSON.stringify(summary, null, 2));
  } else {
    console.log(`start to first frame  ${summary.startToFirstFrameMs.toFixed(0)} ms (median of ${runs})`);
    console.log(`start to the menu     ${summary.startToMenuMs.toFixed(0)} ms (the splash holds 1.5 s and fades 0.4 s of it)`);
    const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
    console.log(`first screen download ${kb(summary.firstScreenBytes.total)} compressed: ${Object.entries(summary.firstScreenBytes.byKind).map(([k, v]) => `${k} ${kb(v)}`).join(', ')}`);
    console.log(`frame main-thread time at device scale ${scale} (ms): screen, steady frames, median, p95, worst; worst while building`);
    for (const [s, f] of Object.entries(summary.frameMs)) console.log(`  ${s.padEnd(16)} ${String(f.frames).padStart(5)} ${f.median.toFixed(2).padStart(6)} ${f.p95.toFixed(2).padStart(6)} ${f.max.toFixed(2).padStart(7)}   ${f.building.toFixed(1).padStart(6)}`);
    console.log(`offline install       ${(summary.offlineInstall.bytes / 1e6).toFixed(2)} MB sent, whole after ${(summary.offlineInstall.ms / 1000).toFixed(1)} s`);
    console.log(`scripts: ${[...new Set(summary.scriptEnd)].join('; ')}`);
  }
} finally {
  await chromium.close();
  await site.close();
}
