// The class relay: who it lets in and how it refuses the others, what it passes to the
// instructor pages, how it numbers the phones, and what it keeps in the class's files across
// a restart. Each test runs a relay of its own on 127.0.0.1 over a folder of its own, with real
// WebSocket clients.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync, appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { RESULT_FRAME_LIMIT } from '../../tools/class/schema.mjs';
import { startRelay } from '../../tools/class/relay.mjs';
import {
  FIGURES,
  RECORD,
  hello,
  instructor,
  joinPhone,
  live,
  phoneId,
  result,
  startClass,
  state,
  storedResults,
  tempDir,
  traineeUpdate,
} from './helpers.mjs';

const cleanups = [];
afterEach(async () => {
  for (const c of cleanups.splice(0).reverse()) await c();
});

const { verdict: _verdict, ...recordWithoutVerdict } = RECORD;

describe('the class relay refuses', { timeout: 60000 }, () => {
  // [what, who sends it (a phone joined, an instructor joined, or a first frame), frames, reason]
  const cases = [
    ['not JSON', 'phone', ['{"v":1,'], 'malformed'],
    ['an array', 'phone', ['[1,2]'], 'malformed'],
    ['another version', 'phone', [{ ...live(0), v: 2 }], 'malformed'],
    ['an unknown type', 'phone', [{ v: 1, type: 'chat', text: 'hi' }], 'malformed'],
    ['a missing field', 'phone', [(({ pause: _p, ...m }) => m)(live(0))], 'malformed'],
    ['a field of the wrong kind', 'phone', [live(0, { rate: '110' })], 'malformed'],
    ['a field out of range', 'phone', [live(0, { depth: -0.1 })], 'malformed'],
    ['a time not in tenths', 'phone', [live(0, { elapsed: 1.25 })], 'malformed'],
    ['a field its type does not have', 'phone', [live(0, { note: 'x' })], 'malformed'],
    ['a pause while not paused', 'phone', [live(0, { pause: 2 })], 'malformed'],
    ['a seq that does not rise', 'phone', [live(5), live(5)], 'malformed'],
    ['a second hello', 'phone', [hello('ABCDEFGH', phoneId(1))], 'malformed'],
    ['a phone naming a trainee', 'phone', [{ v: 1, type: 'name', trainee: 1, name: 'A' }], 'malformed'],
    ['an unknown state', 'phone', [state('asleep')], 'malformed'],
    ['a record without its verdict', 'phone', [result('r1', { record: recordWithoutVerdict })], 'malformed'],
    ['a count that is not whole', 'phone', [result('r1', { record: { ...RECORD, compressions: 1.5 } })], 'malformed'],
    ['a quiz as a run', 'phone', [result('r1', { record: { ...RECORD, activity: 'quiz' } })], 'malformed'],
    ['a share over 100 %', 'phone', [result('r1', { figures: { ...FIGURES, depth: 101 } })], 'malformed'],
    ['an id with a slash', 'phone', [result('a/b')], 'malformed'],
    ['a live frame over 1 KiB', 'phone', [JSON.stringify(live(0)) + ' '.repeat(1024)], 'too large'],
    ['a result over 8 KiB', 'phone', [JSON.stringify(result('r1')) + ' '.repeat(RESULT_FRAME_LIMIT)], 'too large'],
    ['live figures before hello', 'first', [live(0)], 'not joined'],
    ['a name before the key', 'first', [{ v: 1, type: 'name', trainee: 1, name: 'A' }], 'not joined'],
    ['a phone id too short', 'first', [hello('ABCDEFGH', 'short')], 'malformed'],
    ['a language of its own', 'first', [hello('ABCDEFGH', phoneId(1), 'fr')], 'malformed'],
    ['a name of 41 characters', 'instructor', [{ v: 1, type: 'name', trainee: 1, name: 'n'.repeat(41) }], 'malformed'],
    ['a name with a line break', 'instructor', [{ v: 1, type: 'name', trainee: 1, name: 'A\nB' }], 'malformed'],
    ['a name for no trainee', 'instructor', [{ v: 1, type: 'name', trainee: 9, name: 'A' }], 'malformed'],
    ['live figures from an instructor', 'instructor', [live(0)], 'malformed'],
  ];

  test('each malformed frame with 1008 and its reason, the others untouched', async () => {
    const c = await startClass(cleanups);
    const bystander = await joinPhone(c, phoneId(1));
    for (const [what, who, frames, reason] of cases) {
      let client;
      if (who === 'phone') client = (await joinPhone(c, phoneId(2))).client;
      else if (who === 'instructor') client = await instructor(c.connect(), c.key);
      else {
        client = c.connect();
        await client.opened;
      }
      for (const f of frames) client.send(f);
      assert.deepEqual(await client.closedSoon(), { code: 1008, reason }, what);
    }
    // A name counts its characters, not its bytes or UTF-16 units: 40 of them, 37 beyond the BMP.
    const long = `陳大文${'𩸽'.repeat(37)}`;
    c.inst.send({ v: 1, type: 'name', trainee: 1, name: long });
    await traineeUpdate(c.inst, 1, (m) => m.name === long);
    bystander.client.send(result('after'));
    await bystander.client.waitFor((m) => m.type === 'ack' && m.id === 'after');
  });

  test('frames of exactly their bound, and takes them', async () => {
    const c = await startClass(cleanups);
    const { client } = await joinPhone(c, phoneId(1));
    const padded = (message, bytes) => {
      const text = JSON.stringify(message);
      return text + ' '.repeat(bytes - Buffer.byteLength(text));
    };
    client.send(padded(live(0), 1024));
    client.send(padded(result('at-the-bound'), RESULT_FRAME_LIMIT));
    await client.waitFor((m) => m.type === 'ack' && m.id === 'at-the-bound');
    await traineeUpdate(c.inst, 1, (m) => m.live?.seq === 0);
  });

  test('a binary frame with 1003', async () => {
    const c = await startClass(cleanups);
    const { client } = await joinPhone(c, phoneId(1));
    client.send(Buffer.from(JSON.stringify(live(0))));
    assert.equal((await client.closedSoon()).code, 1003);
  });

  test('frames beyond the rate with "too fast", while a steady 8 a second passes', async () => {
    let t = 0;
    const c = await startClass(cleanups, { now: () => t });
    // The hello and 15 more make the burst of 16; the 17th is one too many.
    const burst = await joinPhone(c, phoneId(1));
    for (let i = 0; i < 15; ++i) burst.client.send(live(i));
    burst.client.send(live(15));
    assert.deepEqual(await burst.client.closedSoon(), { code: 1008, reason: 'too fast' });

    const steady = await joinPhone(c, phoneId(2));
    for (let i = 0; i < 60; ++i) {
      t += 125;
      steady.client.send(live(i));
      await traineeUpdate(c.inst, steady.trainee, (m) => m.live?.seq === i);
    }
    steady.client.send(result('steady'));
    await steady.client.waitFor((m) => m.type === 'ack' && m.id === 'steady');
  });

  test('results beyond the bound of a connection with "too fast"', async () => {
    const c = await startClass(cleanups, { limits: { resultsPerConnection: 3 } });
    const { client } = await joinPhone(c, phoneId(1));
    for (const id of ['a', 'b', 'c', 'd']) client.send(result(id));
    assert.deepEqual(await client.closedSoon(), { code: 1008, reason: 'too fast' });
    assert.deepEqual(
      storedResults(c.classDir).map((r) => r.id),
      ['a', 'b', 'c'],
    );
  });

  test('a wrong code or key late, with nothing else, and no second guess on that connection', async () => {
    const wait = 300;
    const c = await startClass(cleanups, { limits: { wrongAnswerMs: wait } });
    const other = await joinPhone(c, phoneId(1));
    for (const [first, reason] of [
      [hello('WRONGCDE', phoneId(2)), 'wrong code'],
      [{ v: 1, type: 'instructor', key: 'A'.repeat(43) }, 'wrong key'],
    ]) {
      const guess = c.connect();
      await guess.opened;
      const sent = performance.now();
      guess.send(first);
      // The right code at once after the wrong one changes nothing, nor does a malformed frame.
      guess.send(hello(c.code, phoneId(3)));
      guess.send('{');
      // Meanwhile a phone already in goes on as before.
      const id = `during-${reason.replace(' ', '-')}`;
      other.client.send(result(id));
      await other.client.waitFor((m) => m.type === 'ack' && m.id === id);
      assert.deepEqual(await guess.closedSoon(), { code: 1008, reason });
      assert.ok(guess.closedAt - sent >= wait - 5, `${reason} after ${guess.closedAt - sent} ms`);
      assert.deepEqual(guess.messages, []);
    }
    assert.equal(JSON.parse(readFileSync(join(c.classDir, 'class.json'), 'utf8')).trainees.length, 1);
  });

  test('a connection that says nothing with "not joined", a joined one kept', async () => {
    const c = await startClass(cleanups, { limits: { firstFrameMs: 100 } });
    const joined = await joinPhone(c, phoneId(1));
    const silent = c.connect();
    await silent.opened;
    assert.deepEqual(await silent.closedSoon(), { code: 1008, reason: 'not joined' });
    joined.client.send(result('kept'));
    await joined.client.waitFor((m) => m.type === 'ack');
  });

  test('a page of another origin, a client without one and another path, before any frame', async () => {
    const c = await startClass(cleanups);
    for (const [origin, status] of [
      ['http://elsewhere.example', 403],
      ['http://127.0.0.1:1', 403],
      [null, 403],
    ]) {
      const refused = c.connect(origin);
      await assert.rejects(refused.opened, (e) => e.status === status, String(origin));
    }
    const { Client } = await import('./helpers.mjs');
    const other = new Client(c.url.replace('/class/relay', '/other'), c.origin);
    await assert.rejects(other.opened, (e) => e.status === 404);
    assert.ok(c.logs.some((l) => /another origin \(http:\/\/elsewhere\.example\)/.test(l)));
  });
});

