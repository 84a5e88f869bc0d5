// A class end to end in Chromium: the site served with its class relay (scripts/web-serve.mjs
// --class, a process of its own), the instructor page, and three trainees' pages measuring
// recorded motion (a good run, a slow one, a shallow one). The tiles follow each trainee's
// live figures within a second of the phone sending them, the results table reads as each
// trainee's result screen, a wrong code and a malformed message are refused, and the relay
// killed (SIGKILL) and started again mid-run loses no result: the phones reconnect and send
// what they have not had acknowledged.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WebSocket } from 'ws';
import { launch, openPage, root, siteBuilt, siteDir, skipUnless } from './harness.mjs';
import { ENDED, RUN_SCRIPT, en, pageAddress, replayOf, replayingPage, resultOf, staggered } from './motion-replay.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;
const TRAINEES = ['good', 'slow', 'shallow'];

async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// The site's server with its relay, as an instructor starts it; resolves once it serves, with
// the instructor's address it printed.
function startServer(site, port) {
  const child = spawn(process.execPath, [join(root, 'scripts/web-serve.mjs'), '--dir', site, '--port', String(port), '--class'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the server did not start:\n${out}`)), 30000);
    const seen = (chunk) => {
      out += chunk;
      const m = /the instructor opens (\S+)/.exec(out);
      if (m && /Serving /.test(out)) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the server ended (${code}):\n${out}`));
    });
  });
  return { child, ready, output: () => out };
}

function killed(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill('SIGKILL');
  });
}

// How a connection to the relay ends, after the frames given.
function refusal(port, frames) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/class/relay`, { origin: `http://127.0.0.1:${port}` });
    const timer = setTimeout(() => reject(new Error('the relay kept the connection')), 20000);
    ws.on('open', () => {
      for (const f of frames) ws.send(typeof f === 'string' ? f : JSON.stringify(f));
    });
    ws.on('close', (code, reason) => {
      clearTimeout(timer);
      resolve({ code, reason: reason.toString() });
    });
    ws.on('error', () => {});
  });
}

// In the trainee's page: every frame it sends to the relay, with the time it went.
function recordSends() {
  globalThis.classSent = [];
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    globalThis.classSent.push({ at: Date.now(), data: String(data) });
    return send.call(this, data);
  };
}

// In the instructor's page: every frame it receives, with the time it came.
function recordReceipts() {
  globalThis.classReceived = [];
  const Native = WebSocket;
  globalThis.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => globalThis.classReceived.push({ at: Date.now(), data: String(e.data) }));
    }
  };
}

const number = (text) => (text.match(/-?\d+(?:\.\d+)?/) ? Number(text.match(/-?\d+(?:\.\d+)?/)[0]) : null);

