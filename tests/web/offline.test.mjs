// The offline copy: after one visit the trainer starts with the server gone, and a new build
// takes over whole, its cache replacing the old one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

describe('the offline copy', { skip }, () => {
  let copy;
  let chromium;
  before(async () => {
    // A site of its own, to be changed and to be taken away.
    copy = mkdtempSync(join(tmpdir(), 'cpr-site-'));
    cpSync(siteDir, copy, { recursive: true, filter: (f) => !f.includes(`${join(siteDir, '.build')}`) });
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    rmSync(copy, { recursive: true, force: true });
  });

  const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('cpr-trainer-')));
  const controlled = (page) => page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 30000 });

  test('after one visit the trainer starts with the server gone', async () => {
    const site = await serve(copy);
    const port = new URL(site.url).port;
    const context = await chromium.browser.createBrowserContext();
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    await site.close();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    await page.waitForFunction(() => cprPage.frames() > 30, { timeout: 20000 });
    assert.equal(new URL(page.url()).port, port);
    assert.ok(lines.some((l) => /Did Enter splashScreen Scene/.test(l)), lines.slice(0, 5).join('\n'));
    await context.close();
  });

  test('a new build takes over whole at the next start, and its cache replaces the old one', async () => {
    const site = await serve(copy);
    const context = await chromium.browser.createBrowserContext();
    const { page, waitForLine } = await openPage(context, `${site.url}?locale=en&trace=scene`);
    await waitForLine('Did Enter MainScene Scene', 20000);
    await controlled(page);
    const [first] = await cacheNames(page);
    // The next build: the trainer's script changes.
    const changed = join(copy, 'cpr-trainer.js');
    writeFileSync(changed, `${readFileSync(changed, 'utf8')}\n// the next build\n`);
    execFileSync(process.execPath, [join(root, 'platform/backends/web/page/stage.mjs'), copy], { stdio: 'ignore' });
    // This start still runs the old build (its worker installs the new one meanwhile) ...
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration())?.waiting, { timeout: 30000, polling: 200 });
    const old = await page.evaluate(async () => (await (await fetch('cpr-trainer.js')).text()).includes('the next build'));
    assert.equal(old, false, 'a running build is served its own files');
    // ... the next one takes the new build over before the trainer loads.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(async () => (await (await fetch('cpr-trainer.js')).text()).includes('the next build'), { timeout: 30000, polling: 500 });
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 20000 });
    const names = await cacheNames(page);
    assert.equal(names.length, 1);
    assert.notEqual(names[0], first);
    await context.close();
    await site.close();
  });
});
