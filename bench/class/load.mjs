#!/usr/bin/env node
// The class relay under a full class, on loopback:
//   node bench/class/load.mjs [--phones 60] [--seconds 30]
// Each simulated phone joins, says it is ready, measures for the given time at the full rate
// (4 live frames a second, as the phone sends them), then shows its result and sends it; one
// instructor page follows them all. Measures the delay from a phone's frame to the
// instructor's receiving it (p50, p95, p99, max) and from a result to its ack (written through
// to the disk), and the relay's memory (RSS and heap after a collection, at the start, at
// the end and the highest RSS seen a second) in a child process of its own, so the figures
// are the relay's and not the phones'. The phones and the instructor share this process: their
// own delays are in the figures, as a classroom's Wi-Fi would add its own.
import { fork } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import WebSocket from 'ws';
import { RELAY_PATH, startRelay } from '../../tools/class/relay.mjs';

const LIVE_MS = 250; // a phone's live frames: 4 a second
const RECORD = {
  time: '2027-01-01T20:03:53+08:00',
  activity: 'meter',
  spanSeconds: 30,
  secondsPerCompression: 0.5,
  compressions: 60,
  pauseSeconds: 0,
  correctDepth: 50,
  correctRecoil: 58,
  tooDeep: 2,
  tooShallow: 8,
  meanDepthCm: 5.4,
  verdict: { rate: true, pause: true, recoil: true, depth: false, overall: false },
};
const FIGURES = { rate: 110, pause: 0, recoil: 97, depth: 83, meanDepthCm: 5.4 };

function parseArgs(argv) {
  const options = { phones: 60, seconds: 30 };
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, '');
    const value = Number(argv[++i]);
    if (!(name in options) || !Number.isInteger(value) || value < 1) {
      console.error('usage: node bench/class/load.mjs [--phones N] [--seconds N]');
      process.exit(2);
    }
    options[name] = value;
  }
  return options;
}