describe('a class of three trainees in Chromium', { skip: skip || skipUnless('chromium') }, () => {
  let work;
  let site;
  let port;
  let server;
  let chromium;
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    work = mkdtempSync(join(tmpdir(), 'cpr-class-'));
    site = join(work, 'site');
    cpSync(siteDir, site, { recursive: true });
    mkdirSync(join(site, 'run-scripts'));
    writeFileSync(join(site, 'run-scripts', 'class-run.txt'), RUN_SCRIPT);
    port = await freePort();
    server = startServer(site, port);
    await server.ready;
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    if (server) await killed(server.child);
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test('a wrong code and a malformed message are refused with their reasons', async () => {
    const { code } = JSON.parse(readFileSync(join(work, 'class', 'class.json'), 'utf8'));
    const wrong = code === 'AAAAAAAA' ? 'BBBBBBBB' : 'AAAAAAAA';
    const phone = 'test-phone-0000000001';
    assert.deepEqual(await refusal(port, [{ v: 1, type: 'hello', code: wrong, phone, lang: 'en' }]), { code: 1008, reason: 'wrong code' });
    assert.deepEqual(await refusal(port, [{ v: 1, type: 'hello', code, phone, lang: 'en' }, { v: 1, type: 'live', seq: 'one' }]), { code: 1008, reason: 'malformed' });
    assert.deepEqual(await refusal(port, ['not json']), { code: 1008, reason: 'malformed' });
  });

  test('the tiles follow the live figures, the table reads as the result screens, and a relay killed mid-run loses nothing', { timeout: 300000 }, async () => {
    const instructorAddress = await server.ready;
    const { code } = JSON.parse(readFileSync(join(work, 'class', 'class.json'), 'utf8'));
    const base = `http://127.0.0.1:${port}/`;

    const instructor = await openPage(chromium.browser, null, { width: 1366, height: 768 });
    await instructor.page.evaluateOnNewDocument(recordReceipts);
    await instructor.page.goto(instructorAddress, { waitUntil: 'load' });
    await instructor.page.waitForFunction((c) => document.getElementById('code')?.textContent.replace(/\W/g, '') === c, { timeout: 20000 }, code);

    const runs = [];
    for (const name of TRAINEES) {
      await staggered();
      // In real time: a phone's clock sped up would send its live figures faster than the relay allows.
      const run = await replayingPage(null, replayOf(name, 60, { speed: 1 }), chromium);
      await run.page.evaluateOnNewDocument(recordSends);
      await run.page.goto(pageAddress(base, { offline: 'no', class: code, script: 'run-scripts/class-run.txt' }), { waitUntil: 'load' });
      runs.push({ name, ...run });
    }
    try {
      // Every trainee measuring, with figures on their tile.
      const tilesNow = () => instructor.page.evaluate(() => [...document.querySelectorAll('li.tile')].map((t) => t.innerText.replace(/\s+/g, ' ')));
      await instructor.page
        .waitForFunction(
          (n) => {
            const tiles = [...document.querySelectorAll('li.tile')];
            // (The refusals' phone, which said hello rightly first, has a tile too.)
            return tiles.filter((t) => [...t.querySelectorAll('.figure-value')].some((v) => /\d/.test(v.textContent))).length >= n;
          },
          { timeout: 60000, polling: 100 },
          TRAINEES.length,
        )
        .catch(async (e) => {
          const lines = runs.map((r) => `${r.name}: ${r.lines.slice(-8).join(' | ')}`).join('\n');
          throw new Error(`${e.message}: the tiles ${JSON.stringify(await tilesNow())}\n${lines}`);
        });

      // The relay goes, hard, while they measure, and comes back on the same port.
      await killed(server.child);
      server = startServer(site, port);
      await server.ready;

      // Each run ends on its result screen.
      const ended = await Promise.all(runs.map((r) => r.waitForLine(ENDED, 150000)));
      for (const [i, line] of ended.entries()) assert.equal(Number(ENDED.exec(line)[1]), 0, `${runs[i].name}: the script failed\n${runs[i].lines.slice(-10).join('\n')}`);
      for (const r of runs) assert.deepEqual(r.errors, [], `${r.name}: page errors`);

      // Every result reached the class's file once, and the table, in time.
      const table = () =>
        instructor.page.evaluate(() =>
          [...document.querySelectorAll('#result-rows tr')].map((tr) => ({ trainee: Number(tr.dataset.trainee), cells: [...tr.children].map((c) => c.textContent.trim()) })),
        );
      await instructor.page.waitForFunction((n) => document.querySelectorAll('#result-rows tr').length >= n, { timeout: 60000, polling: 200 }, TRAINEES.length);
      const stored = readFileSync(join(work, 'class', 'results.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
      assert.equal(stored.length, TRAINEES.length, 'one result a trainee in results.jsonl');
      const rows = await table();
      assert.equal(rows.length, TRAINEES.length, JSON.stringify(rows));

      for (const r of runs) {
        const sent = (await r.page.evaluate(() => globalThis.classSent)).map((s) => ({ at: s.at, message: JSON.parse(s.data) }));
        const hello = sent.find((s) => s.message.type === 'hello');
        assert.ok(hello, `${r.name}: said hello`);
        const result = sent.filter((s) => s.message.type === 'result').at(-1)?.message;
        assert.ok(result, `${r.name}: sent its result`);
        const mine = stored.find((s) => s.id === result.id);
        assert.ok(mine, `${r.name}: its result is in the class's file`);
        const row = rows.find((x) => x.trainee === mine.trainee);
        assert.ok(row, `${r.name}: a row for trainee ${mine.trainee}`);
        // The row reads as the trainee's result screen.
        const screen = resultOf(r.lines);
        const cells = row.cells;
        const want = { rate: screen.badges.rate.value, pause: screen.badges.pause.value, recoil: screen.badges.recoil.value, depth: screen.badges.depth.value, mean: screen.badges.meanDepth };
        const got = { rate: number(cells[4]), pause: number(cells[5]), recoil: number(cells[6]), depth: number(cells[7]), mean: number(cells[8]) };
        assert.deepEqual(got, want, `${r.name}: the table's row ${JSON.stringify(cells)} against the result screen`);
        assert.match(cells[9], screen.overall === 'pass' ? /pass|通過|通过/i : /fail|不合格|未通過|未通过/i, `${r.name}: the verdict`);
      }

      // Live figures reached the instructor within a second of being sent (p95), across the restart.
      const received = (await instructor.page.evaluate(() => globalThis.classReceived)).map((x) => ({ at: x.at, message: JSON.parse(x.data) }));
      const delays = [];
      for (const r of runs) {
        const sent = (await r.page.evaluate(() => globalThis.classSent)).map((s) => ({ at: s.at, message: JSON.parse(s.data) }));
        const mine = stored.find((s) => sent.some((x) => x.message.type === 'result' && x.message.id === s.id));
        for (const s of sent.filter((x) => x.message.type === 'live')) {
          const got = received.find((x) => x.message.type === 'trainee' && x.message.trainee === mine.trainee && x.message.live?.seq === s.message.seq && x.message.live?.elapsed === s.message.elapsed && x.at >= s.at);
          if (got) delays.push(got.at - s.at);
        }
      }
      delays.sort((a, b) => a - b);
      assert.ok(delays.length > 100, `live figures reached the instructor (${delays.length})`);
      const p95 = delays[Math.floor(delays.length * 0.95)];
      assert.ok(p95 < 1000, `95 % of live figures within a second (p95 ${p95} ms, p50 ${delays[Math.floor(delays.length / 2)]} ms)`);
    } finally {
      for (const r of runs) await r.context.close().catch(() => {});
      await instructor.page.close().catch(() => {});
    }
  });
});
