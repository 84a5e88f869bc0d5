// `scripts/web serve --class` as a program: what it prints, the policy that lets the pages
// reach the relay, and the class's results through a kill -9 of the whole server and a
// restart. The server runs as a child over a small site of its own on 127.0.0.1.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client, hello, instructor, phoneId, result, tempDir } from './helpers.mjs';

const SERVE = fileURLToPath(new URL('../../scripts/web-serve.mjs', import.meta.url));

const cleanups = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

function site() {
  const dir = tempDir(cleanups, 'cpr-class-serve-');
  mkdirSync(join(dir, 'site'));
  writeFileSync(join(dir, 'site', 'index.html'), '<!doctype html><title>trainer</title>\n');
  writeFileSync(
    join(dir, 'site', '_headers'),
    "/*\n  Content-Security-Policy: default-src 'self'; connect-src 'self'; object-src 'none'\n",
  );
  return dir;
}

// The server as a child; settles with what it printed once it has said where the class's files are.
function serve(dir, args = ['--class']) {
  const child = spawn(process.execPath, [SERVE, '--dir', join(dir, 'site'), '--port', '0', ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  cleanups.push(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const files = /The class's files: (\S+)/.exec(out);
      if (!files) return;
      const origin = /Serving \S+ at (http:\/\/127\.0\.0\.1:\d+)\//.exec(out)[1];
      const key = /the instructor opens http:\/\/127\.0\.0\.1:\d+\/class\/#key=([A-Za-z0-9_-]{43})\n/.exec(out)[1];
      resolve({ child, out, origin, key, classDir: files[1], url: `${origin.replace(/^http/, 'ws')}/class/relay` });
    });
    child.once('exit', (code) => reject(Object.assign(new Error(`exited ${code}: ${err}`), { code, err })));
  });
}

const exited = (child) => new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

function linesOf(file) {
  const lines = readFileSync(file, 'utf8').split('\n');
  const tail = lines.pop();
  return { whole: lines.map((l) => JSON.parse(l)), tail };
}

describe('scripts/web serve --class', { timeout: 60000 }, () => {
  test('prints the instructor address once, where the files are, and lets the pages connect to the relay', async () => {
    const dir = site();
    const s = await serve(dir);
    assert.equal(s.out.split('#key=').length, 2, 'the key once');
    assert.equal(s.classDir, join(dir, 'class'));
    const policy = await new Promise((resolve, reject) => {
      get(`${s.origin}/`, (res) => {
        res.resume();
        resolve(res.headers['content-security-policy']);
      }).on('error', reject);
    });
    const connect = policy.split('; ').find((d) => d.startsWith('connect-src'));
    assert.equal(connect, `connect-src 'self' ${s.origin.replace('http:', 'ws:')}`);
    const inst = await instructor(new Client(s.url, s.origin), s.key);
    assert.equal(inst.messages[0].address, `${s.origin}/?class=${inst.messages[0].code}`);
    assert.ok(!s.out.includes(inst.messages[0].code), 'the code is shown on the instructor page only');
  });

  test('keeps every acknowledged result through a kill -9, and takes them all again after it once', async () => {
    const dir = site();
    const first = await serve(dir);
    const inst = await instructor(new Client(first.url, first.origin), first.key);
    const code = inst.messages[0].code;
    const phones = [phoneId(1), phoneId(2)];
    const acked = new Set();
    let killed = false;
    const sent = [];
    for (const phone of phones) {
      const c = new Client(first.url, first.origin);
      await c.opened;
      c.send(hello(code, phone));
      await c.waitType('welcome');
      sent.push({ phone, client: c });
    }
    const died = exited(first.child);
    for (const { phone, client } of sent) {
      client.ws.on('message', (d) => {
        const m = JSON.parse(String(d));
        if (m.type !== 'ack') return;
        acked.add(`${phone} ${m.id}`);
        // Killed while the other results are still being written.
        if (acked.size >= 10 && !killed) {
          killed = true;
          first.child.kill('SIGKILL');
        }
      });
      for (let i = 0; i < 15; ++i) client.send(result(`run-${i}`));
    }
    assert.equal((await died).signal, 'SIGKILL');
    await Promise.all(sent.map((p) => p.client.closed));
    // Most often the kill comes while results are being written; on a busy machine the relay
    // may have written them all by then, and what follows holds all the same.
    assert.ok(acked.size >= 10, `${acked.size} acknowledged before the kill`);
    const file = join(first.classDir, 'results.jsonl');
    const before = linesOf(file);
    const stored = new Set(before.whole.map((l) => `${l.phone} ${l.id}`));
    for (const a of acked) assert.ok(stored.has(a), `${a} was acknowledged and is on the disk`);

    const second = await serve(dir);
    assert.equal(second.classDir, first.classDir);
    for (const [i, phone] of phones.entries()) {
      const c = new Client(second.url, second.origin);
      await c.opened;
      c.send(hello(code, phone));
      assert.equal((await c.waitType('welcome')).trainee, i + 1);
      for (let n = 0; n < 15; ++n) c.send(result(`run-${n}`));
      await c.waitFor((m, k) => m.type === 'ack' && k === 15);
      c.close();
    }
    const after = linesOf(file);
    assert.equal(after.tail, '');
    const keys = after.whole.map((l) => `${l.phone} ${l.id}`);
    assert.equal(keys.length, 30);
    assert.equal(new Set(keys).size, 30, 'each result once');
    const again = await instructor(new Client(second.url, second.origin), first.key);
    assert.deepEqual(
      again.messages[0].trainees.map((t) => t.results),
      [15, 15],
    );
  });

  test('refuses a wildcard address for a class: no phone could open the origin it would admit', async () => {
    const dir = site();
    for (const host of ['0.0.0.0', '::']) {
      await assert.rejects(serve(dir, ['--class', '--host', host]), (e) => e.code === 2 && /--class needs the address the phones open/.test(e.err), host);
    }
    assert.ok(!existsSync(join(dir, 'class')), 'no class was made');
  });

  test('does not start over a class it cannot read, and says how to go on', async () => {
    const dir = site();
    mkdirSync(join(dir, 'class'));
    writeFileSync(join(dir, 'class', 'class.json'), '{"version":1,');
    await assert.rejects(serve(dir), (e) => e.code === 1 && /the class cannot start: .*--new-class/.test(e.err));
    const s = await serve(dir, ['--new-class']);
    assert.ok(s.out.includes('#key='));
  });
});
