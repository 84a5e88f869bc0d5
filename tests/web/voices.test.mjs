// The page speaks the trainee's language: opening the meter fetches its announcements and
// reminders in the voice of the app's language, and only those.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

const PROMPTS = [
  '30sec_pass',
  '1min_pass',
  '1_5min_pass',
  '2min_pass',
  '2_5min_pass',
  '3min_pass',
  '3_5min_pass',
  '4min_pass',
  '4_5min_pass',
  '5min_pass',
  'incorrect_freq',
  'incorrect_depth',
];
const PROMPT = /\/Sounds\/((?:\d+(?:_\d)?(?:sec|min)_pass|incorrect_freq|incorrect_depth)(?:_yue|_cmn)?)\.mp3$/;

// [the page's locale, the files' ending in that voice]
const CASES = [
  ['en-GB', ''],
  ['zh-HK', '_yue'],
  ['zh-TW', '_cmn'],
];

let site;
let chromium;

describe('the voice of the meter', { skip }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir);
    chromium = await launch();
  });

  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  for (const [locale, ending] of CASES) {
    test(`${locale} fetches the prompts ending in "${ending || '(English)'}"`, async (t) => {
      const context = await chromium.browser.createBrowserContext();
      t.after(() => context.close().catch(() => {}));
      const { page, waitForLine } = await openPage(context, null, { width: 640, height: 360 });
      const fetched = new Set();
      page.on('request', (r) => {
        const m = PROMPT.exec(new URL(r.url()).pathname);
        if (m) fetched.add(m[1]);
      });
      const script = 'tests/scripts/open-meter.txt';
      await page.goto(`${site.url}?${new URLSearchParams({ locale, offline: 'no', script })}`, { waitUntil: 'load' });
      await waitForLine('script ended with status 0', 30000);
      assert.deepEqual([...fetched].sort(), PROMPTS.map((p) => p + ending).sort());
    });
  }
});
