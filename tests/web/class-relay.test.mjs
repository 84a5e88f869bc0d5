// The built site served with the class relay (`scripts/web serve --class`): the trainer's page,
// under the policy the server sends, reaches the relay on its own origin in each engine
// ('self' alone does not cover ws: in every one of them). The relay's own behaviour is held by
// tests/class.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { enginesFor, launch, openPage, root, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

describe('the class relay from the site', { skip }, () => {
  let dir;
  let server;
  let origin;
  let key;
  before(async () => {
    // The site by a link, so that the class's files go beside the link, not beside the build.
    dir = mkdtempSync(join(tmpdir(), 'cpr-web-class-'));
    symlinkSync(siteDir, join(dir, 'site'));
    server = spawn(
      process.execPath,
      [join(root, 'scripts/web-serve.mjs'), '--dir', join(dir, 'site'), '--port', '0', '--class'],
      {
        stdio: ['ignore', 'pipe', 'inherit'],
      },
    );
    let out = '';
    await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => {
        out += d;
        const m = /the instructor opens (http:\/\/127\.0\.0\.1:\d+)\/class\/#key=([A-Za-z0-9_-]+)\n/.exec(out);
        if (m) {
          [, origin, key] = m;
          resolve();
        }
      });
      server.once('exit', (code) => reject(new Error(`the server exited with ${code}: ${out}`)));
    });
  });
  after(() => {
    server?.kill();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  for (const engine of enginesFor()) {
    test(`the page joins the relay as an instructor in ${engine.title}`, async () => {
      const browser = await launch({ engine });
      try {
        const { page, lines } = await openPage(browser.browser, `${origin}/`, { width: 640, height: 360 });
        const answer = await page.evaluate(
          (k) =>
            new Promise((resolve) => {
              const ws = new WebSocket(`${location.origin.replace(/^http/, 'ws')}/class/relay`);
              ws.onopen = () => ws.send(JSON.stringify({ v: 1, type: 'instructor', key: k }));
              ws.onmessage = (e) => {
                const m = JSON.parse(e.data);
                ws.close();
                resolve({ type: m.type, address: m.address });
              };
              ws.onerror = () => resolve({ error: 'the connection failed' });
            }),
          key,
        );
        assert.equal(answer.type, 'class', `${JSON.stringify(answer)}\n${lines.slice(-10).join('\n')}`);
        assert.match(answer.address, new RegExp(`^${origin}/\\?class=[A-Z2-9]{8}$`));
      } finally {
        await browser.close();
      }
    });
  }
});
