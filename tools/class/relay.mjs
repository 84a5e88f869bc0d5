// The class relay (tools/class/PROTOCOL.md): a WebSocket endpoint on the site server's own
// origin, at /class/relay, that admits phones with the class code and instructor pages with an
// instructor key, numbers the phones, and passes what they send to the instructor pages only.
// The class lives in two files beside the site: class.json (the code, the keys' hashes, the
// phones' numbers and names) and results.jsonl (each result, written through before the phone
// is told), so that a relay that stops, however it stops, carries on with the same class.
//
// Everything a connection may cost is bounded: the frame (ws's maxPayload, then the kind's own
// limit), the frames a second (a token bucket), the time to say who it is, the results a
// connection, the connections and the trainees; what the relay holds a trainee is the latest
// live figures and the latest result. An instructor page that reads slowly is sent each
// trainee's latest state when it catches up, not everything in between.
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { constants as fsConstants, existsSync, mkdirSync, readFileSync, renameSync, statSync } from 'node:fs';
import { open, rename } from 'node:fs/promises';
import { join } from 'node:path';
import QRCode from 'qrcode';
import { WebSocketServer } from 'ws';
import { KINDS, parseMessage, Refusal, RESULT_FRAME_LIMIT } from './schema.mjs';

export const RELAY_PATH = '/class/relay';
export const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const CODE_LENGTH = 8;
const KEY_BYTES = 32;

export const LIMITS = {
  firstFrameMs: 10000, // to send `hello` or `instructor`
  wrongAnswerMs: 1000, // before a wrong code or key is answered
  rate: 8, // frames a second a connection
  burst: 16, // frames at once (a reconnect's resend)
  resultsPerConnection: 100,
  connections: 300, // open at once, joined or not
  trainees: 300, // numbered in one class
  heartbeatMs: 10000, // between pings: a connection that answers none of two is gone
  instructorBuffer: 256 * 1024, // bytes queued to an instructor page before it gets only the latest
  flushMs: 50, // how often a slow instructor page's queue is looked at
};

const CLOSE_POLICY = 1008;
const CLOSE_UNSUPPORTED = 1003;
const CLOSE_TOO_BIG = 1009;
const CLOSE_INTERNAL = 1011;
const CLOSE_GOING_AWAY = 1001;

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest();

// Equal secrets, in a time that does not depend on where they differ (the digests have one length).
function sameSecret(given, digest) {
  return timingSafeEqual(sha256(given), digest);
}

function newCode() {
  // 256 is a multiple of the alphabet's 32 letters: every letter equally likely.
  return [...randomBytes(CODE_LENGTH)].map((b) => CODE_ALPHABET[b % CODE_ALPHABET.length]).join('');
}

// A time for a file's name: 2027-01-01T22-20-31Z.
const fileTime = (iso) => iso.replace(/\.\d+Z$/, 'Z').replace(/:/g, '-');

// The class on disk. Changes are written in turns: a change asked for while a write runs goes
// into the next write, so sixty phones joining at once cost two writes, not sixty.
export class ClassFiles {
  constructor(dir, state, log) {
    this.dir = dir;
    this.state = state; // as class.json holds it
    this.log = log;
    this.seen = new Map(); // `${phone}\n${id}` of each result -> the promise of its write
    this.results = new Map(); // trainee -> { latest, count }
    this.resultsHandle = null;
    this.resultsSize = 0;
    this.queue = [];
    this.writing = null;
    this.saveChain = Promise.resolve();
    this.saveQueued = null;
  }

  static classFile(dir) {
    return join(dir, 'class.json');
  }

  static resultsFile(dir) {
    return join(dir, 'results.jsonl');
  }

