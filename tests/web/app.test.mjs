// The whole trainer in each engine, from the built site (scripts/web build): start to the
// menu, the scripted runs through ?script=, a save that survives a reload; in Chromium also a
// pinch with two fingers and the three languages' texts against the headless screenshots of
// the same screens.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { enginesFor, launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const trainer = process.env.CPR_TRAINER || join(root, 'build/app/trainer/cpr-trainer');
const ENDED = /script ended with status (\d+)/;

let site;
let running;

// The page with its parameters; the service worker stays out of the way unless asked for.
function address(params) {
  const q = new URLSearchParams({ offline: 'no', ...params });
  return `${site.url}?${q}`;
}

// A page of its own (its own storage), run to the end of a script of tests/web/scripts.
async function runScript(name, params = {}, { timeout = 90000, viewport } = {}) {
  const context = await running.browser.createBrowserContext();
  const opened = await openPage(context, address({ locale: 'en', script: `tests/scripts/${name}`, ...params }), viewport);
  const ended = await opened.waitForLine(ENDED, timeout);
  return { ...opened, context, status: Number(ENDED.exec(ended)[1]) };
}

for (const engine of enginesFor()) describe(`the trainer in ${engine.title}`, { skip }, () => {
  const chromium = engine.id === 'chromium';
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir);
    running = await launch({ engine });
  });

  after(async () => {
    await running?.close();
    await site?.close();
  });

  test('starts to the menu, drawing from the first frame', async () => {
    const context = await running.browser.createBrowserContext();
    const { page, waitForLine, errors } = await openPage(context, address({ locale: 'en', trace: 'scene' }));
    await waitForLine(/^\[[\d.]+\] Did Enter splashScreen Scene$/, 15000);
    await waitForLine(/^\[[\d.]+\] Did Enter MainScene Scene$/, 15000);
    const drawn = await page.evaluate(() => ({ frames: cprPage.framesDrawn(), first: cprPage.firstFrameAt() }));
    assert.ok(drawn.frames > 10 && drawn.first !== null, JSON.stringify(drawn));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the activities, the guide walk and a perfect quest run to the end of their scripts', async () => {
    const runs = await Promise.all(['activities.txt', 'guide-walk.txt', 'quest-perfect.txt'].map((name) => runScript(name)));
    for (const [i, run] of runs.entries()) {
      assert.equal(run.status, 0, `script ${i}: ${run.lines.slice(-6).join('\n')}`);
      assert.deepEqual(run.errors, []);
      await run.context.close();
    }
  });

  // Counted in frames the loop served, never in time: a busy machine serves fewer, not others.
  test('a still screen is served but not drawn, until the canvas changes size', async () => {
    const run = await runScript('still-question.txt');
    assert.equal(run.status, 0, run.lines.slice(-6).join('\n'));
    const { page } = run;
    const counts = () => page.evaluate(() => ({ served: cprPage.framesServed(), drawn: cprPage.framesDrawn() }));
    const servedPast = (n) => page.waitForFunction((m) => cprPage.framesServed() >= m, { timeout: 30000 }, n);
    const still = await counts();
    await servedPast(still.served + 60);
    const later = await counts();
    assert.equal(later.drawn, still.drawn, JSON.stringify({ still, later }));
    // A new size clears the canvas: the frame is drawn again, and then holds still.
    await page.setViewport({ width: 1000, height: 720 });
    await page.waitForFunction((n) => cprPage.framesDrawn() > n, { timeout: 30000 }, later.drawn);
    const resized = await counts();
    await servedPast(resized.served + 60);
    const settled = await counts();
    assert.ok(settled.drawn - later.drawn <= 3, JSON.stringify({ later, resized, settled }));
    await run.context.close();
  });

  // A frame that changes a part of the screen draws only that part again; what it leaves as
  // it was must be what a whole redraw gives (a part left out shows a stale picture). Each
  // script ends on a still screen after such frames; the canvas is then held against the
  // same frame drawn whole, and once more after a new window size.
  test('a screen drawn in parts is the screen drawn whole: an answer changed, a popup closed, an alert dismissed', async () => {
    // Waits until the screen has held still for 30 frames served.
    const settle = (page) =>
      page.waitForFunction(
        () => {
          const served = cprPage.framesServed();
          const drawn = cprPage.framesDrawn();
          const w = (globalThis.stillSince ??= { served, drawn });
          if (drawn !== w.drawn) Object.assign(w, { served, drawn });
          return served - w.served >= 30;
        },
        { timeout: 30000, polling: 100 },
      );
    // The canvas as it stands, then drawn whole: the pixels that differ and their bounds.
    const againstWhole = async (page) => {
      await page.evaluate(() => {
        globalThis.stillSince = null;
      });
      await settle(page);
      const drawn = await page.evaluate(() => {
        const c = document.getElementById('screen');
        globalThis.asDrawn = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        Module._cpr_redraw();
        return cprPage.framesDrawn();
      });
      await page.waitForFunction((n) => cprPage.framesDrawn() > n, { timeout: 30000 }, drawn);
      return page.evaluate(() => {
        const c = document.getElementById('screen');
        const whole = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const parts = globalThis.asDrawn;
        let count = 0;
        const box = [c.width, c.height, -1, -1];
        for (let i = 0; i < whole.length; i += 4) {
          if (whole[i] === parts[i] && whole[i + 1] === parts[i + 1] && whole[i + 2] === parts[i + 2]) continue;
          count += 1;
          const x = (i / 4) % c.width;
          const y = Math.floor(i / 4 / c.width);
          box[0] = Math.min(box[0], x);
          box[1] = Math.min(box[1], y);
          box[2] = Math.max(box[2], x);
          box[3] = Math.max(box[3], y);
        }
        return { count, box };
      });
    };
    const none = { count: 0, box: [1280, 720, -1, -1] };
    for (const name of ['answer-changed.txt', 'popup-closed.txt', 'alert-dismissed.txt']) {
      const run = await runScript(name);
      assert.equal(run.status, 0, `${name}: ${run.lines.slice(-6).join('\n')}`);
      const { page } = run;
      const partial = await page.evaluate(() => cprPage.framesPartial());
      assert.ok(partial > 0, `${name}: no frame was drawn in parts`);
      assert.deepEqual(await againstWhole(page), none, `${name}: pixels the frames in parts left stale`);
      if (name === 'answer-changed.txt') {
        // A new size clears the canvas: the next frame is drawn whole, at the new size.
        await page.setViewport({ width: 1000, height: 720 });
        await page.waitForFunction(() => document.getElementById('screen').width === 1000, { timeout: 30000 });
        assert.deepEqual(await againstWhole(page), { ...none, box: [1000, 720, -1, -1] }, `${name}, resized`);
      }
      assert.deepEqual(run.errors, []);
      await run.context.close();
    }
  });

  test('a failing script ends with status 1 and names its line', async () => {
    const run = await runScript('../data/failing-script.txt');
    assert.equal(run.status, 1);
    assert.ok(run.lines.some((l) => /script line 4:/.test(l) && /no-such-picture/.test(l)), run.lines.slice(-5).join('\n'));
    await run.context.close();
  });

  test('two fingers pinch the flow chart larger in the viewer', { skip: !chromium && 'touch input through Chromium\'s DevTools protocol' }, async () => {
    const run = await runScript('open-flow-chart.txt', { trace: 'touch' }, { viewport: { touch: true } });
    assert.equal(run.status, 0);
    const { page } = run;
    const before = await page.screenshot({ encoding: 'base64' });
    const cdp = await page.createCDPSession();
    const points = (d) => [{ x: 640 - d, y: 360, id: 1 }, { x: 640 + d, y: 360, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(40) });
    for (let d = 50; d <= 240; d += 10) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(d) });
      await new Promise((r) => setTimeout(r, 16));
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await new Promise((r) => setTimeout(r, 700));
    const afterPinch = await page.screenshot({ encoding: 'base64' });
    // Two fingers at once reached the app ...
    const began = run.lines.filter((l) => /touch began id=\d+/.test(l) && !/flow_chart/.test(l)).map((l) => /id=(\d+)/.exec(l)[1]);
    assert.equal(new Set(began).size, 2, run.lines.filter((l) => /touch/.test(l)).slice(0, 6).join('\n'));
    // ... and the chart shows larger: its lines and letters are fewer and wider apart.
    const [edgesBefore, edgesAfter] = await Promise.all([edges(page, before), edges(page, afterPinch)]);
    assert.ok(edgesAfter < 0.6 * edgesBefore, `edges before ${edgesBefore}, after the pinch ${edgesAfter}`);
    await run.context.close();
  });

  test('a video shows in the overlay frame over the web view, and follows it when the window changes', async () => {
    const run = await runScript('open-video.txt');
    assert.equal(run.status, 0, run.lines.slice(-6).join('\n'));
    const { page } = run;
    const box = () => page.evaluate(() => {
      const r = document.querySelector('.webview')?.getBoundingClientRect();
      return r ? [r.left, r.top, r.width, r.height].map(Math.round) : null;
    });
    // 80% of the content's width and all its height, centred: the content fills 1280x720.
    assert.deepEqual(await box(), [128, 0, 1024, 720]);
    // Narrower, the content (fixed at start) fits the width: 960x540, 90 pixels from the top.
    await page.setViewport({ width: 960, height: 720 });
    await page.waitForFunction(() => document.querySelector('.webview')?.getBoundingClientRect().width < 1000, { timeout: 10000 });
    assert.deepEqual(await box(), [96, 90, 768, 540]);
    await run.context.close();
  });

  test('a file the trainer saves is there after a reload, and only after its flush', async () => {
    const context = await running.browser.createBrowserContext();
    const { page, waitForLine } = await openPage(context, address({ locale: 'en', trace: 'scene' }));
    await waitForLine('Did Enter MainScene Scene', 15000);
    await page.evaluate(async () => {
      const FS = Module.FS;
      const dir = '/data/Documents';
      FS.writeFile(`${dir}/survives.txt`, 'kept');
      cprHost.persist();
      await cprPage.flushed();
    });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 15000 });
    const kept = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/data/Documents/survives.txt')));
    assert.equal(kept, 'kept');
    await context.close();
  });

  // Chromium's drawing only: the check's bounds were set on the difference between its
  // rasteriser and the desktop's.
  describe('texts in the three languages, against the headless screenshots', { concurrency: 3, skip: !chromium && 'held against Chromium\'s rendering only' }, () => {
    const screens = ['menu', 'meter-start', 'guide-first'];
    const locales = ['en', 'zh-Hant-HK', 'zh-Hans-CN'];
    let work;
    before(() => {
      work = mkdtempSync(join(tmpdir(), 'cpr-shots-'));
    });
    after(() => rmSync(work, { recursive: true, force: true }));

    for (const locale of locales) {
      test(`${locale}: every text of ${screens.join(', ')} is drawn as headless draws it`, async () => {
        assert.ok(existsSync(trainer), `the native trainer is missing: ${trainer} (scripts/build build)`);
        for (const screen of screens) {
          const script = readFileSync(join(root, 'tests/web/scripts/shots', `${screen}.txt`), 'utf8');
          const native = join(work, `${locale}-${screen}.png`);
          const scriptFile = join(work, `${locale}-${screen}.txt`);
          writeFileSync(scriptFile, `${script}\ntree\nshot ${native}\n`);
          const { stdout: out } = await promisify(execFile)(trainer, ['--headless', '--script', scriptFile, '--locale', locale, '--window', '1280x720'], { encoding: 'utf8' });
          const boxes = textBoxes(out);
          assert.ok(boxes.length > 0, `${screen}: no texts in the headless tree`);
          const run = await runScript(`shots/${screen}.txt`, { locale });
          assert.equal(run.status, 0);
          const shown = await run.page.screenshot({ encoding: 'base64' });
          const verdicts = await compareTexts(run.page, readFileSync(native).toString('base64'), shown, boxes);
          const bad = verdicts.filter((v) => !v.ok);
          assert.deepEqual(bad, [], `${locale} ${screen}: texts drawn otherwise than headless`);
          await run.context.close();
        }
      });
    }
  });
});

