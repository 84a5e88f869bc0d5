// The saves in the browser, where several tabs of the trainer share one IndexedDB: a tab's flush
// keeps what another tab stored (a crash's log included), a failed or aborted transaction is
// tried again and later saves still land, and a file removed after it replaced another stays
// removed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createDecipheriv, createHash } from 'node:crypto';
import { rmSync } from 'node:fs';
import { launch, openPage, serve, siteBuilt } from './harness.mjs';
import { shippedSettings, siteWithSettings } from './sites.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const MENU = 'Did Enter MainScene Scene';
const LOG_FILE = '/data/Temporary/system/errorLog.dat';
const TOOK = '[page] took';
const took = (run) => run.lines.filter((l) => l.includes(TOOK)).length;
async function until(condition, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`not within ${timeout} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
// The store's file format: Base64 of a random IV and the AES-256-CBC ciphertext, keyed by the
// SHA-256 of the key text.
function deciphered(text, keyText = shippedSettings().SAVE_DATA_DEFAULT_KEY) {
  const bytes = Buffer.from(text.trim(), 'base64');
  const key = createHash('sha256').update(keyText).digest();
  const d = createDecipheriv('aes-256-cbc', key, bytes.subarray(0, 16));
  return JSON.parse(Buffer.concat([d.update(bytes.subarray(16)), d.final()]).toString('utf8'));
}

const save = (page, name, body) => page.evaluate(async (path, text) => {
  Module.FS.writeFile(path, text);
  cprHost.persist();
  await cprPage.flushed();
}, `/data/Documents/${name}`, body);
const read = (page, name) => page.evaluate((path) => (Module.FS.analyzePath(path).exists ? new TextDecoder().decode(Module.FS.readFile(path)) : null), `/data/Documents/${name}`);

describe('saves', { skip }, () => {
  let chromium;
  let copy;
  let site;
  before(async () => {
    chromium = await launch();
    // Crash reports on, sent nowhere (the log stays stored), the debug log on.
    copy = siteWithSettings({ REPORT_ERROR_LOG: true, ERROR_REPORT_HOST: 'http://127.0.0.1:9', GLOBAL_DEBUG_STATUS: true });
    site = await serve(copy);
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
    if (copy) rmSync(copy, { recursive: true, force: true });
  });

  const address = (params = {}) => `${site.url}?${new URLSearchParams({ locale: 'en', offline: 'no', ...params })}`;

  test('two tabs that both save and crash keep every file and every record', { timeout: 120000 }, async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      // A tab in the background gets no frames, so each tab is brought to the front to run;
      // the saves meet in the background too.
      const a = await openPage(context, address(), { width: 320, height: 180 });
      await a.waitForLine(MENU, 30000);
      const b = await openPage(context, address(), { width: 320, height: 180 });
      await b.waitForLine(MENU, 30000);

      // Each tab saves a file of its own; neither flush removes the other's.
      const bTook = took(b);
      await save(a.page, 'a.txt', 'from a');
      await until(() => took(b) > bTook, 'tab b takes a.txt');
      await save(b.page, 'b.txt', 'from b');

      // Tab a crashes: its record is stored. Tab b, open since before, takes it, and saves again
      // without losing it.
      const bBefore = took(b);
      await a.page.bringToFront();
      await a.page.goto(address({ script: 'tests/data/raise-a.txt' }), { waitUntil: 'load' });
      await a.waitForLine('script ended with status 70', 30000);
      await a.page.evaluate(() => cprPage.flushed());
      await until(() => took(b) > bBefore, 'tab b takes the crash log');
      await save(b.page, 'b.txt', 'from b, again');

      // Tab b crashes too: its record joins a's.
      await b.page.bringToFront();
      await b.page.goto(address({ script: 'tests/data/raise-b.txt' }), { waitUntil: 'load' });
      await b.waitForLine('script ended with status 70', 30000);
      await b.page.evaluate(() => cprPage.flushed());

      const c = await openPage(context, address(), { width: 320, height: 180 });
      await c.waitForLine(MENU, 30000);
      assert.equal(await read(c.page, 'a.txt'), 'from a');
      assert.equal(await read(c.page, 'b.txt'), 'from b, again');
      // On a busy machine tab b's last flush may land after this tab has read the database;
      // then its word to the other tabs brings the record here: wait for that state, a while.
      const storedMessages = async () =>
        deciphered(await c.page.evaluate((p) => new TextDecoder().decode(Module.FS.readFile(p)), LOG_FILE)).map((r) => r.message);
      let messages = await storedMessages();
      const deadline = Date.now() + 20000;
      while (messages.length < 2 && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 200));
        messages = await storedMessages();
      }
      assert.deepEqual(messages, ['Crash in tab a', 'Crash in tab b']);
      assert.deepEqual([...a.errors, ...b.errors, ...c.errors], []);
    } finally {
      await context.close().catch(() => {});
    }
  });

  // The app goes on writing while a flush meets the database; a change made as the flush ends
  // (here: when its transaction completes) is neither counted as saved nor forgotten.
  const duringFlush = [
    {
      name: 'a file rewritten as a flush ends is saved by the next one',
      change: (FS, at) => FS.writeFile(at, 'second'),
      expected: 'second',
    },
    {
      name: 'a file removed as a flush ends is removed by the next one',
      change: (FS, at) => FS.unlink(at),
      expected: null,
    },
  ];
  for (const { name, change, expected } of duringFlush) {
    test(name, { timeout: 60000 }, async () => {
      const context = await chromium.browser.createBrowserContext();
      try {
        const run = await openPage(context, address(), { width: 320, height: 180 });
        await run.waitForLine(MENU, 30000);
        await save(run.page, 'during.txt', 'first');
        // The next write transaction, as it completes, sees the app change the file.
        await run.page.evaluate((source) => {
          const changeFile = new Function(`return (${source});`)();
          const open = IDBDatabase.prototype.transaction;
          IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
            const tx = open.call(this, stores, mode, ...rest);
            if (mode === 'readwrite') {
              IDBDatabase.prototype.transaction = open;
              tx.addEventListener('complete', () => {
                changeFile(Module.FS, '/data/Documents/during.txt');
                cprHost.persist();
              });
            }
            return tx;
          };
        }, change.toString());
        await save(run.page, 'trigger.txt', 'any');
        assert.equal(await read(run.page, 'during.txt'), expected);

        await run.page.reload({ waitUntil: 'load' });
        await run.page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 30000 });
        assert.equal(await read(run.page, 'trigger.txt'), 'any');
        assert.equal(await read(run.page, 'during.txt'), expected);
      } finally {
        await context.close().catch(() => {});
      }
    });
  }

  test('an aborted transaction is tried again, and later saves still land', { timeout: 60000 }, async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      const run = await openPage(context, null, { width: 320, height: 180 });
      // The database aborts the next `count` write transactions, as a full quota does.
      await run.page.evaluateOnNewDocument(() => {
        globalThis.abortWrites = 0;
        const open = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
          const tx = open.call(this, stores, mode, ...rest);
          if (mode === 'readwrite' && globalThis.abortWrites > 0) {
            globalThis.abortWrites -= 1;
            queueMicrotask(() => tx.abort());
          }
          return tx;
        };
      });
      await run.page.goto(address(), { waitUntil: 'load' });
      await run.waitForLine(MENU, 30000);

      // One abort: the retry lands the save.
      await run.page.evaluate(() => (globalThis.abortWrites = 1));
      await save(run.page, 'once.txt', 'kept');
      // Every try aborted: the page says so, and the next save lands all the same.
      await run.page.evaluate(() => (globalThis.abortWrites = 100));
      await save(run.page, 'lost.txt', 'not yet');
      await run.waitForLine(/WARNING: the saved files could not be written to the browser's storage after \d+ tries/, 20000);
      // ... and in the trainer's own log, beside the app's lines.
      await run.waitForLine(/^\[[\d.]+\] WARNING: the saved files could not be written to the browser's storage: \d+ tries/, 5000);
      await run.page.evaluate(() => (globalThis.abortWrites = 0));
      await save(run.page, 'later.txt', 'lands');

      await run.page.reload({ waitUntil: 'load' });
      await run.page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 30000 });
      assert.equal(await read(run.page, 'once.txt'), 'kept');
      assert.equal(await read(run.page, 'later.txt'), 'lands');
      assert.equal(await read(run.page, 'lost.txt'), 'not yet', 'the later flush carries the earlier change too');
    } finally {
      await context.close().catch(() => {});
    }
  });

  test('a file removed after it replaced another stays removed', async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      const run = await openPage(context, address(), { width: 320, height: 180 });
      await run.waitForLine(MENU, 30000);
      const seen = await run.page.evaluate(() => {
        const FS = Module.FS;
        const at = '/data/Documents/replaced.txt';
        FS.writeFile(at, 'old');
        FS.writeFile(`${at}.tmp`, 'new');
        FS.rename(`${at}.tmp`, at);
        const read = new TextDecoder().decode(FS.readFile(at));
        FS.unlink(at);
        return { read, exists: FS.analyzePath(at).exists };
      });
      assert.deepEqual(seen, { read: 'new', exists: false });
    } finally {
      await context.close().catch(() => {});
    }
  });
});