  // The class in `dir`: the one there, or a new one (also with `newClass`, the old files kept
  // under their class's time).
  static async open(dir, { newClass = false, log = () => {}, now = () => new Date() } = {}) {
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    const classFile = ClassFiles.classFile(dir);
    if (newClass) ClassFiles.putAside(dir, log);
    let state;
    let fresh = false;
    if (existsSync(classFile)) {
      state = ClassFiles.readState(classFile);
    } else {
      if (existsSync(ClassFiles.resultsFile(dir))) ClassFiles.putAside(dir, log);
      state = { version: 1, code: newCode(), made: now().toISOString(), keys: [], trainees: [] };
      fresh = true;
    }
    const files = new ClassFiles(dir, state, log);
    await files.openResults();
    if (fresh) await files.save();
    return files;
  }

  static readState(file) {
    let state;
    try {
      state = JSON.parse(readFileSync(file, 'utf8'));
    } catch (e) {
      throw new Error(`${file} cannot be read (${e.message}): start a new class with --new-class`);
    }
    const trainees = state?.trainees;
    const valid =
      state?.version === 1 &&
      typeof state.code === 'string' &&
      state.code.length === CODE_LENGTH &&
      Array.isArray(state.keys) &&
      state.keys.every((k) => typeof k?.sha256 === 'string' && /^[0-9a-f]{64}$/.test(k.sha256)) &&
      Array.isArray(trainees) &&
      trainees.every((t, i) => t?.trainee === i + 1 && typeof t.phone === 'string' && typeof t.name === 'string');
    if (!valid) throw new Error(`${file} is not a class this relay wrote: start a new class with --new-class`);
    return state;
  }

  // The class's files renamed with the time the class was made (or the file's own time).
  static putAside(dir, log) {
    let made = null;
    try {
      made = JSON.parse(readFileSync(ClassFiles.classFile(dir), 'utf8')).made;
    } catch {}
    for (const [file, stem, ext] of [
      [ClassFiles.classFile(dir), 'class', 'json'],
      [ClassFiles.resultsFile(dir), 'results', 'jsonl'],
    ]) {
      if (!existsSync(file)) continue;
      const time = fileTime(
        typeof made === 'string' && !Number.isNaN(Date.parse(made))
          ? new Date(made).toISOString()
          : statSync(file).mtime.toISOString(),
      );
      let target = join(dir, `${stem}-${time}.${ext}`);
      for (let n = 2; existsSync(target); ++n) target = join(dir, `${stem}-${time}-${n}.${ext}`);
      renameSync(file, target);
      log(`class: the last class's ${stem}.${ext} is kept as ${target}`);
    }
  }

  // Reads the results so far; a last line that a crash cut short was never acknowledged (the
  // phone sends it again) and is cut off, so that the next line starts on a line of its own.
  async openResults() {
    const file = ClassFiles.resultsFile(this.dir);
    this.resultsHandle = await open(file, fsConstants.O_RDWR | fsConstants.O_CREAT | fsConstants.O_APPEND, 0o600);
    const text = (await this.resultsHandle.readFile()).toString('utf8');
    let size = 0;
    let unreadable = 0;
    const lines = text.split('\n');
    const tail = lines.pop();
    for (const line of lines) {
      size += Buffer.byteLength(line) + 1;
      if (!this.takeLine(line)) ++unreadable;
    }
    if (tail !== '') {
      if (this.takeLine(tail)) {
        await this.resultsHandle.appendFile('\n');
        size += Buffer.byteLength(tail) + 1;
      } else {
        await this.resultsHandle.truncate(size);
        this.log(`class: the last line of ${file} was cut short and is dropped (its phone sends it again)`);
      }
      await this.resultsHandle.sync();
    }
    if (unreadable) this.log(`class: ${unreadable} line(s) of ${file} cannot be read and are passed over`);
    this.resultsSize = size;
  }

  takeLine(line) {
    let r;
    try {
      r = JSON.parse(line);
    } catch {
      return false;
    }
    if (!Number.isInteger(r?.trainee) || typeof r.phone !== 'string' || typeof r.id !== 'string') return false;
    this.seen.set(`${r.phone}\n${r.id}`, Promise.resolve());
    const held = this.results.get(r.trainee) ?? { latest: null, count: 0 };
    held.latest = { id: r.id, record: r.record, figures: r.figures };
    held.count += 1;
    this.results.set(r.trainee, held);
    return true;
  }

