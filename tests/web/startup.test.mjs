// The start in the browser: the page asks for the trainer, its data and its own modules at once,
// from the links in its head, and each once; nothing is found only when a script asks for it.
// The offline copy that follows downloads none of what the page has already loaded. Pictures
// the site serves as WebP are the PNGs' very pixels, and the trainer asks for them by those names.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';
import { makeHandler } from '../../scripts/web-serve.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// What the first frame waits for: the trainer, everything the page runs, the splash's pictures.
const picturesBelow = (dir) =>
  readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? picturesBelow(join(dir, e.name)) : [relative(join(siteDir, 'assets'), join(dir, e.name)).split(sep).join('/')]);

const STARTUP = /\/(cpr-trainer\.(js|wasm|data)|host\/[\w-]+\.js|vendor\/[\w-]+\/[\w.-]+\.js|assets\/Images\/Splash\/[\w.-]+)$/;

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
      for (const name of ['/cpr-trainer.js', '/cpr-trainer.wasm', '/cpr-trainer.data', '/host/main.js', '/assets/Images/Splash/splashScreenBg.webp'])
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

  test('every picture served as WebP has its PNG\'s pixels, and the trainer finds each', async () => {
    const webp = picturesBelow(join(siteDir, 'assets', 'Images')).filter((f) => f.endsWith('.webp'));
    assert.ok(webp.length > 100, `only ${webp.length} pictures as WebP`);
    for (const f of webp) assert.ok(!existsSync(join(siteDir, 'assets', f.replace(/\.webp$/, '.png'))), `${f} beside its PNG`);
    // The committed PNGs beside the site, on its origin.
    const both = await serve(siteDir, { '/png-sources/': makeHandler(join(root, 'assets')) });
    const context = await chromium.browser.createBrowserContext();
    try {
      const opened = await openPage(context, null);
      const failed = [];
      opened.page.on('response', (r) => {
        if (r.status() >= 400) failed.push(`${r.status()} ${new URL(r.url()).pathname}`);
      });
      await opened.page.goto(`${both.url}?locale=en&trace=scene&offline=no`, { waitUntil: 'load' });
      await opened.waitForLine(/Did Enter MainScene Scene$/, 30000);
      const listed = await opened.page.evaluate(() => JSON.parse(document.getElementById('page-webp')?.textContent ?? '[]'));
      assert.deepEqual([...listed].sort(), webp.map((f) => `assets/${f.replace(/\.webp$/, '.png')}`).sort());
      // Pixel for pixel, decoded by the browser as the trainer's pictures are.
      const differ = await opened.page.evaluate(
        async (names, pngBase) => {
          const pixels = async (url) => {
            const bitmap = await createImageBitmap(await (await fetch(url)).blob(), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const x = canvas.getContext('2d');
            x.drawImage(bitmap, 0, 0);
            return x.getImageData(0, 0, bitmap.width, bitmap.height).data;
          };
          const out = [];
          for (const name of names) {
            const [a, b] = await Promise.all([pixels(`assets/${name}`), pixels(`${pngBase}${name.replace(/\.webp$/, '.png')}`)]);
            // Only the colour of pixels that show: a fully transparent pixel has none.
            let same = a.length === b.length;
            for (let i = 0; same && i < a.length; i += 4)
              same = a[i + 3] === b[i + 3] && (a[i + 3] === 0 || (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]));
            if (!same) out.push(name);
          }
          return out;
        },
        webp,
        '/png-sources/',
      );
      assert.deepEqual(differ, []);
      assert.deepEqual(failed, []);
    } finally {
      await context.close();
      await both.close();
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