// The visible texts of a tree print: their text and their box in content units.
function textBoxes(treeOutput) {
  const out = [];
  const re = /text "((?:[^"\\]|\\.)*)" x=([\d.-]+) y=([\d.-]+) w=([\d.]+) h=([\d.]+) alpha=[\d.]+ visible/g;
  for (const m of treeOutput.matchAll(re)) {
    const [x, y, w, h] = m.slice(2, 6).map(Number);
    if (w > 0 && h > 0) out.push({ text: m[1], x, y, w, h });
  }
  return out;
}

// The pixels of a screenshot where the brightness jumps from one pixel to the next: a picture
// shown larger has fewer of them.
async function edges(page, shot) {
  return page.evaluate(async (shot) => {
    const img = new Image();
    img.src = `data:image/png;base64,${shot}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const d = x.getImageData(0, 0, c.width, c.height).data;
    let count = 0;
    for (let i = 4; i < d.length; i += 4) {
      if (Math.abs(d[i] + d[i + 1] + d[i + 2] - d[i - 4] - d[i - 3] - d[i - 2]) > 150) ++count;
    }
    return count;
  }, shot);
}

// Each text's box in both screenshots (1280x720: 1.8 pixels a unit). The two renderers differ
// in small ways (hinting, sub-pixel advances, a few per cent of line spacing, the browser's
// synthetic bold for Chinese, now and then a line broken a word apart), so the check is of
// what a reader sees: the text's ink (the near white of its letters) is there, in about the
// same amount, over about the same width and height. A text without its font draws no ink or
// ink of another extent; that each character has a glyph at all is host.test.mjs's check.
async function compareTexts(page, nativeShot, browserShot, boxes) {
  return page.evaluate(async (nativeShot, browserShot, boxes) => {
    const SCALE = 720 / 400;
    const load = async (s) => {
      const img = new Image();
      img.src = `data:image/png;base64,${s}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      return { w: c.width, h: c.height, data: x.getImageData(0, 0, c.width, c.height).data };
    };
    const [a, b] = [await load(nativeShot), await load(browserShot)];
    const profile = (shot, x0, y0, x1, y1) => {
      const cols = new Float64Array(x1 - x0);
      const rows = new Float64Array(y1 - y0);
      let ink = 0;
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          const i = (y * shot.w + x) * 4;
          const v = Math.max(0, Math.min(1, (Math.min(shot.data[i], shot.data[i + 1], shot.data[i + 2]) - 190) / 50));
          cols[x - x0] += v;
          rows[y - y0] += v;
          ink += v;
        }
      }
      return { cols, rows, ink };
    };
    const smooth = (p, r) => p.map((_, i) => {
      let s = 0;
      for (let k = Math.max(0, i - r); k <= Math.min(p.length - 1, i + r); ++k) s += p[k];
      return s;
    });
    const correlation = (p, q) => {
      const n = p.length;
      let mp = 0, mq = 0;
      for (let i = 0; i < n; ++i) { mp += p[i]; mq += q[i]; }
      mp /= n; mq /= n;
      let s = 0, sp = 0, sq = 0;
      for (let i = 0; i < n; ++i) { s += (p[i] - mp) * (q[i] - mq); sp += (p[i] - mp) ** 2; sq += (q[i] - mq) ** 2; }
      return sp === 0 || sq === 0 ? (sp === sq ? 1 : 0) : s / Math.sqrt(sp * sq);
    };
    // Lines: runs of rows with ink, gaps of a few rows closing them.
    const lines = (rows) => {
      const least = Math.max(1, 0.08 * Math.max(...rows));
      let count = 0, gap = Infinity;
      for (const v of rows) {
        if (v > least) { if (gap > 3) ++count; gap = 0; } else ++gap;
      }
      return count;
    };
    const span = (cols) => {
      let first = -1, last = -1;
      cols.forEach((v, i) => { if (v > 0.5) { if (first < 0) first = i; last = i; } });
      return [first, last];
    };
    const extent = (cols) => {
      const [first, last] = span(cols);
      return first < 0 ? 0 : last - first + 1;
    };
    // The browser's column profile stretched onto the native one's ink span, so that a line a
    // few per cent wider still lines up letter by letter.
    const alignedColumns = (p, q) => {
      const [pf, pl] = span(p);
      const [qf, ql] = span(q);
      if (pf < 0 || qf < 0) return [p, q];
      const n = pl - pf + 1;
      const out = new Float64Array(n);
      for (let i = 0; i < n; ++i) {
        const at = qf + (n === 1 ? 0 : (i * (ql - qf)) / (n - 1));
        const k = Math.floor(at);
        const f = at - k;
        out[i] = q[k] * (1 - f) + (q[Math.min(k + 1, ql)] ?? 0) * f;
      }
      return [p.slice(pf, pl + 1), out];
    };
    return boxes.map((box) => {
      const x0 = Math.max(0, Math.floor((box.x - box.w / 2) * SCALE) - 2);
      const y0 = Math.max(0, Math.floor((box.y - box.h / 2) * SCALE) - 2);
      const x1 = Math.min(a.w, Math.ceil((box.x + box.w / 2) * SCALE) + 2);
      const y1 = Math.min(a.h, Math.ceil((box.y + box.h / 2) * SCALE) + 2);
      if (x1 - x0 < 8 || y1 - y0 < 8) return { text: box.text, ok: true, offScreen: true };
      const p = profile(a, x0, y0, x1, y1);
      const q = profile(b, x0, y0, x1, y1);
      const ratio = p.ink === 0 ? (q.ink === 0 ? 1 : Infinity) : q.ink / p.ink;
      const width = extent(p.cols) === 0 ? 1 : extent(q.cols) / extent(p.cols);
      const [ph, qh] = [extent(p.rows), extent(q.rows)];
      const height = ph === 0 ? 1 : qh / ph;
      const [pc, qc] = alignedColumns(p.cols, q.cols);
      const cols = correlation(smooth(pc, 4), smooth(qc, 4));
      const nativeLines = lines(p.rows), browserLines = lines(q.rows);
      const ok = ratio > 0.5 && ratio < 2.5 && width > 0.85 && width < 1.15 && Math.abs(qh - ph) <= Math.max(3, 0.15 * ph);
      return { text: box.text, ok, ratio: +ratio.toFixed(2), width: +width.toFixed(2), height: +height.toFixed(2), lines: [nativeLines, browserLines], cols: +cols.toFixed(2) };
    });
  }, nativeShot, browserShot, boxes);
}
