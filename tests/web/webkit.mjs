// WebKitGTK for the browser tests: Debian's WebKitWebDriver on Xvfb displays of its own,
// spoken to in plain W3C WebDriver (a few HTTP calls), starting webkit-browser.py for each
// session. What the tests use of puppeteer's interface is given on top:
//   browser.createBrowserContext() / newPage() / close()
//   context.newPage() / close()      a context is a session: a browser process with storage
//                                    of its own, started at its first navigation
//   page.goto / reload / url / evaluate / waitForFunction / evaluateOnNewDocument /
//        setViewport / screenshot / close / on('console' | 'pageerror')
// Console lines and uncaught errors come from the browser's console file; the pages of one
// context share it.
import { spawn } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const BROWSER = fileURLToPath(new URL('webkit-browser.py', import.meta.url));
const CONSOLE_POLL_MS = 20;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X display of its own: Xvfb picks a free number and tells it on a pipe.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let told = '';
    let said = '';
    xvfb.stderr.on('data', (d) => { said += d; });
    xvfb.stdio[3].on('data', (d) => {
      told += d;
      if (told.includes('\n')) resolve({ process: xvfb, display: `:${told.trim()}` });
    });
    xvfb.once('error', (e) => reject(new Error(`Xvfb: ${e.message} (install Debian's xvfb)`)));
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${said.slice(-500)}`)));
  });
}

class WebDriverError extends Error {}

async function call(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) {
    const { error = response.status, message = '' } = answer.value ?? {};
    throw new WebDriverError(`WebDriver ${method} ${path}: ${error}: ${message}`);
  }
  return answer.value;
}

// A function and its arguments as one script for Execute Async Script: its value, or its
// exception as text.
function asyncScript(fn, args) {
  const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
  return {
    script: `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${source}).apply(null, ${JSON.stringify(args)}))
        .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ thrown: String(e && e.stack || e) }));`,
    args: [],
  };
}

class Page {
  constructor(context) {
    this.context = context;
    this.handle = null;
    this.size = { width: 1280, height: 720 };
    this.listeners = { console: [], pageerror: [] };
    this.closed = false;
  }

  on(event, fn) {
    (this.listeners[event] ??= []).push(fn);
    return this;
  }

  emit(event, value) {
    for (const fn of this.listeners[event] ?? []) fn(value);
  }

  async command(method, path, body) {
    const session = await this.context.session(this);
    await this.context.focus(this);
    return call(this.context.base, method, `/session/${session}${path}`, body);
  }

  async setViewport({ width = 1280, height = 720 } = {}) {
    this.size = { width, height };
    if (this.context.id) await this.command('POST', '/window/rect', { width, height });
  }

  async evaluateOnNewDocument(fn, ...args) {
    if (this.context.id) throw new Error('WebKit: evaluateOnNewDocument before the context\'s first navigation only');
    const source = typeof fn === 'function' ? `(${fn})(...${JSON.stringify(args)});` : String(fn);
    this.context.preloads.push(source);
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
    this.address = await this.command('GET', '/url');
    return null;
  }

  async reload() {
    await this.command('POST', '/refresh', {});
    this.address = await this.command('GET', '/url');
    return null;
  }

  // As puppeteer's, at once: the address as of the last navigation the test made.
  url() {
    return this.address ?? 'about:blank';
  }

  async evaluate(fn, ...args) {
    const out = await this.command('POST', '/execute/async', asyncScript(fn, args));
    if (out && 'thrown' in out) throw new Error(`Evaluation failed: ${out.thrown}`);
    return out?.value ?? undefined;
  }

  // Polls until `fn` answers truthy (puppeteer's polling: a number of ms; 'raf' and
  // 'mutation' poll every 50 ms here).
  async waitForFunction(fn, { timeout = 30000, polling = 50 } = {}, ...args) {
    const every = typeof polling === 'number' ? polling : 50;
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`Waiting failed: ${timeout} ms exceeded for ${String(fn).slice(0, 200)}`);
      await sleep(every);
    }
  }

  async screenshot({ encoding = 'binary' } = {}) {
    const shot = await this.command('GET', '/screenshot');
    return encoding === 'base64' ? shot : Buffer.from(shot, 'base64');
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.context.closePage(this);
  }
}

class Context {
  constructor(driver) {
    this.driver = driver;
    this.id = null;
    this.starting = null;
    this.preloads = [];
    this.pages = [];
    this.current = null;
    this.dir = mkdtempSync(join(tmpdir(), 'cpr-webkit-'));
    this.consoleFile = join(this.dir, 'console.jsonl');
    writeFileSync(this.consoleFile, '');
    this.consoleAt = 0;
    this.consoleRest = '';
    this.poller = null;
  }

  async newPage() {
    const page = new Page(this);
    this.pages.push(page);
    if (this.id) {
      const { handle } = await call(this.base, 'POST', `/session/${this.id}/window/new`, { type: 'window' });
      page.handle = handle;
    }
    return page;
  }

  // The session, started at the first command with the first page's size and the preloads.
  session(page) {
    this.starting ??= (async () => {
      const args = ['--automation', '--data-dir', join(this.dir, 'data'), '--console', this.consoleFile, '--size', `${page.size.width}x${page.size.height}`];
      this.preloads.forEach((source, i) => {
        const file = join(this.dir, `preload-${i}.js`);
        writeFileSync(file, source);
        args.push('--preload', file);
      });
      this.base = await this.driver.start();
      const created = await call(this.base, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BROWSER, args } } },
      });
      this.id = created.sessionId;
      await call(this.base, 'POST', `/session/${this.id}/timeouts`, { script: 300000, pageLoad: 120000 });
      page.handle = await call(this.base, 'GET', `/session/${this.id}/window`);
      this.current = page;
      this.poller = setInterval(() => this.readConsole(), CONSOLE_POLL_MS);
      return this.id;
    })();
    return this.starting;
  }

  async focus(page) {
    if (this.current === page || !page.handle) return;
    await call(this.base, 'POST', `/session/${this.id}/window`, { handle: page.handle });
    this.current = page;
  }

  readConsole() {
    const fd = openSync(this.consoleFile, 'r');
    try {
      const buffer = Buffer.alloc(1 << 16);
      for (;;) {
        const n = readSync(fd, buffer, 0, buffer.length, this.consoleAt);
        if (n <= 0) break;
        this.consoleAt += n;
        this.consoleRest += buffer.subarray(0, n).toString('utf8');
      }
    } finally {
      closeSync(fd);
    }
    const records = this.consoleRest.split('\n');
    this.consoleRest = records.pop();
    for (const record of records) {
      if (!record) continue;
      const { level, text } = JSON.parse(record);
      for (const page of this.pages) {
        if (level === 'pageerror') page.emit('pageerror', new Error(text));
        else page.emit('console', { text: () => text, type: () => level });
      }
    }
  }

  async closePage(page) {
    this.pages.splice(this.pages.indexOf(page), 1);
    if (!this.pages.length) return this.close();
    if (page.handle) {
      await this.focus(page);
      await call(this.base, 'DELETE', `/session/${this.id}/window`);
      this.current = null;
    }
  }

  async close() {
    if (this.closing) return this.closing;
    this.closing = (async () => {
      if (this.starting) {
        await this.starting.catch(() => {});
        if (this.id) await call(this.base, 'DELETE', `/session/${this.id}`).catch(() => {});
        this.driver.stop(this.base);
      }
      clearInterval(this.poller);
      if (this.id) this.readConsole();
      this.driver.contexts.delete(this);
      rmSync(this.dir, { recursive: true, force: true });
    })();
    return this.closing;
  }
}

// A WebKitWebDriver for each context (it holds one session at a time), each on an Xvfb
// display of its own: windows on one display cover each other, and WebKit holds back the
// frames of a covered page as of a hidden one. { browser, close }.
export async function launchWebKit() {
  const drivers = new Map(); // base address -> [driver, display]
  const driver = {
    contexts: new Set(),
    async start() {
      const xvfb = await startXvfb();
      const port = await freePort();
      let said = '';
      const child = spawn('WebKitWebDriver', [`--port=${port}`], {
        env: { ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      child.stdout.on('data', (d) => { said = (said + d).slice(-4000); });
      child.stderr.on('data', (d) => { said = (said + d).slice(-4000); });
      const base = `http://127.0.0.1:${port}`;
      drivers.set(base, [child, xvfb.process]);
      for (;;) {
        if (child.exitCode !== null || child.signalCode !== null) throw new Error(`WebKitWebDriver ended: ${said}`);
        if (await call(base, 'GET', '/status').then((s) => s?.ready !== false, () => false)) return base;
        await sleep(50);
      }
    },
    stop(base) {
      for (const p of drivers.get(base) ?? []) p.kill();
      drivers.delete(base);
    },
  };
  const context = () => {
    const c = new Context(driver);
    driver.contexts.add(c);
    return c;
  };
  const browser = {
    createBrowserContext: async () => context(),
    // A page of a context of its own, which goes with the page.
    newPage: async () => context().newPage(),
    close: async () => {
      await Promise.all([...driver.contexts].map((c) => c.close()));
      for (const base of [...drivers.keys()]) driver.stop(base);
    },
  };
  return { browser, close: () => browser.close() };
}
