// A stand-in for the class relay on the tests' own site server, speaking the relay's side of
// tools/class/PROTOCOL.md to instructor pages: it takes `instructor` with the key (a wrong one
// closes with 1008 "wrong key"), answers `class` with the trainees it holds, sends a `trainee`
// object on every change the test makes, and takes `name` as the relay does (the trainee's
// name changes and every page hears of it). Whatever else a page sends, or a field of the
// wrong kind, closes that connection with 1008 "malformed" and is kept in `faults`, so a test
// sees a page that strays from the protocol.
import { WebSocketServer } from 'ws';

export const RELAY_PATH = '/class/relay';
export const KEY = 'Zk3q_ex8-PvN1mA0sT7yLwQ2uH5cJ9dR4bF6gK0hXeI'; // 43 Base64url characters

/** A trainee object as the relay sends it, from a few fields. */
export function trainee(number, fields = {}) {
  return {
    trainee: number,
    name: '',
    connected: true,
    lang: 'en',
    state: 'ready',
    live: null,
    result: null,
    results: 0,
    ...fields,
  };
}

/** Live figures as a phone sends them (without v and type). */
export function live(fields = {}) {
  return { seq: 1, elapsed: 0, rate: null, depth: null, recoil: null, paused: false, pause: 0, ...fields };
}

/** A result as the relay passes it on: the record as the history stores it, the screen's figures. */
export function result(id, { time = '2027-01-01T20:03:53+08:00', span = 62.4, figures = {}, verdict = {} } = {}) {
  const f = { rate: 110, pause: 12, recoil: 85, depth: 90, meanDepthCm: 5.4, ...figures };
  const v = { rate: true, pause: true, recoil: true, depth: true, overall: true, ...verdict };
  return {
    id,
    record: {
      time,
      activity: 'meter',
      spanSeconds: span,
      secondsPerCompression: 0.5,
      compressions: 114,
      pauseSeconds: 7.5,
      correctDepth: 103,
      correctRecoil: 97,
      tooDeep: 4,
      tooShallow: 7,
      meanDepthCm: f.meanDepthCm,
      verdict: v,
    },
    figures: f,
  };
}

const isWhole = (v) => typeof v === 'number' && Number.isInteger(v);

export class FakeRelay {
  constructor(
    server,
    { key = KEY, code = 'ABCD2345', address = 'https://192.168.1.20:8443/?class=ABCD2345', qr = '' } = {},
  ) {
    this.key = key;
    this.info = { code, address, qr };
    /** @type {Map<number, object>} */
    this.trainees = new Map();
    this.instructors = new Set();
    this.received = [];
    this.faults = [];
    this.connections = 0;
    this.refusals = 0;
    this.waiters = [];
    this.wss = new WebSocketServer({ server, path: RELAY_PATH });
    this.wss.on('connection', (socket) => this.admit(socket));
  }

  admit(socket) {
    ++this.connections;
    let joined = false;
    socket.on('message', (data, binary) => {
      const fault = (reason) => {
        this.faults.push(reason);
        socket.close(1008, 'malformed');
      };
      if (binary) return fault('a binary frame');
      let m;
      try {
        m = JSON.parse(String(data));
      } catch {
        return fault(`not JSON: ${String(data).slice(0, 80)}`);
      }
      this.received.push(m);
      if (!m || m.v !== 1) return fault(`no version 1: ${JSON.stringify(m)}`);
      if (!joined) {
        if (m.type !== 'instructor' || typeof m.key !== 'string') return fault(`first frame ${JSON.stringify(m)}`);
        if (m.key !== this.key) {
          ++this.refusals;
          socket.close(1008, 'wrong key');
          return this.wake();
        }
        joined = true;
        this.instructors.add(socket);
        socket.send(JSON.stringify({ v: 1, type: 'class', ...this.info, trainees: [...this.trainees.values()] }));
      } else if (m.type === 'name') {
        if (Object.keys(m).sort().join() !== 'name,trainee,type,v') return fault(`fields ${JSON.stringify(m)}`);
        if (!isWhole(m.trainee) || typeof m.name !== 'string' || [...m.name].length > 40)
          return fault(`name ${JSON.stringify(m)}`);
        const t = this.trainees.get(m.trainee);
        if (t) this.put({ ...t, name: m.name });
      } else {
        return fault(`type ${m.type}`);
      }
      this.wake();
    });
    socket.on('close', () => {
      this.instructors.delete(socket);
      this.wake();
    });
    this.wake();
  }

  // A trainee's new state, to every instructor page.
  put(t) {
    this.trainees.set(t.trainee, t);
    const frame = JSON.stringify({ v: 1, type: 'trainee', ...t });
    for (const socket of this.instructors) socket.send(frame);
  }

  // The relay gone at once, as a crash takes it: every connection cut without a close frame.
  drop() {
    for (const socket of this.wss.clients) socket.terminate();
    this.instructors.clear();
  }

  wake() {
    for (const w of [...this.waiters]) {
      if (w.test()) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        w.resolve();
      }
    }
  }

  // Resolves once `test` holds (checked whenever a page connects, sends or leaves).
  until(test, what, timeout = 20000) {
    if (test()) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () =>
          reject(new Error(`the fake relay waited for ${what}: received ${JSON.stringify(this.received.slice(-5))}`)),
        timeout,
      );
      this.waiters.push({ test, resolve: () => (clearTimeout(timer), resolve()) });
    });
  }

  close() {
    this.drop();
    return new Promise((resolve) => this.wss.close(resolve));
  }
}
