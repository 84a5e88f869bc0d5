// The phone's screen as the trainee sees it: the measuring page's live figures read from the
// manikin on an 844x390 phone at 3 device pixels a CSS pixel, measured in CSS pixels as the
// canvas draws them, in the three languages; and a phone with a notch and a home indicator,
// whose safe area keeps every control and text out of their bands.
// CPR_WEB_SHOTS=DIR keeps a screenshot of each page looked at.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

const LANGUAGES = { en: 'en', 'zh-Hant': 'zh-Hant-HK', 'zh-Hans': 'zh-Hans-CN' };
const tables = Object.fromEntries(
  Object.keys(LANGUAGES).map((l) => [l, JSON.parse(readFileSync(join(root, 'assets/Localization', `${l}.json`), 'utf8')).list]),
);
const PHONE = { width: 844, height: 390, scale: 3, touch: true };
const shots = process.env.CPR_WEB_SHOTS;

// Scripts run only from the site's own origin: each is served beside the page.
const scripts = new Map();
function scriptAddress(text) {
  const name = `screens-${scripts.size}.txt`;
  scripts.set(name, text);
  return `run-scripts/${name}`;
}
const RUN_SCRIPTS = {
  '/run-scripts/': (req, res) => {
    const text = scripts.get(req.url.slice(1));
    if (text === undefined) res.writeHead(404).end();
    else res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }).end(text);
  },
};

// In the page, before its own scripts: a phone lying still (gravity alone) from the moment the
// page listens to its motion, and every text the canvas draws with its size and place in CSS
// pixels of the page (the canvas's transform, its pixel ratio and its offset undone).
function watchTheScreen() {
  const add = window.addEventListener.bind(window);
  let timer = null;
  window.addEventListener = (type, listener, options) => {
    if (type === 'devicemotion' && !timer) {
      timer = setInterval(() => {
        window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
          accelerationIncludingGravity: { x: 0, y: 0, z: 9.80665 },
          acceleration: { x: 0, y: 0, z: 0 },
          rotationRate: { alpha: 0, beta: 0, gamma: 0 },
          interval: 16,
        }));
      }, 16);
    }
    return add(type, listener, options);
  };
  globalThis.drawnTexts = new Map();
  const hook = () => {
    if (!globalThis.cprHost) return setTimeout(hook, 0);
    let m = [1, 0, 0, 1, 0, 0];
    const setTransform = cprHost.setTransform;
    cprHost.setTransform = (...t) => {
      m = t;
      return setTransform(...t);
    };
    const fillText = cprHost.fillText;
    cprHost.fillText = (value, family, bold, size, x, y, ...rest) => {
      // The canvas's own pixels a CSS pixel (the page may hold its backing store below the
      // device's ratio).
      const canvas = document.getElementById('screen');
      const rect = canvas.getBoundingClientRect();
      const ratio = canvas.width / rect.width || window.devicePixelRatio || 1;
      const [a, b, c, d, e, f] = m;
      const scale = Math.sqrt(Math.abs(a * d - b * c));
      globalThis.drawnTexts.set(String(value), {
        size,
        px: (size * scale) / ratio,
        x: rect.left + (a * x + c * y + e) / ratio,
        y: rect.top + (b * x + d * y + f) / ratio,
        frame: cprPage.frames(),
      });
      return fillText(value, family, bold, size, x, y, ...rest);
    };
  };
  hook();
}

let site;
let chromium;

// The site and a Chromium for the tests of one block, started before them and closed after.
function servedToChromium() {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir, RUN_SCRIPTS);
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
  });
}

async function phonePage(viewport, beforeLoad) {
  const context = await chromium.browser.createBrowserContext();
  const opened = await openPage(context, null, viewport);
  await opened.page.evaluateOnNewDocument(watchTheScreen);
  if (beforeLoad) await opened.page.evaluateOnNewDocument(beforeLoad);
  return { ...opened, context };
}

// The texts drawn in the latest frames, by their words.
async function drawnNow(page) {
  return page.evaluate(() => {
    const latest = Math.max(0, ...[...globalThis.drawnTexts.values()].map((t) => t.frame));
    return Object.fromEntries([...globalThis.drawnTexts].filter(([, t]) => t.frame >= latest - 30));
  });
}

async function shoot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