  get code() {
    return this.state.code;
  }

  checkCode(code) {
    return sameSecret(code, sha256(this.state.code));
  }

  checkKey(key) {
    let found = false;
    const given = sha256(key);
    for (const k of this.state.keys) found = timingSafeEqual(given, Buffer.from(k.sha256, 'hex')) || found;
    return found;
  }

  // A new instructor key, its hash written before the key is given out.
  async addKey(now = new Date()) {
    const key = randomBytes(KEY_BYTES).toString('base64url');
    this.state.keys.push({ sha256: sha256(key).toString('hex'), made: now.toISOString() });
    await this.save();
    return key;
  }

  trainees() {
    return this.state.trainees;
  }

  traineeOf(phone) {
    return this.state.trainees.find((t) => t.phone === phone) ?? null;
  }

  // The phone's number, the same every time; a new phone's is written before it is given.
  async join(phone, lang) {
    let t = this.traineeOf(phone);
    if (t && t.lang === lang) return t;
    if (!t) {
      t = { trainee: this.state.trainees.length + 1, phone, name: '', lang };
      this.state.trainees.push(t);
    } else {
      t.lang = lang;
    }
    await this.save();
    return t;
  }

  async setName(trainee, name) {
    this.state.trainees[trainee - 1].name = name;
    await this.save();
  }

  save() {
    if (this.saveQueued) return this.saveQueued;
    const write = this.saveChain
      .catch(() => {})
      .then(() => {
        this.saveQueued = null;
        return this.writeState();
      });
    this.saveQueued = write;
    this.saveChain = write;
    return write;
  }

  // Atomically: a temporary file written through, renamed over the old, the folder written through.
  async writeState() {
    const file = ClassFiles.classFile(this.dir);
    const temporary = join(this.dir, '.class.json.new');
    const handle = await open(temporary, 'w', 0o600);
    try {
      await handle.chmod(0o600);
      await handle.writeFile(`${JSON.stringify(this.state, null, 1)}\n`);
      await handle.sync();
    } finally {
      await handle.close();
    }
    await rename(temporary, file);
    const folder = await open(this.dir, 'r');
    try {
      await folder.sync();
    } finally {
      await folder.close();
    }
  }

  // Stores a result once for its (phone, id): true once this call wrote it, false when it was
  // stored before; settles once the line is on the disk.
  async addResult(entry) {
    const key = `${entry.phone}\n${entry.id}`;
    const before = this.seen.get(key);
    if (before) {
      await before;
      return false;
    }
    const written = this.appendLine(`${JSON.stringify(entry)}\n`);
    this.seen.set(key, written);
    try {
      await written;
    } catch (e) {
      this.seen.delete(key);
      throw e;
    }
    const held = this.results.get(entry.trainee) ?? { latest: null, count: 0 };
    held.latest = { id: entry.id, record: entry.record, figures: entry.figures };
    held.count += 1;
    this.results.set(entry.trainee, held);
    return true;
  }

  appendLine(text) {
    return new Promise((resolve, reject) => {
      this.queue.push({ text, resolve, reject });
      this.writing ??= this.drain();
    });
  }

  // Every line waiting is appended and written through at once; a failed write is cut back to
  // the last whole line, and its results stay unacknowledged.
  async drain() {
    while (this.queue.length) {
      const batch = this.queue.splice(0);
      const text = batch.map((b) => b.text).join('');
      try {
        await this.resultsHandle.appendFile(text);
        await this.resultsHandle.sync();
        this.resultsSize += Buffer.byteLength(text);
        for (const b of batch) b.resolve();
      } catch (e) {
        try {
          await this.resultsHandle.truncate(this.resultsSize);
        } catch {}
        for (const b of batch) b.reject(e);
      }
    }
    this.writing = null;
  }

