// The saves in the browser, where several tabs of the trainer share one IndexedDB: a tab's flush
// keeps what another tab stored (a crash's log included), a failed or aborted transaction is
// tried again and later saves still land, and a file removed after it replaced another stays
// removed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createDecipheriv, createHash } from 'node:crypto';
import { rmSync } from 'node:fs';
import { enginesFor, launch, openPage, serve, siteBuilt } from './harness.mjs';
import { shippedSettings, siteWithSettings } from './sites.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const MENU = 'Did Enter MainScene Scene';
const LOG_FILE = '/data/Temporary/system/errorLog.dat';
async function until(condition, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (!(await condition())) {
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
// The records of the crash log as a tab holds it in memory (none while it has none).
const storedMessages = async (page) => {
  const text = await page.evaluate((p) => {
    const FS = globalThis.Module?.FS;
    return FS?.analyzePath(p).exists ? new TextDecoder().decode(FS.readFile(p)) : null;
  }, LOG_FILE);
  return text == null ? [] : deciphered(text).map((r) => r.message);
};
// A saved document's text in a tab's memory, or null (WebDriver answers a null as nothing).
const read = async (page, name) =>
  (await page.evaluate((path) => (Module.FS.analyzePath(path).exists ? new TextDecoder().decode(Module.FS.readFile(path)) : null), `/data/Documents/${name}`)) ?? null;

for (const engine of enginesFor()) describe(`saves in ${engine.title}`, { skip }, () => {
  let browser;
  let copy;
  let site;
  before(async () => {
    browser = await launch({ engine });
    // Crash reports on, sent nowhere (the log stays stored), the debug log on.
    copy = siteWithSettings({ REPORT_ERROR_LOG: true, ERROR_REPORT_HOST: 'http://127.0.0.1:9', GLOBAL_DEBUG_STATUS: true });
    site = await serve(copy);
  });
  after(async () => {
    await browser?.close();
    await site?.close();
    if (copy) rmSync(copy, { recursive: true, force: true });
  });

  const address = (params = {}) => `${site.url}?${new URLSearchParams({ locale: 'en', offline: 'no', ...params })}`;

  // Each step waits for the state it needs (a file or a record in a tab's memory), never for a
  // console line: in WebKit the pages of one context share their console.
  test('two tabs that both save and crash keep every file and every record', { timeout: 120000 }, async () => {
    const context = await browser.browser.createBrowserContext();
    try {
      // A tab in the background gets no frames, so each tab is brought to the front to run;
      // the saves meet in the background too.
      const a = await openPage(context, address(), { width: 320, height: 180 });
      await a.waitForLine(MENU, 30000);
      const b = await openPage(context, address(), { width: 320, height: 180 });
      await b.waitForLine(MENU, 30000);

      // Each tab saves a file of its own; neither flush removes the other's.
      await save(a.page, 'a.txt', 'from a');
      await until(async () => (await read(b.page, 'a.txt')) === 'from a', 'tab b takes a.txt');
      await save(b.page, 'b.txt', 'from b');

      // Tab a crashes: its record is stored. Tab b, open since before, takes it, and saves again
      // without losing it.
      await a.page.bringToFront?.();
      await a.page.goto(address({ script: 'tests/data/raise-a.txt' }), { waitUntil: 'load' });
      await until(async () => (await storedMessages(a.page)).length > 0, 'tab a stores its crash', 30000);
      await a.page.evaluate(() => cprPage.flushed());
      await until(async () => (await storedMessages(b.page)).length > 0, 'tab b takes the crash log');
      await save(b.page, 'b.txt', 'from b, again');

      // Tab b crashes too: its record joins a's.
      await b.page.bringToFront?.();
      await b.page.goto(address({ script: 'tests/data/raise-b.txt' }), { waitUntil: 'load' });
      await until(async () => (await storedMessages(b.page)).length > 1, 'tab b stores its crash', 30000);
      await b.page.evaluate(() => cprPage.flushed());
      // Tab a, open all along, takes b's record at b's word.
      await until(async () => (await storedMessages(a.page)).length > 1, 'tab a takes b\'s record');
      assert.deepEqual(await storedMessages(a.page), ['Crash in tab a', 'Crash in tab b']);

      // A new tab finds all of it once its trainer runs (its saved files are read before).
      const c = await openPage(context, address(), { width: 320, height: 180 });
      await c.page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 30000 });
      assert.equal(await read(c.page, 'a.txt'), 'from a');
      assert.equal(await read(c.page, 'b.txt'), 'from b, again');
      assert.deepEqual(await storedMessages(c.page), ['Crash in tab a', 'Crash in tab b']);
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
      change: 'rewrite',
      expected: 'second',
    },
    {
      name: 'a file removed as a flush ends is removed by the next one',
      change: 'remove',
      expected: null,
    },
  ];
  for (const { name, change, expected } of duringFlush) {
    test(name, { timeout: 60000 }, async () => {
      const context = await browser.browser.createBrowserContext();
      try {
        const run = await openPage(context, address(), { width: 320, height: 180 });
        await run.waitForLine(MENU, 30000);
        await save(run.page, 'during.txt', 'first');
        // The next write transaction, as it completes, sees the app change the file.
        await run.page.evaluate((how) => {
          const at = '/data/Documents/during.txt';
          const open = IDBDatabase.prototype.transaction;
          IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
            const tx = open.call(this, stores, mode, ...rest);
            if (mode === 'readwrite') {
              IDBDatabase.prototype.transaction = open;
              tx.addEventListener('complete', () => {
                if (how === 'rewrite') Module.FS.writeFile(at, 'second');
                else Module.FS.unlink(at);
                cprHost.persist();
              });
            }
            return tx;
          };
        }, change);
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

  // Tab two's app changes a file just as tab two reads tab one's newer copy of it: its write is
  // the later word and wins (said on the console); its removal, made without tab one's change,
  // gives way to that change.
  const whileTaken = [
    { name: 'a change made while another tab\'s copy is taken is kept, and saved over it', change: 'rewrite', expected: 'from tab two' },
    { name: 'a removal made while another tab\'s newer copy is taken gives way to that copy', change: 'remove', expected: 'from tab one' },
  ];
  for (const { name, change, expected } of whileTaken) {
    test(name, { timeout: 60000 }, async () => {
      const context = await browser.browser.createBrowserContext();
      try {
        const one = await openPage(context, address(), { width: 320, height: 180 });
        await one.waitForLine(MENU, 30000);
        const two = await openPage(context, address(), { width: 320, height: 180 });
        await two.waitForLine(MENU, 30000);
        await save(one.page, 'both.txt', 'first');
        await until(async () => (await read(two.page, 'both.txt')) === 'first', 'tab two takes the file');
        await two.page.evaluate((how) => {
          const get = IDBObjectStore.prototype.get;
          IDBObjectStore.prototype.get = function (key) {
            if (key === '/data/Documents/both.txt') {
              IDBObjectStore.prototype.get = get;
              globalThis.changedAsTaken = true;
              if (how === 'rewrite') Module.FS.writeFile(key, 'from tab two');
              else Module.FS.unlink(key);
              cprHost.persist();
            }
            return get.call(this, key);
          };
        }, change);
        // WebKit's pages of one context share a console: the line may come on either.
        const written = two.lines.length;
        const writtenOne = one.lines.length;
        await save(one.page, 'both.txt', 'from tab one');
        await until(() => two.page.evaluate(() => globalThis.changedAsTaken === true), 'tab two reads tab one\'s copy');
        await two.page.evaluate(() => cprPage.flushed());
        assert.equal(await read(two.page, 'both.txt'), expected);
        await until(async () => (await read(one.page, 'both.txt')) === expected, 'tab one holds the same');
        const warned = () =>
          [...two.lines.slice(written), ...one.lines.slice(writtenOne)].some((l) => l.includes('/data/Documents/both.txt was changed in this tab and in another'));
        if (change === 'rewrite') await until(async () => warned(), 'tab two says both tabs changed the file');
        else assert.equal(warned(), false);
      } finally {
        await context.close().catch(() => {});
      }
    });
  }

  test('an aborted transaction is tried again, and later saves still land', { timeout: 60000 }, async () => {
    const context = await browser.browser.createBrowserContext();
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
    const context = await browser.browser.createBrowserContext();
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
