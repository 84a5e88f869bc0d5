// The offline copy: after one visit the trainer starts with the server gone, and a new build
// takes over whole, its cache replacing the old one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { enginesFor, launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

for (const engine of enginesFor()) describe(`the offline copy in ${engine.title}`, { skip }, () => {
  const onlyChromium = engine.id !== 'chromium' && 'the hand-over between builds is held in Chromium';
  let copy;
  let running;
  before(async () => {
    // A site of its own, to be changed and to be taken away.
    copy = mkdtempSync(join(tmpdir(), 'cpr-site-'));
    cpSync(siteDir, copy, { recursive: true, filter: (f) => !f.includes(`${join(siteDir, '.build')}`) });
    running = await launch({ engine });
  });
  after(async () => {
    await running?.close();
    rmSync(copy, { recursive: true, force: true });
  });

  const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-')));
  const controlled = (page) => page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });

  test('after one visit the trainer starts with the server gone', async (t) => {
    const site = await serve(copy);
    t.after(() => site.close());
    const port = new URL(site.url).port;
    const context = await running.browser.createBrowserContext();
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    await site.close();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    await page.waitForFunction(() => cprPage.framesServed() > 30, { timeout: 20000 });
    assert.equal(new URL(page.url()).port, port);
    assert.ok(lines.some((l) => /Did Enter splashScreen Scene/.test(l)), lines.slice(0, 5).join('\n'));
    await context.close();
  });

  // The worded pictures (the flow chart, the splash's and the menu's titles) of the install's
  // language only; a start offline in another language shows the English ones and says so,
  // and once online it keeps its own.
  const wordedKept = (page) => page.evaluate(async () => {
    const names = (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-'));
    const cache = await caches.open(names[0]);
    const paths = (await cache.keys()).map((r) => new URL(r.url).pathname);
    return {
      en: paths.filter((p) => /\/(flowchart|splashScreenText|cpr_title)(@[\d.]+x)?\.\w+$/.test(p)).length,
      'zh-Hant': paths.filter((p) => /_zh-Hant(@[\d.]+x)?\.\w+$/.test(p)).length,
      'zh-Hans': paths.filter((p) => /_zh-Hans(@[\d.]+x)?\.\w+$/.test(p)).length,
    };
  });
  const WORDED_FILES = 7; // a language's: the flow chart at 2, the splash's title at 2, the menu's at 3

  test('the install keeps its language\'s worded pictures; another language offline shows the English ones, and keeps its own once online', async (t) => {
    const site = await serve(copy);
    t.after(() => site.close().catch(() => {}));
    const context = await running.browser.createBrowserContext();
    t.after(() => context.close().catch(() => {}));
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    assert.deepEqual(await wordedKept(page), { en: WORDED_FILES, 'zh-Hant': 0, 'zh-Hans': 0 });

    await site.close();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.goto(`${site.url}?locale=zh-Hant&trace=scene`, { waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    const fallback = /\[page\] assets\/Images\/Splash\/splashScreenText_zh-Hant(@[\d.]+x)?\.png could not be loaded \(offline\?\): its English picture instead/;
    await page.waitForFunction(() => cprPage.framesServed() > 30, { timeout: 20000 });
    const deadline = Date.now() + 20000;
    while (!lines.some((l) => fallback.test(l)) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.ok(lines.some((l) => fallback.test(l)), lines.filter((l) => /\[page\]/.test(l)).join('\n') || 'no line of the page');
    assert.equal(await page.evaluate(() => cprPage.language()), 'zh-Hant');

    // Online again, in zh-Hant: its splash and menu titles are kept as they are shown, and the
    // rest of its worded pictures (the flow chart) as the page names its language.
    const again = await serve(copy, {}, Number(new URL(site.url).port));
    t.after(() => again.close().catch(() => {}));
    await page.goto(`${site.url}?locale=zh-Hant&trace=scene`, { waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    await page.waitForFunction(async (n) => {
      const names = (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-'));
      const paths = (await (await caches.open(names[0])).keys()).map((r) => r.url);
      return paths.filter((p) => /_zh-Hant(@[\d.]+x)?\.\w+$/.test(p)).length === n;
    }, { timeout: 30000, polling: 250 }, WORDED_FILES);
    assert.deepEqual(await wordedKept(page), { en: WORDED_FILES, 'zh-Hant': WORDED_FILES, 'zh-Hans': 0 });
  });

  // The next build changes the trainer's script (a mark at its end) and a picture that the
  // main menu loads (64 bytes longer).
  const SCRIPT = 'cpr-trainer.js';
  const PICTURE = 'assets/Images/Common/doctor.webp';
  const nextBuild = (mark) => {
    const script = join(copy, SCRIPT);
    writeFileSync(script, `${readFileSync(script, 'utf8')}\n// ${mark}\n`);
    const picture = join(copy, PICTURE);
    writeFileSync(picture, Buffer.concat([readFileSync(picture), Buffer.alloc(64)]));
    execFileSync(process.execPath, [join(root, 'platform/backends/web/page/stage.mjs'), copy], { stdio: 'ignore' });
  };
  const served = (page, mark) => page.evaluate(async (script, picture, end) => ({
    script: (await (await fetch(script)).text()).endsWith(end),
    picture: (await (await fetch(picture)).arrayBuffer()).byteLength,
  }), SCRIPT, PICTURE, `// ${mark}\n`);
  const update = (page) => page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.update().catch(() => {}));

  test('a new build takes over whole at the next start, an open page keeps its own, the old cache goes and saves stay', { skip: onlyChromium }, async (t) => {
    const site = await serve(copy);
    const context = await running.browser.createBrowserContext();
    t.after(async () => {
      await context.close().catch(() => {});
      await site.close();
    });
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    const [first] = await cacheNames(page);
    // A save of the store's (IndexedDB), which no build's cache holds.
    await page.evaluate(() => {
      Module.FS.writeFile('/data/Documents/take-over.txt', 'kept');
      cprHost.persist();
      return cprPage.flushed();
    });
    const before = await served(page, 'the next build');
    assert.equal(before.script, false);
    // The next build is put up whole but for its worker, which comes once the page has
    // started again and registered the offline copy: so this start runs the old build however
    // long the new one would take to install (which start opens which build while one installs
    // is the worker's to decide, and not this test's), and the new worker's install does not
    // meet this start's registering, which holds Chromium's hand-over back half a minute.
    const oldWorker = readFileSync(join(copy, 'sw.js'));
    nextBuild('the next build');
    const newWorker = readFileSync(join(copy, 'sw.js'));
    writeFileSync(join(copy, 'sw.js'), oldWorker);

    // This start still runs the old build; meanwhile its worker installs the new one, which
    // then takes charge of the open page ...
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true && cprPage.offlineSettled(), { timeout: 20000 });
    writeFileSync(join(copy, 'sw.js'), newWorker);
    // (A browser looks for a new worker at each start; asked here, as the start asked before
    // the worker was there.)
    await update(page);
    await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      const builds = (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-'));
      return !reg.installing && !reg.waiting && builds.length === 2;
    }, { timeout: 60000, polling: 250 });
    // ... and this page goes on with the old build's files, every one of them.
    assert.deepEqual(await served(page, 'the next build'), before, 'an open page is served its own build');

    // The next start runs the new build whole, with the saves as they were.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    assert.deepEqual(await served(page, 'the next build'), { script: true, picture: before.picture + 64 });
    await page.waitForFunction(() => cprPage.framesServed() > 30, { timeout: 20000 });
    assert.equal(await page.evaluate(() => Module.FS.readFile('/data/Documents/take-over.txt', { encoding: 'utf8' })), 'kept');
    // Once the old page has gone, so does the old build's cache.
    await page.waitForFunction(async (old) => {
      const names = (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-'));
      return names.length === 1 && names[0] !== old;
    }, { timeout: 20000, polling: 250 }, first);
  });

  // Chromium holds a new worker back while the old one is busy (here with a request that is
  // never answered): the next start opens the new build all the same.
  test('the next start opens a new build that the browser has not yet handed over to', { skip: onlyChromium }, async (t) => {
    const site = await serve(copy, { '/never/': () => {} });
    const context = await running.browser.createBrowserContext();
    t.after(async () => {
      await context.close().catch(() => {});
      await site.close();
    });
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    const before = await served(page, 'a held-back build');
    await page.evaluate(() => {
      fetch('never/answered').catch(() => {});
    });
    nextBuild('a held-back build');
    await update(page);
    await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.waiting?.state === 'installed', { timeout: 60000, polling: 250 });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    assert.deepEqual(await served(page, 'a held-back build'), { script: true, picture: before.picture + 64 });
  });
});
