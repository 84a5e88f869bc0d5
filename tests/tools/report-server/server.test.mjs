// The report server: what it takes and stores, what it refuses and why, its CORS answers, its
// limits, and what it remembers across a restart. Each test runs a server of its own on
// 127.0.0.1 over a folder of its own.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { appendFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeReportHandler, REPORT_PATH } from '../../../tools/report-server/server.mjs';

const SERVER = fileURLToPath(new URL('../../../tools/report-server/server.mjs', import.meta.url));
const record = (message, extra = {}) => ({
  appName: 'CPR Trainer', reportId: 'web-0123456789abcdef1700000000', appVersion: '1.0', appEnv: 'device',
  serverEnv: 'uat', manufacturer: 'Google', model: 'Android', platform: 'android', platformVersion: '14',
  logTime: 1700000000, logLevel: 'error', message, stackTrace: 'at raise', ...extra,
});

const cleanups = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

async function start(options = {}) {
  const dir = options.dir ?? mkdtempSync(join(tmpdir(), 'cpr-reports-'));
  if (!options.dir) cleanups.push(() => rmSync(dir, { recursive: true, force: true }));
  const lines = [];
  const server = createServer(makeReportHandler({ ...options, dir, log: (l) => lines.push(l) }));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  cleanups.push(() => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  }));
  return { url: `http://127.0.0.1:${server.address().port}`, dir, lines };
}