  async close() {
    await this.writing;
    await this.saveChain.catch(() => {});
    await this.resultsHandle?.close();
    this.resultsHandle = null;
  }
}

class TokenBucket {
  constructor(rate, burst, now) {
    this.rate = rate;
    this.burst = burst;
    this.now = now;
    this.tokens = burst;
    this.at = now();
  }

  take() {
    const t = this.now();
    this.tokens = Math.min(this.burst, this.tokens + ((t - this.at) / 1000) * this.rate);
    this.at = t;
    if (this.tokens < 1) return false;
    this.tokens -= 1;
    return true;
  }
}

// The relay on `server`'s upgrades. `origin` is the site's own (the only one whose pages may
// connect); `classDir` holds the class's files. Settles once the class is open and a new
// instructor key is made: the answer holds the instructor's and the phones' addresses.
export async function startRelay(server, options) {
  const limits = { ...LIMITS, ...options.limits };
  const log = options.log ?? ((line) => console.log(line));
  const now = options.now ?? (() => performance.now());
  const origin = new URL(options.origin).origin;
  const files = await ClassFiles.open(options.classDir, { newClass: options.newClass, log });
  const key = await files.addKey();
  const phonesAddress = `${origin}/?class=${files.code}`;
  const instructorAddress = `${origin}/class/#key=${key}`;
  const qr = await QRCode.toString(phonesAddress, { type: 'svg', errorCorrectionLevel: 'M', margin: 2 });
  const wss = new WebSocketServer({
    noServer: true,
    maxPayload: RESULT_FRAME_LIMIT,
    perMessageDeflate: false,
    clientTracking: false,
  });

  // Each numbered trainee as the instructor pages see them.
  const trainees = new Map();
  const traineeFor = (t) => {
    let held = trainees.get(t.trainee);
    if (!held) {
      const stored = files.results.get(t.trainee);
      held = { stored: t, connections: 0, state: 'away', live: null, result: stored?.latest ?? null };
      trainees.set(t.trainee, held);
    }
    return held;
  };
  for (const t of files.trainees()) traineeFor(t);

  const traineeMessage = (held) => ({
    v: 1,
    type: 'trainee',
    trainee: held.stored.trainee,
    name: held.stored.name,
    connected: held.connections > 0,
    lang: held.stored.lang ?? null,
    state: held.state,
    live: held.live,
    result: held.result,
    results: files.results.get(held.stored.trainee)?.count ?? 0,
  });

  const connections = new Set();
  const instructors = new Set();

  function end(conn, code, reason) {
    if (conn.done) return;
    conn.done = true;
    clearTimeout(conn.firstFrameTimer);
    clearTimeout(conn.refusalTimer);
    conn.ws.close(code, reason);
  }

  function sendTo(inst, number, text) {
    if (inst.done) return;
    if (inst.ws.bufferedAmount > limits.instructorBuffer) {
      inst.behind.add(number);
      inst.flushTimer ??= setTimeout(() => flush(inst), limits.flushMs);
      return;
    }
    inst.behind.delete(number);
    inst.ws.send(text);
  }

  function flush(inst) {
    inst.flushTimer = null;
    for (const number of inst.behind) {
      if (inst.done || inst.ws.bufferedAmount > limits.instructorBuffer) break;
      inst.behind.delete(number);
      inst.ws.send(JSON.stringify(traineeMessage(trainees.get(number))));
    }
    if (inst.behind.size && !inst.done) inst.flushTimer = setTimeout(() => flush(inst), limits.flushMs);
  }

  function broadcast(held) {
    if (!instructors.size) return;
    const text = JSON.stringify(traineeMessage(held));
    for (const inst of instructors) sendTo(inst, held.stored.trainee, text);
  }

  // A wrong code or key is answered late, and with nothing but the close.
  function refuseLate(conn, reason) {
    conn.refusing = true;
    clearTimeout(conn.firstFrameTimer);
    conn.refusalTimer = setTimeout(() => end(conn, CLOSE_POLICY, reason), limits.wrongAnswerMs);
    log(`class: ${conn.from} refused: ${reason}`);
  }

  async function joinPhone(conn, m) {
    if (!files.checkCode(m.code)) return refuseLate(conn, 'wrong code');
    if (!files.traineeOf(m.phone) && files.trainees().length >= limits.trainees) {
      return end(conn, CLOSE_POLICY, 'class full');
    }
    clearTimeout(conn.firstFrameTimer);
    conn.joining = true;
    const stored = await files.join(m.phone, m.lang);
    if (conn.done) return;
    const held = traineeFor(stored);
    conn.role = 'phone';
    conn.held = held;
    held.connections += 1;
    conn.ws.send(JSON.stringify({ v: 1, type: 'welcome', trainee: stored.trainee }));
    if (held.connections === 1) log(`class: trainee ${stored.trainee} joined (${conn.from})`);
    broadcast(held);
  }

  function joinInstructor(conn, m) {
    if (!files.checkKey(m.key)) return refuseLate(conn, 'wrong key');
    clearTimeout(conn.firstFrameTimer);
    conn.role = 'instructor';
    conn.behind = new Set();
    conn.flushTimer = null;
    instructors.add(conn);
    const list = [...trainees.values()].map(traineeMessage);
    conn.ws.send(JSON.stringify({ v: 1, type: 'class', code: files.code, address: phonesAddress, qr, trainees: list }));
    log(`class: an instructor page opened (${conn.from})`);
  }

  async function handle(conn, type, m) {
    if (conn.done || conn.refusing) return;
    if (!conn.role) {
      if (conn.joining) return end(conn, CLOSE_POLICY, 'malformed');
      if (type === 'hello') return joinPhone(conn, m);
      if (type === 'instructor') return joinInstructor(conn, m);
      return end(conn, CLOSE_POLICY, 'not joined');
    }
    if (KINDS[type].from !== conn.role || type === 'hello') return end(conn, CLOSE_POLICY, 'malformed');
    const held = conn.held;
    if (type === 'live') {
      if (m.seq <= conn.seq) return end(conn, CLOSE_POLICY, 'malformed');
      conn.seq = m.seq;
      held.live = m;
      broadcast(held);
    } else if (type === 'state') {
      held.state = m.state;
      broadcast(held);
    } else if (type === 'result') {
      if (++conn.results > limits.resultsPerConnection) return end(conn, CLOSE_POLICY, 'too fast');
      const stored = held.stored;
      const entry = {
        receivedAt: new Date().toISOString(),
        trainee: stored.trainee,
        name: stored.name,
        phone: stored.phone,
        id: m.id,
        record: m.record,
        figures: m.figures,
      };
      const fresh = await files.addResult(entry);
      if (fresh) {
        held.result = { id: m.id, record: m.record, figures: m.figures };
        broadcast(held);
      }
      if (!conn.done) conn.ws.send(JSON.stringify({ v: 1, type: 'ack', id: m.id }));
    } else if (type === 'name') {
      const named = trainees.get(m.trainee);
      if (!named) return end(conn, CLOSE_POLICY, 'malformed');
      await files.setName(m.trainee, m.name);
      broadcast(named);
    }
  }

  function onConnection(ws, req) {
    const conn = {
      ws,
      from: req.socket.remoteAddress ?? '',
      role: null,
      joining: false,
      refusing: false,
      done: false,
      held: null,
      seq: -1,
      results: 0,
      waiting: 0,
      unanswered: 0, // pings since the last pong
      chain: Promise.resolve(),
      bucket: new TokenBucket(limits.rate, limits.burst, now),
      firstFrameTimer: null,
      refusalTimer: null,
    };
    connections.add(conn);
    // ws answers a frame beyond maxPayload itself, with 1009; the class's contract says 1008.
    const close = ws.close.bind(ws);
    ws.close = (code, reason) => (code === CLOSE_TOO_BIG ? close(CLOSE_POLICY, 'too large') : close(code, reason));
    conn.firstFrameTimer = setTimeout(() => end(conn, CLOSE_POLICY, 'not joined'), limits.firstFrameMs);
    ws.on('pong', () => (conn.unanswered = 0));
    ws.on('error', () => {});
    ws.on('message', (data, isBinary) => {
      if (conn.done) return;
      if (isBinary) return end(conn, CLOSE_UNSUPPORTED, 'binary');
      if (!conn.bucket.take()) return end(conn, CLOSE_POLICY, 'too fast');
      if (conn.refusing) return;
      let message = null;
      let refusal = null;
      try {
        message = parseMessage(data.toString('utf8'), data.length);
      } catch (e) {
        if (!(e instanceof Refusal)) throw e;
        refusal = e.reason;
      }
      // Frames are handled in their order, each after the one before has been written; a
      // malformed frame behind a wrong code is answered as the wrong code is.
      if (++conn.waiting > limits.burst) return end(conn, CLOSE_POLICY, 'too fast');
      conn.chain = conn.chain
        .then(() => {
          if (!refusal) return handle(conn, message.type, message.fields);
          if (!conn.refusing) end(conn, CLOSE_POLICY, refusal);
        })
        .catch((e) => {
          log(`class: ${conn.from}: could not store what it sent (${e.message})`);
          end(conn, CLOSE_INTERNAL, 'not stored');
        })
        .finally(() => --conn.waiting);
    });
    ws.on('close', () => {
      conn.done = true;
      clearTimeout(conn.firstFrameTimer);
      clearTimeout(conn.refusalTimer);
      clearTimeout(conn.flushTimer);
      connections.delete(conn);
      instructors.delete(conn);
      if (conn.role === 'phone') {
        conn.held.connections -= 1;
        if (conn.held.connections === 0) {
          log(`class: trainee ${conn.held.stored.trainee} left`);
          broadcast(conn.held);
        }
      }
    });
  }

  // A connection that has answered none of two pings is gone (a phone whose network went) and
  // is closed, so that its trainee shows as left; one late pong (a busy phone, a stalled loop)
  // is not enough to lose a trainee.
  const heartbeat = setInterval(() => {
    for (const conn of connections) {
      if (conn.unanswered >= 2) {
        conn.ws.terminate();
        continue;
      }
      conn.unanswered += 1;
      conn.ws.ping();
    }
  }, limits.heartbeatMs);
  heartbeat.unref();

  function refuseUpgrade(socket, status, text) {
    socket.on('error', () => {});
    socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    socket.destroySoon?.();
  }

  let closing = false;
  const onUpgrade = (req, socket, head) => {
    const path = new URL(req.url, 'http://relay').pathname;
    if (path !== RELAY_PATH) return refuseUpgrade(socket, 404, 'Not Found');
    // A page of another site must not join the class or drive it.
    if (req.headers.origin !== origin) {
      log(
        `class: ${req.socket.remoteAddress} refused: a page of another origin (${String(req.headers.origin).slice(0, 80)})`,
      );
      return refuseUpgrade(socket, 403, 'Forbidden');
    }
    if (closing || connections.size >= limits.connections) return refuseUpgrade(socket, 503, 'Service Unavailable');
    wss.handleUpgrade(req, socket, head, (ws) => onConnection(ws, req));
  };
  server.on('upgrade', onUpgrade);

  return {
    instructorAddress,
    phonesAddress,
    classDir: options.classDir,
    files,
    // Closes every connection (1001) and the class's files, once what is being written is.
    async close() {
      closing = true;
      server.off('upgrade', onUpgrade);
      clearInterval(heartbeat);
      for (const conn of connections) end(conn, CLOSE_GOING_AWAY, 'relay stopped');
      await Promise.all([...connections].map((c) => c.chain));
      await files.close();
    },
  };
}
