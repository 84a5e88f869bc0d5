// One language for the app's texts, the page's own words and the fonts, whatever the browser
// reports (its first language, or ?locale=): the app chooses, and the page follows it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

const LANGUAGES = ['en', 'zh-Hant', 'zh-Hans'];
const tables = Object.fromEntries(
  LANGUAGES.map((l) => [l, JSON.parse(readFileSync(join(root, 'assets/Localization', `${l}.json`), 'utf8')).list]),
);
// The first line of the main menu's guide button tells the three languages apart.
const menuLine = (language) => tables[language].cpr_guide.split('\n')[0];
// The Chinese fonts that lead the page's font stack in each language.
const FONT = { en: 'PingFang TC', 'zh-Hant': 'PingFang TC', 'zh-Hans': 'PingFang SC' };

// [the browser's languages, the page address's locale, the language expected]
const CASES = [
  [['zh'], '', 'zh-Hans'],
  [['zh-CN', 'zh'], '', 'zh-Hans'],
  [['zh-TW'], '', 'zh-Hant'],
  [['zh-HK', 'zh', 'en'], '', 'zh-Hant'],
  [['en-GB', 'en'], '', 'en'],
  // The address's tag is taken as it is, as the command line's --locale is.
  [['en-GB'], 'zh-CN', 'zh-Hant'],
  [['zh-HK'], 'zh-Hans-CN', 'zh-Hans'],
  [['zh-CN'], 'zh', 'zh-Hant'],
  [['zh-TW'], 'fr-FR', 'en'],
];

let site;
let chromium;

describe('one language for app, page words and fonts', { skip }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir);
    chromium = await launch();
  });

  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  test('a start that fails before the app chose gives every language its words, one a line', async () => {
    const context = await chromium.browser.createBrowserContext();
    const { page } = await openPage(context, null);
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('/cpr-trainer.js') ? r.abort() : r.continue()));
    await page.goto(`${site.url}?offline=no`, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 15000 });
    const shown = await page.evaluate(() => ({
      notice: document.getElementById('notice').textContent,
      turn: document.getElementById('turn-text').textContent,
      language: cprPage.language(),
    }));
    assert.deepEqual(shown, {
      notice: [...LANGUAGES.map((l) => tables[l].page_failed), 'cpr-trainer.js'].join('\n'),
      turn: '',
      language: null,
    });
    await context.close();
  });

  for (const [browserLanguages, locale, expected] of CASES) {
    const name = `the browser reports ${browserLanguages.join(',')}${locale ? `, ?locale=${locale}` : ''}: ${expected}`;
    test(name, async () => {
      const context = await chromium.browser.createBrowserContext();
      const { page, waitForLine, errors } = await openPage(context, null);
      await page.evaluateOnNewDocument((languages) => {
        Object.defineProperty(Navigator.prototype, 'languages', { get: () => Object.freeze([...languages]) });
        Object.defineProperty(Navigator.prototype, 'language', { get: () => languages[0] });
      }, browserLanguages);
      const q = new URLSearchParams({ offline: 'no', trace: 'scene', ...(locale ? { locale } : {}) });
      await page.goto(`${site.url}?${q}`, { waitUntil: 'load' });
      // Every line the app draws from here on (the menu is built after the splash).
      await page.evaluate(() => {
        const drawn = new Set();
        globalThis.drawnLines = drawn;
        const fillText = cprHost.fillText;
        cprHost.fillText = (text, ...rest) => {
          drawn.add(String(text));
          return fillText(text, ...rest);
        };
      });
      await waitForLine(/Did Enter MainScene Scene$/, 20000);
      const markers = LANGUAGES.map(menuLine);
      await page.waitForFunction(
        (markers) => markers.some((m) => globalThis.drawnLines.has(m)),
        { timeout: 20000 },
        markers,
      );
      const seen = await page.evaluate(
        (markers) => ({
          menu: markers.filter((m) => globalThis.drawnLines.has(m)),
          language: cprPage.language(),
          lang: document.documentElement.lang,
          turn: document.getElementById('turn-text').textContent,
          fonts: cprPage.fontStack(),
          early: cprPage.textsBeforeLanguage(),
        }),
        markers,
      );
      assert.deepEqual(seen.menu, [menuLine(expected)], `the app's menu: ${JSON.stringify(seen)}`);
      assert.equal(seen.language, expected);
      assert.equal(seen.lang, expected);
      assert.equal(seen.turn, tables[expected].page_turn);
      const chinese = seen.fonts.split(', ').filter((f) => /PingFang [TS]C/.test(f));
      assert.equal(chinese[0], `"${FONT[expected]}"`, seen.fonts);
      assert.equal(seen.early, 0, 'texts were measured before the app named its language');
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