function send(url, { method = 'POST', path = REPORT_PATH, body, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(`${url}${path}`, { method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json = null;
        try {
          json = JSON.parse(text);
        } catch {}
        resolve({ status: res.statusCode, headers: res.headers, text, json });
      });
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

function stored(dir) {
  return readdirSync(dir).filter((n) => n.endsWith('.jsonl')).sort()
    .flatMap((n) => readFileSync(join(dir, n), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)));
}

describe('the report server', () => {
  test('stores a report, a stored log and nothing, each confirmed with state 1', async () => {
    const { url, dir } = await start();
    const cases = [
      [JSON.stringify(record('one')), 1],
      [JSON.stringify([record('two'), record('three')]), 2],
      ['null', 0],
    ];
    let total = 0;
    for (const [body, count] of cases) {
      const answer = await send(url, { body, headers: { 'Content-Type': 'text/plain;charset=UTF-8' } });
      assert.equal(answer.status, 200, body);
      assert.deepEqual(answer.json, { state: 1 });
      total += count;
      assert.equal(stored(dir).length, total, body);
    }
    const lines = stored(dir);
    assert.deepEqual(lines.map((l) => l.record.message), ['one', 'two', 'three']);
    for (const l of lines) {
      assert.ok(!Number.isNaN(Date.parse(l.receivedAt)), l.receivedAt);
      assert.equal(l.from, '127.0.0.1');
    }
  });

  test('stores a record sent again (the start upload after the report) once', async () => {
    const { url, dir } = await start();
    await send(url, { body: JSON.stringify(record('crash')) });
    const again = await send(url, { body: JSON.stringify([record('crash'), record('later')]) });
    assert.deepEqual(again.json, { state: 1 });
    assert.deepEqual(stored(dir).map((l) => l.record.message), ['crash', 'later']);
  });

  test('refuses what is not a report, saying why, and keeps nothing', async () => {
    const { url, dir } = await start();
    const cases = [
      [{ body: 'not json' }, 400, /not JSON/],
      [{ body: '"text"' }, 400, /not an object/],
      [{ body: '[1, 2]' }, 400, /record 1 is not an object/],
      [{ body: JSON.stringify({ unrelated: 1 }) }, 400, /none of the report's fields/],
      [{ body: JSON.stringify(record({ nested: true })) }, 400, /message is not a plain value/],
      [{ body: JSON.stringify(Array.from({ length: 1001 }, () => record('x'))) }, 413, /more than 1000/],
      [{ body: '{}', path: '/other' }, 404, /no such path/],
      [{ method: 'GET' }, 405, /only POST/],
    ];
    for (const [req, status, reason] of cases) {
      const answer = await send(url, req);
      assert.equal(answer.status, status, JSON.stringify(req).slice(0, 80));
      assert.equal(answer.json?.state, 0);
      assert.match(answer.json.error, reason);
    }
    assert.deepEqual(stored(dir), []);
  });

  test('refuses a body beyond its size, declared or streamed', async () => {
    const { url, dir } = await start({ maxBody: 4096 });
    const big = JSON.stringify(record('x'.repeat(8192)));
    assert.equal((await send(url, { body: big })).status, 413);
    // Without a length (chunked), the server stops reading once it is past the limit.
    const chunked = await new Promise((resolve, reject) => {
      const req = request(`${url}${REPORT_PATH}`, { method: 'POST' }, (res) => {
        res.resume();
        resolve(res.statusCode);
      });
      req.on('error', (e) => (e.code === 'ECONNRESET' || e.code === 'EPIPE' ? resolve('reset') : reject(e)));
      for (let i = 0; i < 8; ++i) req.write('x'.repeat(1024));
      req.end();
    });
    assert.ok(chunked === 413 || chunked === 'reset', String(chunked));
    assert.deepEqual(stored(dir), []);
  });

  test('answers too many requests from one address with 429 and when to come back', async () => {
    let now = 600000;
    const { url } = await start({ rate: 3, now: () => now });
    for (let i = 0; i < 3; ++i) assert.equal((await send(url, { body: 'null' })).status, 200);
    const refused = await send(url, { body: 'null' });
    assert.equal(refused.status, 429);
    assert.ok(Number(refused.headers['retry-after']) >= 1);
    now += 2 * 60000;
    assert.equal((await send(url, { body: 'null' })).status, 200, 'a new minute lets the address in again');
  });

  test('sends the CORS headers the page on another origin needs', async () => {
    const any = await start();
    const preflight = await send(any.url, { method: 'OPTIONS', headers: { Origin: 'https://trainer.example', 'Access-Control-Request-Method': 'POST' } });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers['access-control-allow-origin'], '*');
    assert.match(preflight.headers['access-control-allow-methods'], /POST/);
    const posted = await send(any.url, { body: 'null', headers: { Origin: 'https://trainer.example' } });
    assert.equal(posted.headers['access-control-allow-origin'], '*');

    const listed = await start({ allowOrigins: ['https://trainer.example'] });
    const allowed = await send(listed.url, { body: 'null', headers: { Origin: 'https://trainer.example' } });
    assert.equal(allowed.headers['access-control-allow-origin'], 'https://trainer.example');
    const other = await send(listed.url, { body: 'null', headers: { Origin: 'https://elsewhere.example' } });
    assert.equal(other.headers['access-control-allow-origin'], undefined);
  });

  test('remembers what it stored across a restart, past a line a crash cut short', async () => {
    const first = await start();
    await send(first.url, { body: JSON.stringify(record('before')) });
    const [file] = readdirSync(first.dir);
    appendFileSync(join(first.dir, file), '{"receivedAt":"2027-01-01T00:00:00.000Z","rec');
    const second = await start({ dir: first.dir });
    const answer = await send(second.url, { body: JSON.stringify([record('before'), record('after')]) });
    assert.deepEqual(answer.json, { state: 1 });
    const text = readFileSync(join(first.dir, file), 'utf8');
    assert.equal(text.split('"message":"before"').length - 1, 1, 'stored once');
    assert.ok(text.includes('"message":"after"'));
  });

  test('answers 507 once its store is full, and stores nothing more', async () => {
    const { url, dir } = await start({ maxStored: 2048 });
    assert.equal((await send(url, { body: JSON.stringify(record('a'.repeat(1200))) })).status, 200);
    const full = await send(url, { body: JSON.stringify(record('b'.repeat(1200))) });
    assert.equal(full.status, 507);
    assert.equal(full.json.state, 0);
    assert.equal(stored(dir).length, 1);
  });

  test('as a program: says where it takes reports, and refuses bad options', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'cpr-reports-cli-'));
    cleanups.push(() => rmSync(dir, { recursive: true, force: true }));
    const child = spawn(process.execPath, [SERVER, '--port', '0', '--dir', dir], { stdio: ['ignore', 'pipe', 'pipe'] });
    cleanups.push(() => child.kill());
    const first = await new Promise((resolve, reject) => {
      child.stdout.once('data', (d) => resolve(String(d)));
      child.once('exit', (code) => reject(new Error(`exited ${code}`)));
    });
    const m = /Taking reports at (http:\/\/127\.0\.0\.1:\d+)\/ErrorLogFromApp\/ReportError\.php/.exec(first);
    assert.ok(m, first);
    assert.deepEqual((await send(m[1], { body: JSON.stringify(record('cli')) })).json, { state: 1 });

    for (const args of [['--port', 'x'], ['--allow-origin', 'https://a.example/path'], ['--what']]) {
      const bad = spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
      let err = '';
      bad.stderr.on('data', (d) => (err += d));
      const code = await new Promise((resolve) => bad.once('exit', resolve));
      assert.equal(code, 2, args.join(' '));
      assert.match(err, /report-server: /);
    }
  });
});