describe('the measuring page read from the manikin', { skip }, () => {
  servedToChromium();

  for (const [language, locale] of Object.entries(LANGUAGES)) {
    test(`on an 844x390 phone in ${language}: figures of 40 CSS px, every word of 20`, async () => {
      const t = tables[language];
      const script = ['wait 2500', 'tap "Images/Common/cpr_measurement.png"', 'wait 1000', `tap "${t.cpr_start_btn}"`].join('\n');
      const run = await phonePage(PHONE);
      try {
        const q = new URLSearchParams({ offline: 'no', trace: 'scene', locale, script: scriptAddress(script) });
        await run.page.goto(`${site.url}?${q}`, { waitUntil: 'load' });
        // The measuring page is up once its labels are drawn, whole or wrapped into lines.
        await run.page.waitForFunction(
          (labels) =>
            labels.every((l) => {
              const keys = [...globalThis.drawnTexts.keys()].filter((k) => k.length > 1 && l.includes(k));
              // A unit that the label also names is not one of its lines.
              const lines = keys.filter((k) => !keys.some((other) => other !== k && other.includes(k)));
              return lines.sort((a, b) => l.indexOf(a) - l.indexOf(b)).join(' ') === l || globalThis.drawnTexts.has(l);
            }),
          { timeout: 30000 },
          [t.cpr_coach_rate, t.cpr_coach_depth],
        );
        await run.page.waitForFunction(() => globalThis.drawnTexts.has('\u2014'), { timeout: 10000 });
        const drawn = await drawnNow(run.page);
        await shoot(run.page, `measuring-${language}-844x390@3`);
        const sizes = Object.fromEntries(Object.entries(drawn).map(([k, v]) => [k, Math.round(v.px * 10) / 10]));
        // No compressions yet: the figures' places show their dashes, in the figures' size.
        assert.ok(drawn['\u2014'].px >= 40, `the figures at ${drawn['\u2014'].px} CSS px: ${JSON.stringify(sizes)}`);
        // The labels, whole or in their lines, and the units.
        const labelLines = [t.cpr_coach_rate, t.cpr_coach_depth].flatMap((l) => {
          if (drawn[l]) return [l];
          const keys = Object.keys(drawn).filter((k) => k.length > 1 && l.includes(k));
          return keys.filter((k) => !keys.some((other) => other !== k && other.includes(k)));
        });
        for (const words of [...labelLines, t.cpr_coach_rate_unit, t.cpr_coach_depth_unit]) {
          assert.ok(drawn[words], `"${words}" is not drawn: ${JSON.stringify(sizes)}`);
          assert.ok(drawn[words].px >= 20, `"${words}" at ${drawn[words].px} CSS px`);
        }
        // Nothing on the page a phone's reader strains at.
        for (const [words, d] of Object.entries(drawn)) assert.ok(d.px >= 11, `"${words}" at ${d.px} CSS px`);
        assert.deepEqual(run.errors, []);
      } finally {
        await run.context.close().catch(() => {});
      }
    });
  }
});

// An iPhone held landscape: the notch's band on the left, a band as wide on the right, and the
// home indicator's strip at the bottom, as the page is given them in place of the device's.
const INSETS = { top: 0, right: 47, bottom: 21, left: 47 };
function setInsets(insets) {
  const apply = () => {
    for (const [side, px] of Object.entries(insets)) document.documentElement.style.setProperty(`--inset-${side}`, `${px}px`);
  };
  if (document.documentElement) apply();
  else document.addEventListener('readystatechange', apply, { once: true });
}

describe('a phone with a notch and a home indicator', { skip }, () => {
  servedToChromium();

  test('no control and no text within the insets, and taps still land where they are drawn', async () => {
    const t = tables.en;
    const run = await phonePage(PHONE, `(${setInsets.toString()})(${JSON.stringify(INSETS)})`);
    try {
      const q = new URLSearchParams({ offline: 'no', trace: 'scene', locale: 'en' });
      await run.page.goto(`${site.url}?${q}`, { waitUntil: 'load' });
      await run.waitForLine(/Did Enter MainScene Scene$/, 30000);
      await run.page.waitForFunction((l) => globalThis.drawnTexts.has(l), { timeout: 20000 }, t.cpr_guide.split('\n')[0]);
      const safe = { left: INSETS.left, top: INSETS.top, right: PHONE.width - INSETS.right, bottom: PHONE.height - INSETS.bottom };
      const canvas = await run.page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      });
      // The app's whole screen is the safe area: what it draws is clipped to it.
      assert.deepEqual(canvas, safe);
      const drawn = await drawnNow(run.page);
      await shoot(run.page, 'menu-en-844x390@3-insets');
      for (const [words, d] of Object.entries(drawn)) {
        assert.ok(d.x >= safe.left && d.x <= safe.right && d.y >= safe.top && d.y <= safe.bottom,
          `"${words}" drawn at (${d.x}, ${d.y}), outside ${JSON.stringify(safe)}`);
      }
      // A real tap on the guide's button, just above the first of its label's lines (the last
      // of them is the guide's own word), opens the guide.
      const lines = t.cpr_guide.split('\n');
      const label = drawn[lines.at(-1)];
      await run.page.touchscreen.tap(label.x + 5, label.y - (lines.length - 1) * 1.17 * label.px - 20);
      await run.waitForLine(/Did Enter CPRGuide Scene$/, 15000);
      assert.deepEqual(run.errors, []);
    } finally {
      await run.context.close().catch(() => {});
    }
  });
});

describe('texts drawn at the size their layout chose', { skip }, () => {
  servedToChromium();

  // On a 4:3 tablet the options of question 6 are too long for their boxes at 16 units: the
  // layout sets them smaller, all four alike, and the canvas must draw them so, or they run out
  // of their boxes.
  test('the options of question 6 on a 1024x768 tablet, shrunk to fit, are drawn shrunk', async () => {
    const en = tables.en;
    const perfect = readFileSync(join(root, 'tests/web/scripts/quest-perfect.txt'), 'utf8').split('\n');
    const script = [...perfect.slice(0, perfect.indexOf('# question 6')), 'wait 1500'].join('\n');
    const options = [1, 2, 3, 4].map((n) => en[`question_Q6_A${n}`]);
    const run = await phonePage({ width: 1024, height: 768, scale: 1 });
    try {
      const q = new URLSearchParams({ offline: 'no', locale: 'en', script: scriptAddress(script) });
      await run.page.goto(`${site.url}?${q}`, { waitUntil: 'load' });
      await run.page.waitForFunction((o) => o.every((t) => [...globalThis.drawnTexts.keys()].some((k) => k.length > 3 && t.includes(k))), { timeout: 30000 }, options);
      const drawn = Object.entries(await drawnNow(run.page)).filter(([k]) => k.length > 3 && options.some((o) => o.includes(k)));
      const sizes = [...new Set(drawn.map(([, t]) => t.size))];
      assert.equal(sizes.length, 1, `one size for the options: ${JSON.stringify(drawn.map(([k, t]) => [k, t.size]))}`);
      assert.ok(sizes[0] < 16, `drawn at ${sizes[0]} units, the size before the layout shrank them`);
    } finally {
      await run.context.close();
    }
  });
});
