// The browser tests' harness: the three engines that phones run, each a Debian package
// (Chromium and Firefox ESR driven by puppeteer-core, which brings no browser of its own;
// WebKitGTK through WebKitWebDriver, see webkit.mjs), a static server on 127.0.0.1 for the
// site, and the page's console collected.
//
// A test file asks `enginesFor(...)` for the engines it runs in and `launch({ engine })` for
// one; every engine's browser answers the part of puppeteer's interface that the tests use
// (contexts, pages, evaluate, waitForFunction, goto, reload, evaluateOnNewDocument,
// screenshots, console lines). CPR_WEB_ENGINES=chromium,webkit runs only those named.
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { makeHandler } from '../../scripts/web-serve.mjs';
import { launchWebKit } from './webkit.mjs';

export const root = fileURLToPath(new URL('../../', import.meta.url));
export const siteDir = process.env.CPR_WEB_SITE || join(root, 'build-web');

// The engines, by the name a test and CPR_WEB_ENGINES give them.
export const ENGINES = {
  chromium: { id: 'chromium', title: 'Chromium' },
  firefox: { id: 'firefox', title: 'Firefox' },
  webkit: { id: 'webkit', title: 'WebKit' },
};

// The engines of `ids` (all three when none is named) that this run includes.
export function enginesFor(...ids) {
  const wanted = (process.env.CPR_WEB_ENGINES || Object.keys(ENGINES).join(','))
    .split(',').map((e) => e.trim().toLowerCase()).filter(Boolean);
  for (const id of wanted) if (!ENGINES[id]) throw new Error(`CPR_WEB_ENGINES: no engine "${id}" (${Object.keys(ENGINES).join(', ')})`);
  return (ids.length ? ids : Object.keys(ENGINES)).filter((id) => wanted.includes(id)).map((id) => ENGINES[id]);
}

// For a test or suite of one engine: false when the run includes it, else why it is skipped.
export function skipUnless(id) {
  return enginesFor(id).length ? false : `${ENGINES[id].title} is not among CPR_WEB_ENGINES`;
}

function which(names, what) {
  for (const name of names) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error(what);
}

export function firefoxPath() {
  return process.env.FIREFOX_PATH || which(['firefox-esr', 'firefox'], 'no Firefox found: install Debian\'s firefox-esr or set FIREFOX_PATH');
}

export function chromiumPath() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set CHROMIUM_PATH');
}

// Serves `dir` on 127.0.0.1 at a free port; /tests/ serves this folder (scripts, fixtures)
// and /bench/ the browser benchmark's.
// More handlers by path prefix may be given (a test's own answers), and a port (a site served
// again where it was, for the same origin).
export async function serve(dir = siteDir, extra = {}, port = 0) {
  const site = makeHandler(dir);
  const mounts = [...Object.entries(extra), ['/tests/', makeHandler(join(root, 'tests/web'))], ['/bench/', makeHandler(join(root, 'bench/web'))]];
  const server = createServer((req, res) => {
    for (const [prefix, handler] of mounts) {
      if (req.url.startsWith(prefix)) {
        req.url = req.url.slice(prefix.length - 1);
        handler(req, res);
        return;
      }
    }
    site(req, res);
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, server, close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }) };
}

// A site made from the page's sources and the assets, for tests of the host alone.
export function stagePageOnly() {
  const dir = mkdtempSync(join(tmpdir(), 'cpr-page-'));
  cpSync(join(root, 'assets'), join(dir, 'assets'), { recursive: true });
  execFileSync(process.execPath, [join(root, 'platform/backends/web/page/stage.mjs'), dir], { stdio: 'ignore' });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// A browser of `engine` (Chromium unless named; extraArgs are Chromium's): { engine, browser,
// close }, the browser with puppeteer's createBrowserContext, newPage and close.
export async function launch({ engine = 'chromium', extraArgs = [] } = {}) {
  const id = typeof engine === 'string' ? engine : engine.id;
  if (id === 'firefox') return launchFirefox();
  if (id === 'webkit') return { engine: ENGINES.webkit, ...(await launchWebKit()) };
  if (id !== 'chromium') throw new Error(`no engine ${id}`);
  return { engine: ENGINES.chromium, ...(await launchChromium(extraArgs)) };
}

// Firefox over WebDriver BiDi, with a profile of its own (puppeteer makes and removes it).
// Its pages open in windows of their own: a tab behind another is hidden, and Firefox holds
// back a hidden page's frames and timers, as a phone does, which would slow a page that
// runs beside another to a crawl.
const firefoxBrowsers = new WeakSet();
async function launchFirefox() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: true,
    defaultViewport: null,
    protocolTimeout: 120000,
    extraPrefsFirefox: {
      // Sound without a gesture, as the other engines are started; the page's own lock
      // is tested in Chromium.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
    },
  });
  firefoxBrowsers.add(browser);
  return {
    engine: ENGINES.firefox,
    browser,
    async close() {
      await browser.close().catch(() => {});
    },
  };
}

async function launchChromium(extraArgs) {
  const userDataDir = mkdtempSync(join(tmpdir(), 'cpr-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`,
    '--window-size=1280,720', '--force-device-scale-factor=1',
    '--autoplay-policy=no-user-gesture-required',
    ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    defaultViewport: null,
    protocolTimeout: 120000,
  });
  return {
    browser,
    userDataDir,
    async close() {
      await browser.close().catch(() => {});
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// A page whose console lines are kept; waitForLine resolves at the first line matching.
export async function openPage(browser, url, { width = 1280, height = 720, scale = 1, touch = false } = {}) {
  const owner = typeof browser.browser === 'function' ? browser.browser() : browser;
  const page = await browser.newPage(firefoxBrowsers.has(owner) ? { type: 'window' } : undefined);
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  const lines = [];
  const waiters = [];
  const errors = [];
  page.on('console', (m) => {
    const line = m.text();
    lines.push(line);
    for (const w of [...waiters]) {
      if (w.match(line)) {
        waiters.splice(waiters.indexOf(w), 1);
        w.resolve(line);
      }
    }
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const waitForLine = (pattern, timeout = 30000) => {
    const match = typeof pattern === 'string' ? (l) => l.includes(pattern) : (l) => pattern.test(l);
    const seen = lines.find(match);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        if (waiters.includes(w)) {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`no console line ${pattern} within ${timeout} ms; the last lines:\n${lines.slice(-15).join('\n')}${errors.length ? `\npage errors:\n${errors.join('\n')}` : ''}`));
        }
      }, timeout);
      const w = {
        match,
        resolve: (line) => {
          clearTimeout(timer);
          resolve(line);
        },
      };
      waiters.push(w);
    });
  };
  if (url) await page.goto(url, { waitUntil: 'load' });
  return { page, lines, errors, waitForLine };
}

export function siteBuilt() {
  return existsSync(join(siteDir, 'cpr-trainer.wasm')) && existsSync(join(siteDir, 'index.html'));
}
