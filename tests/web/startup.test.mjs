// The start in the browser: the page asks for the trainer, its data and its own modules at once,
// from the links in its head, and each once; nothing is found only when a script asks for it.
// The offline copy that follows downloads none of what the page has already loaded.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';
import { makeHandler } from '../../scripts/web-serve.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// What the first frame waits for: the trainer and everything the page runs.
const STARTUP = /\/(cpr-trainer\.(js|wasm|data)|host\/[\w-]+\.js|vendor\/[\w-]+\/[\w.-]+\.js)$/;

describe('the start', { skip }, () => {
  let site;
  let chromium;
  before(async () => {
    site = await serve();
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  test('asks for the trainer, its data and every module from the page head, each once', async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      const opened = await openPage(context, null);
      /** @type {Map<string, string[]>} */
      const asked = new Map();
      opened.page.on('request', (r) => {
        const path = new URL(r.url()).pathname;
        if (!STARTUP.test(path)) return;
        asked.set(path, [...(asked.get(path) ?? []), r.initiator()?.type ?? '?']);
      });
      await opened.page.goto(`${site.url}?locale=en&trace=scene&offline=no`, { waitUntil: 'load' });
      await opened.waitForLine(/Did Enter MainScene Scene$/, 30000);
      const links = await opened.page.$$eval('link[rel=preload], link[rel=modulepreload]', (ls) =>
        ls.map((l) => new URL(l.href).pathname));
      for (const name of ['/cpr-trainer.js', '/cpr-trainer.wasm', '/cpr-trainer.data', '/host/main.js'])
        assert.ok(asked.has(name), `${name} was not asked for`);
      for (const [path, initiators] of asked) {
        assert.ok(links.includes(path), `${path} is not preloaded`);
        // A preload that the page's own request does not match is fetched a second time.
        assert.deepEqual(initiators, ['parser'], `${path} was asked for by ${initiators.join(', ')}`);
      }
    } finally {
      await context.close();
    }
  });

  test('the offline copy takes what the page loaded from the browser, not the network again', async () => {
    // The site's own server, each answer's status kept by path.
    const handler = makeHandler(siteDir);
    /** @type {Map<string, number[]>} */
    const answered = new Map();
    const server = createServer((req, res) => {
      const path = new URL(req.url, 'http://site').pathname;
      res.on('finish', () => answered.set(path, [...(answered.get(path) ?? []), res.statusCode]));
      handler(req, res);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const context = await chromium.browser.createBrowserContext();
    try {
      const opened = await openPage(context, null);
      await opened.page.goto(`http://127.0.0.1:${server.address().port}/?locale=en&trace=scene`, { waitUntil: 'load' });
      await opened.waitForLine(/Did Enter MainScene Scene$/, 30000);
      // Whole once the worker is active: it takes charge only after every file is in its cache.
      await opened.page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
      for (const name of ['/cpr-trainer.wasm', '/cpr-trainer.js', '/cpr-trainer.data', '/host/main.js'])
        assert.deepEqual(answered.get(name), [200, 304], `${name}: ${answered.get(name)}`);
    } finally {
      await context.close();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  });
});
