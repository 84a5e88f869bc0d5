// The built site is only the site, and the server serves only it: the folder holds what a web
// host serves and nothing of the build's own work; hidden paths and links out of the site are
// not found; every answer carries the security headers, and the trainer starts under them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync, mkdirSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join, relative, sep } from 'node:path';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';
import { parseHeadersFile } from '../../platform/backends/web/page/headers.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// What a site may hold at its top: the page, the trainer and what they load, the instructor's page.
const TOP_LEVEL = new Set([
  '_headers', 'assets', 'cpr-trainer.data', 'cpr-trainer.js', 'cpr-trainer.wasm', 'host', 'index.html',
  'manifest.webmanifest', 'page.css', 'sw.js', 'vendor', 'THIRD-PARTY-NOTICES', 'LICENSE', 'icons', 'class',
]);
// Build work that must never be published (paths, compiler flags, objects).
const BUILD_WORK = /(^|\/)(CMakeCache\.txt|compile_commands\.json|build\.ninja|CMakeFiles)$|\.(o|a|pch|gch|ninja_log|cmake)$/;

function filesBelow(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...filesBelow(full));
    else out.push(relative(siteDir, full).split(sep).join('/'));
  }
  return out;
}

function get(url, path) {
  return new Promise((resolve, reject) => {
    // A raw path, as a client may send it, without the URL parser tidying it first.
    const { hostname, port } = new URL(url);
    const req = request({ hostname, port, path, method: 'GET' }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the built site', { skip }, () => {
  test('holds only what a web host serves', () => {
    const top = readdirSync(siteDir);
    assert.deepEqual(top.filter((n) => !TOP_LEVEL.has(n)), [], `unexpected at the site's top: ${top.join(', ')}`);
    const files = filesBelow(siteDir);
    assert.deepEqual(files.filter((f) => f.split('/').some((p) => p.startsWith('.'))), [], 'hidden files in the site');
    assert.deepEqual(files.filter((f) => BUILD_WORK.test(f)), [], 'build work in the site');
    const bytes = files.reduce((sum, f) => sum + statSync(join(siteDir, f)).size, 0);
    assert.ok(bytes < 20 * 1024 * 1024, `the site is ${(bytes / 1048576).toFixed(1)} MB`);
  });

  test('lists the headers every answer must carry', () => {
    const headers = parseHeadersFile(readFileSync(join(siteDir, '_headers'), 'utf8'));
    const csp = headers['Content-Security-Policy'];
    assert.ok(csp, 'no Content-Security-Policy in _headers');
    for (const directive of ["default-src 'self'", "frame-ancestors 'none'", "object-src 'none'", "base-uri 'none'"]) {
      assert.ok(csp.includes(directive), `${directive} missing from ${csp}`);
    }
    assert.ok(!/unsafe-inline|'unsafe-eval'/.test(csp), `the policy allows inline or eval'd code: ${csp}`);
    assert.equal(headers['Referrer-Policy'], 'no-referrer');
  });
});

describe('the site server', { skip }, () => {
  let server;
  let outside;
  let linked;
  before(async () => {
    server = await serve(siteDir);
    // A small site with links out of it, and a hidden file.
    outside = mkdtempSync(join(tmpdir(), 'cpr-outside-'));
    writeFileSync(join(outside, 'secret.txt'), 'not for the web\n');
    linked = mkdtempSync(join(tmpdir(), 'cpr-linked-site-'));
    writeFileSync(join(linked, 'index.html'), '<!doctype html><title>t</title>\n');
    writeFileSync(join(linked, '.env'), 'KEY=1\n');
    mkdirSync(join(linked, 'inner'));
    writeFileSync(join(linked, 'inner', 'page.txt'), 'inside\n');
    symlinkSync(join(outside, 'secret.txt'), join(linked, 'secret.txt'));
    symlinkSync(outside, join(linked, 'out'));
    symlinkSync(join(linked, 'inner', 'page.txt'), join(linked, 'alias.txt'));
  });
  after(async () => {
    await server?.close();
    rmSync(outside, { recursive: true, force: true });
    rmSync(linked, { recursive: true, force: true });
  });

  test('answers the page with the security headers', async () => {
    const answer = await get(server.url, '/');
    assert.equal(answer.status, 200);
    const expected = parseHeadersFile(readFileSync(join(siteDir, '_headers'), 'utf8'));
    for (const [name, value] of Object.entries(expected)) assert.equal(answer.headers[name.toLowerCase()], value, name);
  });

  test('does not find hidden paths, build work or paths out of the site', async () => {
    const paths = ['/.git/config', '/.build/wasm/CMakeCache.txt', '/host/.hidden', '/%2e%2e/%2e%2e/etc/passwd',
      '/..%2f..%2fetc/passwd', '/assets/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/%00index.html', '/..\\..\\etc\\passwd'];
    for (const path of paths) {
      const answer = await get(server.url, path);
      assert.equal(answer.status, 404, `${path}: ${answer.status}`);
      assert.ok(answer.headers['content-security-policy'], `${path}: a 404 without the policy`);
    }
  });

  test('sends a folder asked for without its slash to the folder, within the site', async () => {
    const own = await serve(linked);
    try {
      writeFileSync(join(linked, 'inner', 'index.html'), '<!doctype html><title>inner</title>\n');
      for (const [path, location] of [['/inner', '/inner/'], ['/inner?a=1', '/inner/?a=1']]) {
        const answer = await get(own.url, path);
        assert.equal(answer.status, 301, path);
        assert.equal(answer.headers.location, location, path);
      }
      assert.equal((await get(own.url, '/inner/')).status, 200);
      assert.equal((await get(own.url, '/out')).status, 404, 'a link out of the site is no folder of it');
    } finally {
      await own.close();
    }
  });

  test('does not follow a link out of the site', async () => {
    const own = await serve(linked);
    try {
      assert.equal((await get(own.url, '/inner/page.txt')).status, 200);
      assert.equal((await get(own.url, '/alias.txt')).status, 200, 'a link within the site is served');
      for (const path of ['/secret.txt', '/out/secret.txt', '/.env']) {
        assert.equal((await get(own.url, path)).status, 404, path);
      }
    } finally {
      await own.close();
    }
  });

  test('the manifest names the installed app and its icons, the maskable one and the iPhone one opaque', async () => {
    const manifest = JSON.parse(readFileSync(join(siteDir, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.lang, 'en');
    assert.ok(manifest.id, 'the manifest has an id');
    const sizes = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort();
    assert.deepEqual(sizes, ['192x192 any', '512x512 any', '512x512 maskable']);
    const html = readFileSync(join(siteDir, 'index.html'), 'utf8');
    const touch = /<link rel="apple-touch-icon" href="([^"]+)" sizes="180x180">/.exec(html);
    assert.ok(touch, 'an apple-touch-icon of 180 px');
    const browser = await launch();
    try {
      const { page } = await openPage(browser.browser, `${server.url}manifest.webmanifest`);
      const icons = [...manifest.icons.map((i) => ({ src: i.src, size: Number(i.sizes.split('x')[0]), opaque: i.purpose === 'maskable' })),
        { src: touch[1], size: 180, opaque: true }];
      for (const icon of icons) {
        const seen = await page.evaluate(async (src) => {
          const img = new Image();
          img.src = src;
          await img.decode();
          const c = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
          const g = c.getContext('2d');
          g.drawImage(img, 0, 0);
          const corner = g.getImageData(0, 0, 1, 1).data[3];
          return { width: img.naturalWidth, height: img.naturalHeight, corner };
        }, `${server.url}${icon.src}`);
        assert.deepEqual([seen.width, seen.height], [icon.size, icon.size], icon.src);
        if (icon.opaque) assert.equal(seen.corner, 255, `${icon.src} is not opaque`);
      }
    } finally {
      await browser.close();
    }
  });

  test('the trainer starts to the menu under the policy, with nothing refused', async () => {
    const browser = await launch();
    try {
      const { page, lines, errors, waitForLine } = await openPage(browser.browser, null);
      const refused = [];
      await page.evaluateOnNewDocument(() => {
        document.addEventListener('securitypolicyviolation', (e) => console.error(`[csp] refused ${e.violatedDirective} ${e.blockedURI}`));
      });
      page.on('console', (m) => {
        if (/\[csp\]|Content Security Policy/.test(m.text())) refused.push(m.text());
      });
      await page.goto(`${server.url}?locale=en&offline=no`, { waitUntil: 'load' });
      await waitForLine('Did Enter MainScene Scene', 60000);
      assert.deepEqual(refused, [], lines.slice(-10).join('\n'));
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
});
