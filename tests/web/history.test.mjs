// The trainee's history in the browser: a quest marked in the page is kept in IndexedDB
// (enciphered like every save), is there after a reload and after a start with the server
// gone, and the history screen's export downloads a CSV whose row is the one the screen shows.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createDecipheriv, createHash } from 'node:crypto';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';
import { shippedSettings } from './sites.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const ENDED = /script ended with status (\d+)/;
const HISTORY = '/data/Documents/history.dat';

async function until(condition, what, timeout = 20000) {
  const deadline = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`not within ${timeout} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The store's file format: Base64 of a random IV and the AES-256-CBC ciphertext, keyed by the
// SHA-256 of the key text.
function deciphered(text) {
  const bytes = Buffer.from(text.trim(), 'base64');
  const key = createHash('sha256').update(shippedSettings().SAVE_DATA_DEFAULT_KEY).digest();
  const d = createDecipheriv('aes-256-cbc', key, bytes.subarray(0, 16));
  return JSON.parse(Buffer.concat([d.update(bytes.subarray(16)), d.final()]).toString('utf8'));
}

const storedHistory = (page) =>
  page.evaluate(
    (path) => (Module.FS.analyzePath(path).exists ? new TextDecoder().decode(Module.FS.readFile(path)) : null),
    HISTORY,
  );

describe('the history in the browser', { skip }, () => {
  let chromium;
  let copy;
  let downloads;
  before(async () => {
    // A site of its own, to be taken away for the offline start.
    copy = mkdtempSync(join(tmpdir(), 'cpr-site-'));
    cpSync(siteDir, copy, { recursive: true, filter: (f) => !f.includes(`${join(siteDir, '.build')}`) });
    downloads = mkdtempSync(join(tmpdir(), 'cpr-downloads-'));
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    rmSync(copy, { recursive: true, force: true });
    rmSync(downloads, { recursive: true, force: true });
  });

  test(
    'a marked quest is kept through a reload and an offline start, and exported as the screen shows it',
    { timeout: 180000 },
    async (t) => {
      const site = await serve(copy);
      t.after(() => site.close());
      const context = await chromium.browser.createBrowserContext({
        downloadBehavior: { policy: 'allow', downloadPath: downloads },
      });
      t.after(() => context.close());
      const at = (script) =>
        `${site.url}?${new URLSearchParams({ locale: 'en', trace: 'scene', script: `tests/scripts/${script}` })}`;

      // A perfect quest, then the history screen: its row, then the export (the script expects
      // "Score 26/26" and "PASS" on the screen).
      const run = await openPage(context, at('history-export.txt'));
      assert.equal(Number(ENDED.exec(await run.waitForLine(ENDED, 90000))[1]), 0, run.lines.slice(-6).join('\n'));
      await run.page.evaluate(() => cprPage.flushed());
      const first = await storedHistory(run.page);
      assert.ok(first && first[0] !== '{', 'the history is stored enciphered');
      const records = deciphered(first).records;
      assert.equal(records.length, 1);
      // No wrong answers: the store's JSON writes the empty list as an empty table.
      assert.deepEqual(
        [records[0].activity, records[0].score, records[0].passed, records[0].wrongQuestions],
        ['quiz', 26, true, {}],
      );
      const file = join(downloads, 'cpr-history.csv');
      await until(() => existsSync(file) && readFileSync(file, 'utf8').includes('\r\n'), 'the download');
      const rows = readFileSync(file, 'utf8').trimEnd().split('\r\n');
      assert.equal(rows.length, 2);
      assert.match(rows[0], /^time \(ISO 8601 local\),activity,/);
      // The row the screen showed, in the trainer's columns.
      assert.equal(rows[1], [records[0].time, 'quiz', ...Array(18).fill(''), '26', '26', '13', 'yes', ''].join(','));
      await run.page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });

      // A reload, then a start with the server gone: the record is there both times.
      await run.page.goto(`${site.url}?locale=en`, { waitUntil: 'load' });
      await run.page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
      assert.deepEqual(deciphered(await storedHistory(run.page)).records, records);
      await site.close();
      await run.page.reload({ waitUntil: 'load' });
      await run.page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
      assert.deepEqual(deciphered(await storedHistory(run.page)).records, records);
    },
  );
});
