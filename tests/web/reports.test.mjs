// Crash reports in the browser against the project's report server, with reporting switched on
// in the site's settings: an unhandled error in the running trainer is stored and reported;
// with the network off the next start's upload fails and the record stays stored; once the
// network is back the retry a minute later uploads it, the server confirms, and the stored log
// goes, from IndexedDB too.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, skipUnless } from './harness.mjs';
import { siteWithSettings } from './sites.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const LOG_FILE = '/data/Temporary/system/errorLog.dat';
const RETRY_MS = 60000;
const UNHANDLED_ERROR_STATUS = 70;
const ANDROID_PHONE = 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';

// The project's report server (tools/report-server) on 127.0.0.1, another origin than the
// site's, as a real one is. Each request it answers is a line of its log; what it stores is
// in its folder.
async function reportServer() {
  const dir = mkdtempSync(join(tmpdir(), 'cpr-report-store-'));
  const child = spawn(process.execPath, [join(root, 'tools/report-server/server.mjs'), '--port', '0', '--dir', dir],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const received = [];
  const waiters = [];
  let buffered = '';
  const host = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`the report server exited with ${code}`)));
    child.stdout.on('data', (d) => {
      buffered += d;
      let at;
      while ((at = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, at);
        buffered = buffered.slice(at + 1);
        const taking = /Taking reports at (http:\/\/[\d.]+:\d+)\//.exec(line);
        if (taking) resolve(taking[1]);
        const answered = /^\S+ \S+ (\d+) record\(s\), (\d+) new/.exec(line);
        if (answered) {
          received.push({ records: Number(answered[1]), fresh: Number(answered[2]), at: Date.now() });
          for (const w of waiters.splice(0)) w();
        }
      }
    });
  });
  // Resolves with the first request from `from` on.
  const next = async (from, timeout) => {
    const deadline = Date.now() + timeout;
    while (received.length <= from) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no report within ${timeout} ms (${received.length} so far)`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
    return received[from];
  };
  // Every record stored so far, in order.
  const stored = () => readdirSync(dir).filter((n) => n.endsWith('.jsonl')).sort()
    .flatMap((n) => readFileSync(join(dir, n), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l).record));
  return {
    host,
    received,
    next,
    stored,
    close: async () => {
      child.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A copy of the site whose settings switch reporting on and send reports to `host` (and the
// network's status log on, which tells of a failed try).
const siteReportingTo = (host) => siteWithSettings({ REPORT_ERROR_LOG: true, ERROR_REPORT_HOST: host, GLOBAL_DEBUG_STATUS: true });

// The first line from `from` on that matches.
async function lineAfter(lines, from, pattern, timeout) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const line = lines.slice(from).find((l) => pattern.test(l));
    if (line) return line;
    if (Date.now() > deadline) throw new Error(`no line ${pattern} within ${timeout} ms; the last lines:\n${lines.slice(-10).join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const stored = (page, path) => page.evaluate((p) => !!Module.FS.analyzePath(p).exists, path);
const flushed = (page) => page.evaluate(() => cprPage.flushed());

describe('crash reports', { skip: skip || skipUnless('chromium') }, () => {
  let reports;
  let copy;
  let chromium;
  before(async () => {
    reports = await reportServer();
    copy = siteReportingTo(reports.host);
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await reports?.close();
    if (copy) rmSync(copy, { recursive: true, force: true });
  });

  test('a crash stored while offline uploads once the network is back, and its log goes', { timeout: RETRY_MS + 90000 }, async (t) => {
    const site = await serve(copy);
    t.after(() => site.close());
    const context = await chromium.browser.createBrowserContext();
    t.after(() => context.close().catch(() => {}));

    // The crash: after the start's upload (nothing stored: null), an error raised from an event
    // handler of the running trainer is stored, reported at once, and ends the app.
    writeFileSync(join(copy, 'crash.txt'), 'wait 1500\nraise "Browser failure"\nwait 3000\n');
    // Small, so that the minute's wait costs the other tests little.
    const { page, waitForLine, lines } = await openPage(context, undefined, { width: 320, height: 180 });
    await page.setUserAgent(ANDROID_PHONE);
    await page.goto(`${site.url}?locale=en&script=crash.txt`, { waitUntil: 'load' });
    await reports.next(1, 20000);
    // The start's upload (nothing stored: null) and the crash's report, in either order.
    assert.deepEqual(reports.received.map((r) => r.records).sort(), [0, 1]);
    assert.equal(reports.stored().length, 1);
    const [record] = reports.stored();
    assert.equal(record.message, 'Browser failure');
    assert.equal(record.logLevel, 'error');
    assert.equal(record.appEnv, 'device');
    assert.deepEqual([record.platform, record.platformVersion], ['android', '14']);
    // The browser's own identifier, kept for the next start.
    const id = await page.evaluate(() => localStorage.getItem('cpr-trainer-device-id'));
    assert.match(id, /^web-[0-9a-f]{16}$/);
    assert.ok(record.reportId.startsWith(id) && /^\d+$/.test(record.reportId.slice(id.length)), record.reportId);
    await waitForLine(`script ended with status ${UNHANDLED_ERROR_STATUS}`, 20000);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });
    await flushed(page);
    assert.equal(await stored(page, LOG_FILE), true);

    // The next start with the network off (its files from the offline copy, its saves from
    // IndexedDB): the upload fails and the record stays.
    await page.setOfflineMode(true);
    const sent = reports.received.length;
    const from = lines.length;
    await page.goto(`${site.url}?locale=en`, { waitUntil: 'load' });
    await lineAfter(lines, from, /isError: +true/, 20000);
    assert.equal(reports.received.length, sent, 'nothing reaches the server while offline');
    assert.equal(await stored(page, LOG_FILE), true);

    // The network is back: the retry a minute later uploads the stored log, which the server
    // confirms (it holds the record already, from the crash's own report), and the log goes.
    const backAt = Date.now();
    await page.setOfflineMode(false);
    const upload = await reports.next(sent, RETRY_MS + 15000);
    assert.deepEqual([upload.records, upload.fresh], [1, 0]);
    assert.equal(reports.stored().length, 1);
    assert.ok(upload.at - backAt < RETRY_MS + 5000);
    await page.waitForFunction((p) => !Module.FS.analyzePath(p).exists, { timeout: 10000 }, LOG_FILE);
    await flushed(page);

    // From IndexedDB too: the next start has nothing to upload.
    await page.reload({ waitUntil: 'load' });
    const nothing = await reports.next(sent + 1, 20000);
    assert.equal(nothing.records, 0);
  });
});
