// What a link can make the trainer do: a `?script=` runs only from the site itself and only in
// a build whose settings allow scripted runs; a script from another origin, a `data:` script
// and any script on a production build are refused with a clear console line, and the trainer
// starts as usual. A stored crash log of megabytes (as an older version could leave it) does
// not stop the start: it is cut to its bounds and uploaded.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createCipheriv, createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';
import { shippedSettings, siteWithSettings } from './sites.mjs';
import { makeReportHandler } from '../../tools/report-server/server.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const ENDED = /script ended with status (\d+)/;
// The scene trace, which every build writes (the debug log, with its "Did Enter" lines, is off
// in production).
const MENU = /Did Enter MainScene Scene|scene did(Show|Enter) Scene\.MainScene/i;
const LOG_FILE = '/data/Temporary/system/errorLog.dat';
const SCRIPT = 'wait 2500\nexpect "Images/Common/cpr_guide.png"\n';

// The store's file format: Base64 of a random IV and the AES-256-CBC ciphertext, keyed by the
// SHA-256 of the key text.
function enciphered(text, keyText = shippedSettings().SAVE_DATA_DEFAULT_KEY) {
  const key = createHash('sha256').update(keyText).digest();
  const iv = randomBytes(16);
  const c = createCipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([iv, c.update(text, 'utf8'), c.final()]).toString('base64');
}

describe('links', { skip }, () => {
  let chromium;
  let site;
  let elsewhere;
  let asked = 0;
  before(async () => {
    chromium = await launch();
    site = await serve(siteDir);
    // Another origin that would serve a script to anyone.
    elsewhere = createServer((req, res) => {
      asked += 1;
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' }).end(SCRIPT);
    });
    await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
    elsewhere?.closeAllConnections();
    await new Promise((resolve) => (elsewhere ? elsewhere.close(resolve) : resolve()));
  });

  async function open(url) {
    const context = await chromium.browser.createBrowserContext();
    const opened = await openPage(context, url, { width: 640, height: 360 });
    return { ...opened, close: () => context.close().catch(() => {}) };
  }

  test('a script from another origin or a data: address is refused, and the trainer starts', async () => {
    const other = `http://127.0.0.1:${elsewhere.address().port}/script.txt`;
    for (const address of [other, `data:text/plain,${encodeURIComponent(SCRIPT)}`, '//127.0.0.1:1/x.txt']) {
      const run = await open(`${site.url}?${new URLSearchParams({ locale: 'en', offline: 'no', trace: 'scene', script: address })}`);
      try {
        const refused = await run.waitForLine(/\[page\] the script .* is refused: a script is a relative path on this site/, 20000);
        assert.ok(refused.includes(address.slice(0, 40)), refused);
        assert.equal(Number(ENDED.exec(await run.waitForLine(ENDED, 20000))[1]), 1);
        await run.waitForLine(MENU, 20000);
        assert.deepEqual(run.errors, []);
      } finally {
        await run.close();
      }
    }
    assert.equal(asked, 0, 'nothing was fetched from the other origin');
  });

  test('a script of the site runs; on a production build it is refused', async () => {
    const own = await open(`${site.url}?${new URLSearchParams({ locale: 'en', offline: 'no', trace: 'scene', script: 'tests/scripts/open-flow-chart.txt' })}`);
    try {
      assert.equal(Number(ENDED.exec(await own.waitForLine(ENDED, 30000))[1]), 0, own.lines.slice(-5).join('\n'));
    } finally {
      await own.close();
    }
    const production = siteWithSettings({ SERVER_ENVIRONMENT: 'prd' });
    const served = await serve(production);
    const run = await open(`${served.url}?${new URLSearchParams({ locale: 'en', offline: 'no', trace: 'scene', script: 'tests/scripts/activities.txt' })}`);
    try {
      await run.waitForLine("script: refused: this build's settings do not allow scripted runs", 20000);
      assert.equal(Number(ENDED.exec(await run.waitForLine(ENDED, 20000))[1]), 1);
      await run.waitForLine(MENU, 20000);
    } finally {
      await run.close();
      await served.close();
      rmSync(production, { recursive: true, force: true });
    }
  });

  test('a stored crash log of 6 MB starts, is cut to its bounds and uploads', { timeout: 120000 }, async () => {
    const store = mkdtempSync(join(tmpdir(), 'cpr-link-reports-'));
    const reports = createServer(makeReportHandler({ dir: store, log: () => {} }));
    await new Promise((resolve) => reports.listen(0, '127.0.0.1', resolve));
    const host = `http://127.0.0.1:${reports.address().port}`;
    const copy = siteWithSettings({ REPORT_ERROR_LOG: true, ERROR_REPORT_HOST: host, GLOBAL_DEBUG_STATUS: true });
    const served = await serve(copy);
    const url = `${served.url}?${new URLSearchParams({ locale: 'en', offline: 'no' })}`;
    const storedRecords = () => readdirSync(store).filter((n) => n.endsWith('.jsonl'))
      .flatMap((n) => readFileSync(join(store, n), 'utf8').split('\n').filter(Boolean));
    const run = await open(url);
    try {
      await run.waitForLine(MENU, 20000);
      // As an older version could leave it: 120 records, some with megabyte messages.
      const record = (i) => ({ appName: 'CPR Trainer', reportId: `web-old${i}`, logLevel: 'error', logTime: 1700000000 + i,
        message: i % 30 === 0 ? 'm'.repeat(1500 * 1024) : `old record ${i}`, stackTrace: 'at old' });
      const log = JSON.stringify(Array.from({ length: 120 }, (_, i) => record(i)));
      const file = enciphered(log);
      assert.ok(file.length > 6 * 1000 * 1000, `${file.length} bytes`);
      await run.page.evaluate(async (path, body) => {
        Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        Module.FS.writeFile(path, body);
        cprHost.persist();
        await cprPage.flushed();
      }, LOG_FILE, file);

      const from = storedRecords().length;
      const started = Date.now();
      await run.page.reload({ waitUntil: 'load' });
      await run.waitForLine(/WARNING: the error log was over its bounds .* dropped its \d+ oldest record/, 30000);
      const deadline = Date.now() + 30000;
      while (storedRecords().length === from && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      const uploaded = storedRecords().slice(from).map((l) => JSON.parse(l).record);
      assert.ok(uploaded.length > 0 && uploaded.length <= 50, `${uploaded.length} records uploaded`);
      assert.equal(uploaded.at(-1).message, 'old record 119', 'the newest record is kept');
      assert.ok(JSON.stringify(uploaded).length <= 256 * 1024);
      await run.page.waitForFunction((p) => !Module.FS.analyzePath(p).exists, { timeout: 20000 }, LOG_FILE);
      assert.ok(Date.now() - started < 60000);
      assert.deepEqual(run.errors, []);
    } finally {
      await run.close();
      await served.close();
      reports.closeAllConnections();
      await new Promise((resolve) => reports.close(resolve));
      rmSync(copy, { recursive: true, force: true });
      rmSync(store, { recursive: true, force: true });
    }
  });
});