describe('the class relay passes on', { timeout: 60000 }, () => {
  test('live figures, state and results to every instructor page, and nothing to other phones', async () => {
    const c = await startClass(cleanups);
    const second = await instructor(c.connect(), c.key);
    const a = await joinPhone(c, phoneId(1), 'zh-Hant');
    const b = await joinPhone(c, phoneId(2));
    assert.deepEqual([a.trainee, b.trainee], [1, 2]);
    a.client.send(state('measuring'));
    a.client.send(live(0, { paused: true, pause: 3.5, rate: null, depth: null, recoil: null }));
    a.client.send(live(1));
    a.client.send(state('result'));
    a.client.send(result('run-1'));
    await a.client.waitFor((m) => m.type === 'ack' && m.id === 'run-1');
    for (const inst of [c.inst, second]) {
      const seen = await traineeUpdate(inst, 1, (m) => m.results === 1);
      const { v: _v, type: _t, ...sent } = live(1);
      assert.deepEqual(seen, {
        v: 1,
        type: 'trainee',
        trainee: 1,
        name: '',
        connected: true,
        lang: 'zh-Hant',
        state: 'result',
        live: sent,
        result: { id: 'run-1', record: RECORD, figures: FIGURES },
        results: 1,
      });
      assert.ok(
        inst.messages.some((m) => m.trainee === 1 && m.live?.paused && m.live.pause === 3.5 && m.live.rate === null),
      );
    }
    assert.deepEqual(
      b.client.messages.map((m) => m.type),
      ['welcome'],
    );
    assert.deepEqual(
      a.client.messages.map((m) => m.type),
      ['welcome', 'ack'],
    );
  });

  test('the class to an instructor page: its code, the phones address and its QR code, the trainees', async () => {
    const c = await startClass(cleanups);
    await joinPhone(c, phoneId(1));
    const later = await instructor(c.connect(), c.key);
    const cls = later.messages[0];
    assert.match(cls.code, /^[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{8}$/);
    assert.equal(cls.address, `${c.origin}/?class=${cls.code}`);
    assert.match(cls.qr, /^<svg [^>]*viewBox="0 0 (\d+) \1"[\s\S]*<path[\s\S]*<\/svg>\s*$/);
    assert.deepEqual(
      cls.trainees.map((t) => [t.type, t.trainee, t.connected]),
      [['trainee', 1, true]],
    );
  });

  test('a trainee who leaves as connected: false, and one whose network goes once it answers no ping', async () => {
    const c = await startClass(cleanups, { limits: { heartbeatMs: 100 } });
    const leaving = await joinPhone(c, phoneId(1));
    const lost = await joinPhone(c, phoneId(2));
    leaving.client.send(state('measuring'));
    await traineeUpdate(c.inst, 1, (m) => m.state === 'measuring');
    await leaving.client.close();
    const left = await traineeUpdate(c.inst, 1, (m) => !m.connected);
    assert.equal(left.state, 'measuring');
    // A phone out of reach answers nothing: its socket reads no more.
    lost.client.ws._socket.pause();
    await traineeUpdate(c.inst, 2, (m) => !m.connected);
  });

  test("to an instructor page that reads slowly each trainee's latest, to the others everything", async () => {
    const frames = 30000;
    const c = await startClass(cleanups, { limits: { rate: 1e6, burst: 1e6, instructorBuffer: 16 * 1024 } });
    const slow = await instructor(c.connect(), c.key);
    // Its socket reads nothing until the phone is done: the kernel's buffers fill, then the relay's.
    slow.ws._socket.pause();
    const p = await joinPhone(c, phoneId(1));
    p.client.send(result('big'));
    await p.client.waitType('ack');
    // In batches that the page which reads takes in as they come.
    for (let i = 0; i < frames; i += 100) {
      for (let k = i; k < i + 100; ++k) p.client.send(live(k));
      await traineeUpdate(c.inst, 1, (m) => m.live?.seq === i + 99);
    }
    slow.ws._socket.resume();
    await traineeUpdate(slow, 1, (m) => m.live?.seq === frames - 1);
    const seqs = (inst) => inst.messages.filter((m) => m.type === 'trainee' && m.live).map((m) => m.live.seq);
    assert.equal(seqs(c.inst).length, frames, 'the page that reads gets every frame');
    const slowSeqs = seqs(slow);
    assert.ok(slowSeqs.length < frames, `${slowSeqs.length} of ${frames}: the slow page gets only the latest`);
    assert.ok(
      slowSeqs.every((s, i) => i === 0 || s > slowSeqs[i - 1]),
      'in order',
    );
  });

  test('a phone connected twice is one trainee, connected until both have gone', async () => {
    const c = await startClass(cleanups);
    const first = await joinPhone(c, phoneId(1));
    const second = await joinPhone(c, phoneId(1));
    assert.equal(second.trainee, first.trainee);
    await first.client.close();
    second.client.send(state('ready'));
    const still = await traineeUpdate(c.inst, 1, (m) => m.state === 'ready');
    assert.equal(still.connected, true);
    await second.client.close();
    await traineeUpdate(c.inst, 1, (m) => !m.connected);
  });
});

describe('the class files', { timeout: 60000 }, () => {
  test('number each phone once, across reconnects and a restart, and keep the code and the old keys', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    const numbers = [];
    for (const n of [1, 2, 3]) {
      const p = await joinPhone(first, phoneId(n));
      numbers.push(p.trainee);
      if (n !== 2) await p.client.close();
    }
    numbers.push((await joinPhone(first, phoneId(1))).trainee);
    assert.deepEqual(numbers, [1, 2, 3, 1]);
    await first.stop();

    const second = await startClass(cleanups, { dir });
    assert.equal(second.code, first.code);
    assert.notEqual(second.key, first.key);
    await instructor(second.connect(), first.key);
    assert.deepEqual(
      second.classMessage.trainees.map((t) => [t.trainee, t.connected, t.state, t.lang]),
      [
        [1, false, 'away', 'en'],
        [2, false, 'away', 'en'],
        [3, false, 'away', 'en'],
      ],
    );
    const again = [];
    for (const n of [3, 4, 1]) again.push((await joinPhone(second, phoneId(n))).trainee);
    assert.deepEqual(again, [3, 4, 1]);
  });

  test('keep class.json to its owner, with the keys only as hashes, written whole', async () => {
    const c = await startClass(cleanups);
    await joinPhone(c, phoneId(1));
    const text = readFileSync(join(c.classDir, 'class.json'), 'utf8');
    const saved = JSON.parse(text);
    assert.equal(saved.code, c.code);
    assert.ok(!text.includes(c.key), 'the key is not stored');
    assert.equal(saved.keys.length, 1);
    assert.match(saved.keys[0].sha256, /^[0-9a-f]{64}$/);
    assert.deepEqual(
      saved.trainees.map((t) => [t.trainee, t.phone]),
      [[1, phoneId(1)]],
    );
    for (const file of ['class.json', 'results.jsonl']) {
      assert.equal(statSync(join(c.classDir, file)).mode & 0o777, 0o600, file);
    }
    assert.equal(statSync(c.classDir).mode & 0o777, 0o700);
    assert.deepEqual(readdirSync(c.classDir).sort(), ['class.json', 'results.jsonl']);
  });

  test('store each result once, acknowledged once it is on the disk, sent again or not', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    const p = await joinPhone(first, phoneId(1));
    // Sent twice at once, and again on another connection.
    p.client.send(result('run-1'));
    p.client.send(result('run-1'));
    await p.client.waitFor((m, i) => m.type === 'ack' && i === 2);
    const other = await joinPhone(first, phoneId(1));
    other.client.send(result('run-1'));
    await other.client.waitType('ack');
    // The same id from another phone is another result.
    const q = await joinPhone(first, phoneId(2));
    q.client.send(result('run-1'));
    await q.client.waitType('ack');
    await first.stop();

    const second = await startClass(cleanups, { dir });
    const back = await joinPhone(second, phoneId(1));
    back.client.send(result('run-1'));
    back.client.send(result('run-2'));
    await back.client.waitFor((m) => m.type === 'ack' && m.id === 'run-2');
    const lines = storedResults(second.classDir);
    assert.deepEqual(
      lines.map((l) => [l.trainee, l.phone, l.id]),
      [
        [1, phoneId(1), 'run-1'],
        [2, phoneId(2), 'run-1'],
        [1, phoneId(1), 'run-2'],
      ],
    );
    for (const l of lines) {
      assert.deepEqual(Object.keys(l), ['receivedAt', 'trainee', 'name', 'phone', 'id', 'record', 'figures']);
      assert.ok(!Number.isNaN(Date.parse(l.receivedAt)));
      assert.deepEqual([l.record, l.figures], [RECORD, FIGURES]);
    }
    const seen = await traineeUpdate(second.inst, 1, (m) => m.results === 2);
    assert.equal(seen.result.id, 'run-2');
    assert.deepEqual(
      second.classMessage.trainees.map((t) => [t.trainee, t.results, t.result?.id]),
      [
        [1, 1, 'run-1'],
        [2, 1, 'run-1'],
      ],
    );
  });

  test('keep the names the instructor gives, in class.json and the results after them', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    const p = await joinPhone(first, phoneId(1));
    await joinPhone(first, phoneId(2));
    first.inst.send({ v: 1, type: 'name', trainee: 1, name: 'Ann Lee' });
    first.inst.send({ v: 1, type: 'name', trainee: 2, name: 'Bo' });
    first.inst.send({ v: 1, type: 'name', trainee: 2, name: '' });
    await traineeUpdate(first.inst, 1, (m) => m.name === 'Ann Lee');
    await traineeUpdate(first.inst, 2, (m, i) => m.name === '' && first.inst.messages.some((o) => o.name === 'Bo'));
    p.client.send(result('named'));
    await p.client.waitType('ack');
    await first.stop();
    const second = await startClass(cleanups, { dir });
    assert.deepEqual(
      second.classMessage.trainees.map((t) => t.name),
      ['Ann Lee', ''],
    );
    assert.equal(storedResults(second.classDir)[0].name, 'Ann Lee');
  });

  test('pass over a last line a crash cut short, keep one cut only before its line break', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    const p = await joinPhone(first, phoneId(1));
    p.client.send(result('whole'));
    await p.client.waitType('ack');
    await first.stop();
    const file = join(first.classDir, 'results.jsonl');
    const [line] = readFileSync(file, 'utf8').split('\n');
    // [the tail a crash left, then the results the phone sends, and what the file holds]
    for (const [tail, sent, ids] of [
      ['{"receivedAt":"2027-01-01T00:00:00.000Z","trai', ['cut', 'next-1'], ['whole', 'cut', 'next-1']],
      [line.replace('"whole"', '"unbroken"'), ['next-2'], ['whole', 'cut', 'next-1', 'unbroken', 'next-2']],
    ]) {
      appendFileSync(file, tail);
      const again = await startClass(cleanups, { dir });
      const back = await joinPhone(again, phoneId(1));
      for (const id of sent) back.client.send(result(id));
      await back.client.waitFor((m) => m.type === 'ack' && m.id === sent.at(-1));
      await again.stop();
      assert.deepEqual(
        storedResults(again.classDir).map((l) => l.id),
        ids,
        tail,
      );
    }
  });

  test('start a new class with newClass, keeping the old files under their time', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    const p = await joinPhone(first, phoneId(1));
    p.client.send(result('old'));
    await p.client.waitType('ack');
    await first.stop();
    const made = JSON.parse(readFileSync(join(first.classDir, 'class.json'), 'utf8')).made;
    const second = await startClass(cleanups, { dir, newClass: true, limits: { wrongAnswerMs: 10 } });
    assert.notEqual(second.code, first.code);
    assert.deepEqual(second.classMessage.trainees, []);
    const stamp = made.replace(/\.\d+Z$/, 'Z').replace(/:/g, '-');
    assert.deepEqual(readdirSync(second.classDir).sort(), [
      `class-${stamp}.json`,
      'class.json',
      `results-${stamp}.jsonl`,
      'results.jsonl',
    ]);
    assert.equal(storedResults(second.classDir).length, 0);
    const refused = second.connect();
    await refused.opened;
    refused.send({ v: 1, type: 'instructor', key: first.key });
    assert.equal((await refused.closedSoon()).reason, 'wrong key');
    assert.equal((await joinPhone(second, phoneId(2))).trainee, 1);
  });

  test('refuse to start over a class.json it cannot read, naming the way out', async () => {
    const dir = tempDir(cleanups);
    const first = await startClass(cleanups, { dir });
    await first.stop();
    const file = join(first.classDir, 'class.json');
    for (const text of [
      '{"version":1,"code":"AB',
      '{"version":1,"code":"ABCDEFGH","keys":[],"trainees":[{"trainee":2}]}',
    ]) {
      writeFileSync(file, text);
      await assert.rejects(
        startRelay(null, { origin: 'http://127.0.0.1:1', classDir: first.classDir, log: () => {} }),
        /class\.json .*--new-class/,
      );
      assert.equal(readFileSync(file, 'utf8'), text, 'left as it was');
    }
    assert.ok(existsSync(join(first.classDir, 'results.jsonl')));
  });
});