// The relay's own process: a server on 127.0.0.1 with the relay over a folder of its own,
// answering the bench's questions about its memory.
async function relayProcess() {
  const dir = mkdtempSync(join(tmpdir(), 'cpr-class-load-'));
  const server = createServer((req, res) => res.writeHead(404).end());
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const relay = await startRelay(server, { origin, classDir: join(dir, 'class'), log: () => {} });
  const memory = (collect) => {
    if (collect) global.gc();
    const m = process.memoryUsage();
    return { rss: m.rss, heap: m.heapUsed };
  };
  process.on('message', async (ask) => {
    if (ask === 'memory') process.send(memory(true));
    else if (ask === 'rss') process.send({ rss: memory(false).rss });
    else if (ask === 'stop') {
      await relay.close();
      server.closeAllConnections();
      server.close();
      rmSync(dir, { recursive: true, force: true });
      process.exit(0);
    }
  });
  process.send({ origin, key: new URL(relay.instructorAddress).hash.replace(/^#key=/, '') });
}

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const mb = (bytes) => (bytes / 1048576).toFixed(1);
const ms = (v) => v.toFixed(1);

async function bench(options) {
  const child = fork(new URL(import.meta.url).pathname, ['--relay'], { execArgv: ['--expose-gc'] });
  const replies = [];
  child.on('message', (m) => replies.shift()?.(m));
  const ask = (question) =>
    new Promise((resolve) => {
      replies.push(resolve);
      if (question) child.send(question);
    });
  const { origin, key } = await ask(null);
  const url = `${origin.replace(/^http/, 'ws')}${RELAY_PATH}`;
  const open = () =>
    new Promise((resolve, reject) => {
      const ws = new WebSocket(url, { origin });
      ws.once('open', () => resolve(ws));
      ws.once('error', reject);
    });
  // A connection the relay closes is a failure of the run, which stops there.
  let stopping = false;
  const watchClose = (ws, who) =>
    ws.on('close', (code, reason) => {
      if (stopping) return;
      console.error(`load: ${who} was closed by the relay: ${code} ${reason}`);
      child.kill();
      process.exit(1);
    });

  // The instructor page: the delay of every live frame the first time it is seen.
  const sentAt = new Map(); // trainee -> Float64Array of send times by seq
  const lastSeq = new Map();
  const delays = [];
  const resultSeen = [];
  const resultSentAt = new Map();
  let received = 0;
  const inst = await open();
  watchClose(inst, 'the instructor');
  inst.send(JSON.stringify({ v: 1, type: 'instructor', key }));
  const code = await new Promise((resolve) => {
    inst.on('message', (data) => {
      const t = performance.now();
      const m = JSON.parse(String(data));
      received += 1;
      if (m.type === 'class') return resolve(m.code);
      if (m.type !== 'trainee') return;
      if (m.live && m.live.seq !== lastSeq.get(m.trainee)) {
        lastSeq.set(m.trainee, m.live.seq);
        delays.push(t - sentAt.get(m.trainee)[m.live.seq]);
      }
      if (m.result && resultSentAt.has(m.trainee)) {
        resultSeen.push(t - resultSentAt.get(m.trainee));
        resultSentAt.delete(m.trainee);
      }
    });
  });
  const start = await ask('memory');

  const liveCount = Math.ceil((options.seconds * 1000) / LIVE_MS);
  const phones = [];
  for (let i = 0; i < options.phones; ++i) {
    const ws = await open();
    watchClose(ws, `phone ${i + 1}`);
    const phone = `load-phone-${String(i).padStart(8, '0')}`;
    ws.send(JSON.stringify({ v: 1, type: 'hello', code, phone, lang: 'en' }));
    const trainee = await new Promise((resolve) => ws.once('message', (d) => resolve(JSON.parse(String(d)).trainee)));
    sentAt.set(trainee, new Float64Array(liveCount + 1));
    ws.send(JSON.stringify({ v: 1, type: 'state', state: 'ready' }));
    phones.push({ ws, trainee });
  }

  let highest = 0;
  const sampler = setInterval(async () => {
    highest = Math.max(highest, (await ask('rss')).rss);
  }, 1000);

  // Every phone measures, its frames spread across the quarter second.
  const acks = [];
  let sent = 0;
  await Promise.all(
    phones.map(
      (p, i) =>
        new Promise((resolve) => {
          setTimeout(
            () => {
              p.ws.send(JSON.stringify({ v: 1, type: 'state', state: 'measuring' }));
              let seq = 0;
              const began = performance.now();
              const timer = setInterval(() => {
                const elapsed = Math.round((performance.now() - began) / 100) / 10;
                const paused = seq % 40 >= 36;
                sentAt.get(p.trainee)[seq] = performance.now();
                p.ws.send(
                  JSON.stringify({
                    v: 1,
                    type: 'live',
                    seq,
                    elapsed,
                    rate: seq < 4 ? null : 100 + (seq % 20),
                    depth: seq < 2 ? null : 5 + (seq % 10) / 10,
                    recoil: seq < 2 ? null : seq % 7 !== 0,
                    paused,
                    pause: paused ? ((seq % 40) - 35) * 0.3 : 0,
                  }),
                );
                sent += 1;
                if (++seq < liveCount) return;
                clearInterval(timer);
                p.ws.send(JSON.stringify({ v: 1, type: 'state', state: 'result' }));
                const at = performance.now();
                resultSentAt.set(p.trainee, at);
                p.ws.once('message', () => {
                  acks.push(performance.now() - at);
                  resolve();
                });
                p.ws.send(
                  JSON.stringify({ v: 1, type: 'result', id: `run-${p.trainee}`, record: RECORD, figures: FIGURES }),
                );
              }, LIVE_MS);
            },
            (i * LIVE_MS) / phones.length,
          );
        }),
    ),
  );
  clearInterval(sampler);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const end = await ask('memory');
  highest = Math.max(highest, end.rss);

  stopping = true;
  for (const p of phones) p.ws.close();
  inst.close();
  child.send('stop');

  delays.sort((a, b) => a - b);
  acks.sort((a, b) => a - b);
  resultSeen.sort((a, b) => a - b);
  console.log(`node bench/class/load.mjs --phones ${options.phones} --seconds ${options.seconds}`);
  console.log(`  ${sent} live frames sent, ${delays.length} seen by the instructor; ${received} messages received`);
  console.log(
    `  phone -> instructor: p50 ${ms(percentile(delays, 50))} ms, p95 ${ms(percentile(delays, 95))} ms, ` +
      `p99 ${ms(percentile(delays, 99))} ms, max ${ms(delays.at(-1))} ms`,
  );
  console.log(
    `  result -> ack (written through): p50 ${ms(percentile(acks, 50))} ms, max ${ms(acks.at(-1))} ms; ` +
      `result -> instructor: p50 ${ms(percentile(resultSeen, 50))} ms, max ${ms(resultSeen.at(-1))} ms`,
  );
  console.log(
    `  the relay's memory: RSS ${mb(start.rss)} MB at the start, ${mb(end.rss)} MB at the end (${mb(highest)} MB at most); ` +
      `heap ${mb(start.heap)} MB, then ${mb(end.heap)} MB`,
  );
  if (delays.length !== sent) {
    console.error(`load: ${sent - delays.length} live frame(s) did not reach the instructor`);
    process.exit(1);
  }
}

if (process.argv.includes('--relay')) relayProcess();
else bench(parseArgs(process.argv.slice(2)));
