// What the class relay's tests share: a relay on a server of its own on 127.0.0.1 over a
// folder of its own, real WebSocket clients that keep what they are sent, and the messages a
// phone sends.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import WebSocket from 'ws';
import { RELAY_PATH, startRelay } from '../../tools/class/relay.mjs';

export const RECORD = {
  time: '2027-01-01T20:03:53+08:00',
  activity: 'meter',
  spanSeconds: 120.3,
  secondsPerCompression: 0.5,
  compressions: 240,
  pauseSeconds: 0,
  correctDepth: 200,
  correctRecoil: 230,
  tooDeep: 10,
  tooShallow: 30,
  meanDepthCm: 5.4,
  verdict: { rate: true, pause: true, recoil: true, depth: true, overall: true },
};
export const FIGURES = { rate: 110, pause: 0, recoil: 96, depth: 83, meanDepthCm: 5.4 };

export const hello = (code, phone, lang = 'en') => ({ v: 1, type: 'hello', code, phone, lang });
export const live = (seq, extra = {}) => ({
  v: 1,
  type: 'live',
  seq,
  elapsed: 12.5,
  rate: 110,
  depth: 5.4,
  recoil: true,
  paused: false,
  pause: 0,
  ...extra,
});
export const state = (s) => ({ v: 1, type: 'state', state: s });
export const result = (id, extra = {}) => ({ v: 1, type: 'result', id, record: RECORD, figures: FIGURES, ...extra });
export const phoneId = (n) => `phone-${String(n).padStart(12, '0')}`;

export function tempDir(cleanups, prefix = 'cpr-class-') {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  cleanups.push(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// A WebSocket client that keeps every message it is sent.
export class Client {
  constructor(url, origin) {
    this.ws = new WebSocket(url, origin === undefined ? {} : { origin });
    this.messages = [];
    this.watchers = new Set();
    this.opened = new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      this.ws.once('unexpected-response', (req, res) => {
        res.resume();
        req.destroy();
        reject(Object.assign(new Error(`answered ${res.statusCode}`), { status: res.statusCode }));
      });
      this.ws.once('error', reject);
    });
    this.opened.catch(() => {});
    this.closed = new Promise((resolve) => {
      this.ws.once('close', (code, reason) => {
        this.closedAt = performance.now();
        resolve({ code, reason: String(reason) });
        for (const w of this.watchers) w();
      });
    });
    this.ws.on('error', () => {});
    this.ws.on('message', (data, isBinary) => {
      this.messages.push(isBinary ? data : JSON.parse(String(data)));
      for (const w of this.watchers) w();
    });
  }

  send(message) {
    this.ws.send(typeof message === 'string' || Buffer.isBuffer(message) ? message : JSON.stringify(message));
  }

  // The first message that `accept` takes, from the `from`th on; refused when the connection
  // closes first, or when none has come in `ms` (a message that never comes is a failure).
  waitFor(accept, from = 0, ms = 20000) {
    return new Promise((resolve, reject) => {
      const give = (error) => {
        this.watchers.delete(look);
        clearTimeout(timer);
        if (error) reject(new Error(`${error}; had ${JSON.stringify(this.messages).slice(-600)}`));
      };
      let next = from;
      const look = () => {
        for (; next < this.messages.length; ++next) {
          if (!accept(this.messages[next], next)) continue;
          give(null);
          resolve(this.messages[next]);
          return;
        }
        if (this.ws.readyState === WebSocket.CLOSED) {
          give('closed before the message came');
        }
      };
      const timer = setTimeout(() => give(`no such message in ${ms} ms`), ms);
      this.watchers.add(look);
      look();
    });
  }

  waitType(type, from = 0) {
    return this.waitFor((m) => m.type === type, from);
  }

  // The relay's close, within `ms`: a connection it leaves open is a failure, not a wait.
  closedSoon(ms = 10000) {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(
        () => reject(new Error(`still open after ${ms} ms; had ${JSON.stringify(this.messages).slice(0, 400)}`)),
        ms,
      );
    });
    return Promise.race([this.closed, late]).finally(() => clearTimeout(timer));
  }

  close() {
    this.ws.close();
    return this.closed;
  }
}

// A relay on a server of its own, with an instructor page joined: the relay, its addresses,
// the class's code and the instructor's client. `stop()` ends it as a restart would.
export async function startClass(cleanups, { dir, limits, now, newClass } = {}) {
  dir ??= tempDir(cleanups);
  const server = createServer((req, res) => res.writeHead(404).end());
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const logs = [];
  const relay = await startRelay(server, {
    origin,
    classDir: join(dir, 'class'),
    limits,
    now,
    newClass,
    log: (line) => logs.push(line),
  });
  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    await relay.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  };
  cleanups.push(stop);
  const url = `${origin.replace(/^http/, 'ws')}${RELAY_PATH}`;
  const key = new URL(relay.instructorAddress).hash.replace(/^#key=/, '');
  // `null`: a client that names no origin.
  const connect = (o = origin) => new Client(url, o === null ? undefined : o);
  const inst = await instructor(connect(), key);
  const classMessage = inst.messages[0];
  return {
    dir,
    classDir: join(dir, 'class'),
    origin,
    url,
    key,
    code: classMessage.code,
    classMessage,
    relay,
    inst,
    logs,
    connect,
    stop,
  };
}

export async function instructor(client, key) {
  await client.opened;
  client.send({ v: 1, type: 'instructor', key });
  await client.waitType('class');
  return client;
}

// A phone joined to the class: its client, its trainee number.
export async function joinPhone(c, phone, lang = 'en') {
  const client = c.connect();
  await client.opened;
  client.send(hello(c.code, phone, lang));
  const welcome = await client.waitType('welcome');
  return { client, trainee: welcome.trainee };
}

export function storedResults(classDir) {
  return readFileSync(join(classDir, 'results.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l));
}

// The instructor's latest word on a trainee that `accept` takes.
export const traineeUpdate = (inst, trainee, accept = () => true, ms = undefined) =>
  inst.waitFor((m) => m.type === 'trainee' && m.trainee === trainee && accept(m), 0, ms);
