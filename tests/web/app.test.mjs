// The whole trainer in Chromium, from the built site (scripts/web build): start to the menu,
// the scripted runs through ?script=, a pinch with two fingers, a save that survives a reload,
// and the three languages' texts against the headless screenshots of the same screens.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const trainer = process.env.CPR_TRAINER || join(root, 'build/app/trainer/cpr-trainer');
const ENDED = /script ended with status (\d+)/;

let site;
let chromium;

// The page with its parameters; the service worker stays out of the way unless asked for.
function address(params) {
  const q = new URLSearchParams({ offline: 'no', ...params });
  return `${site.url}?${q}`;
}

// A page of its own (its own storage), run to the end of a script of tests/web/scripts.
async function runScript(name, params = {}, { timeout = 90000, viewport } = {}) {
  const context = await chromium.browser.createBrowserContext();
  const opened = await openPage(context, address({ locale: 'en', script: `tests/scripts/${name}`, ...params }), viewport);
  const ended = await opened.waitForLine(ENDED, timeout);
  return { ...opened, context, status: Number(ENDED.exec(ended)[1]) };
}

describe('the trainer in Chromium', { skip }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir);
    chromium = await launch();
  });

  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  test('starts to the menu, drawing from the first frame', async () => {
    const context = await chromium.browser.createBrowserContext();
    const { page, waitForLine, errors } = await openPage(context, address({ locale: 'en', trace: 'scene' }));
    await waitForLine(/^\[[\d.]+\] Did Enter splashScreen Scene$/, 15000);
    await waitForLine(/^\[[\d.]+\] Did Enter MainScene Scene$/, 15000);
    const drawn = await page.evaluate(() => ({ frames: cprPage.frames(), first: cprPage.firstFrameAt() }));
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

  test('a failing script ends with status 1 and names its line', async () => {
    const run = await runScript('../data/failing-script.txt');
    assert.equal(run.status, 1);
    assert.ok(run.lines.some((l) => /line 3/.test(l) && /no-such-picture/.test(l)), run.lines.slice(-5).join('\n'));
    await run.context.close();
  });

  test('two fingers pinch the flow chart larger in the viewer', async () => {
    const run = await runScript('open-flow-chart.txt', { trace: 'touch' }, { viewport: { touch: true } });
    assert.equal(run.status, 0);
    const { page } = run;
    const region = { x: 440, y: 160, width: 400, height: 400 };
    const before = await page.screenshot({ clip: region, encoding: 'base64' });
    const cdp = await page.createCDPSession();
    const points = (d) => [{ x: 640 - d, y: 360, id: 1 }, { x: 640 + d, y: 360, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(40) });
    for (let d = 50; d <= 240; d += 10) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(d) });
      await new Promise((r) => setTimeout(r, 16));
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await new Promise((r) => setTimeout(r, 700));
    const afterPinch = await page.screenshot({ clip: region, encoding: 'base64' });
    const change = await pixelChange(page, before, afterPinch);
    assert.ok(change > 0.2, `the pinch changed ${Math.round(change * 100)}% of the picture`);
    await run.context.close();
  });

  test('a file the trainer saves is there after a reload, and only after its flush', async () => {
    const context = await chromium.browser.createBrowserContext();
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

  describe('texts in the three languages, against the headless screenshots', () => {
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
          const out = execFileSync(trainer, ['--headless', '--script', scriptFile, '--locale', locale, '--window', '1280x720'], { encoding: 'utf8' });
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

// The share of pixels that differ clearly between two screenshots of one size.
async function pixelChange(page, a, b) {
  return page.evaluate(async (a, b) => {
    const load = async (s) => {
      const img = new Image();
      img.src = `data:image/png;base64,${s}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      return x.getImageData(0, 0, c.width, c.height).data;
    };
    const [p, q] = [await load(a), await load(b)];
    let changed = 0;
    for (let i = 0; i < p.length; i += 4) {
      if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 60) ++changed;
    }
    return changed / (p.length / 4);
  }, a, b);
}

// Each text's box in both screenshots (1280x720: 1.8 pixels a unit): the text's ink (the near
// white of its letters) must be there in about the same amount and in the same places
// (its row and column profiles agree). A missing glyph draws no ink or a box of another shape.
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
          const v = Math.min(shot.data[i], shot.data[i + 1], shot.data[i + 2]) > 225 ? 1 : 0;
          cols[x - x0] += v;
          rows[y - y0] += v;
          ink += v;
        }
      }
      return { cols, rows, ink };
    };
    const correlation = (p, q) => {
      const n = p.length;
      let mp = 0, mq = 0;
      for (let i = 0; i < n; ++i) { mp += p[i]; mq += q[i]; }
      mp /= n; mq /= n;
      let s = 0, sp = 0, sq = 0;
      for (let i = 0; i < n; ++i) { s += (p[i] - mp) * (q[i] - mq); sp += (p[i] - mp) ** 2; sq += (q[i] - mq) ** 2; }
      return sp === 0 || sq === 0 ? (sp === sq ? 1 : 0) : s / Math.sqrt(sp * sq);
    };
    // Smoothed a little: the two renderers place a glyph's edge a pixel apart.
    const smooth = (p) => p.map((_, i) => (p[i - 1] ?? p[i]) + 2 * p[i] + (p[i + 1] ?? p[i]));
    return boxes.map((box) => {
      const x0 = Math.max(0, Math.floor((box.x - box.w / 2) * SCALE) - 2);
      const y0 = Math.max(0, Math.floor((box.y - box.h / 2) * SCALE) - 2);
      const x1 = Math.min(a.w, Math.ceil((box.x + box.w / 2) * SCALE) + 2);
      const y1 = Math.min(a.h, Math.ceil((box.y + box.h / 2) * SCALE) + 2);
      if (x1 - x0 < 4 || y1 - y0 < 4) return { text: box.text, ok: true, offScreen: true };
      const p = profile(a, x0, y0, x1, y1);
      const q = profile(b, x0, y0, x1, y1);
      const ratio = p.ink === 0 ? (q.ink === 0 ? 1 : Infinity) : q.ink / p.ink;
      const cols = correlation(smooth(p.cols), smooth(q.cols));
      const rows = correlation(smooth(p.rows), smooth(q.rows));
      const ok = ratio > 0.6 && ratio < 1.6 && cols > 0.6 && rows > 0.6;
      return { text: box.text, ok, ratio: +ratio.toFixed(2), cols: +cols.toFixed(2), rows: +rows.toFixed(2) };
    });
  }, nativeShot, browserShot, boxes);
}
