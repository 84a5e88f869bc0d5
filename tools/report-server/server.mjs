#!/usr/bin/env node
// A report server for the trainer's crash reports, to run as it is or to start from:
//   node tools/report-server/server.mjs [--host ADDR] [--port N] [--dir DIR]
//        [--allow-origin ORIGIN]... [--max-body BYTES] [--rate N] [--max-stored BYTES]
//
// It speaks the trainer's contract (README, "Crash reports"): a POST to
// /ErrorLogFromApp/ReportError.php whose body is JSON text in UTF-8: one error record (an
// unhandled error, reported at once), an array of records (the stored log, uploaded at start)
// or null (nothing stored). Each record is appended to DIR/reports-YYYY-MM-DD.jsonl as one line
// {"receivedAt", "from", "record"}, written through to the disk before the answer, and the
// answer is {"state": 1}; a record already stored (the start upload sends again what the
// unhandled-error report sent) is not stored twice. Anything else is answered with a state
// of 0 and an HTTP status that says why (400 not a report, 404 another path, 405 another
// method, 413 too large, 429 too many requests, 507 the store is full), and nothing is kept.
//
// The page that reports runs on another origin than this server: answers carry the CORS
// headers its fetch needs (for the origins given with --allow-origin, or any origin without
// one: a report carries no credentials). Plain HTTP listens on 127.0.0.1 unless --host says
// otherwise; put it behind a TLS proxy for phones.
import { createHash } from 'node:crypto';
import { closeSync, fsyncSync, mkdirSync, openSync, readdirSync, readFileSync, statSync, writeSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';

export const REPORT_PATH = '/ErrorLogFromApp/ReportError.php';
const DEFAULTS = {
  host: '127.0.0.1',
  port: 8090,
  dir: 'reports',
  allowOrigins: [],
  maxBody: 2 * 1024 * 1024, // bytes of one request's body
  rate: 30, // requests a minute from one address
  maxStored: 512 * 1024 * 1024, // bytes of stored reports in all
};
const MAX_RECORDS = 1000; // records in one request
const SEEN_LIMIT = 100000; // digests of stored records remembered against repeats
const RECORD_FIELDS = ['appName', 'reportId', 'appVersion', 'appEnv', 'serverEnv', 'manufacturer', 'model', 'platform',
  'platformVersion', 'logTime', 'logLevel', 'message', 'stackTrace'];

class Refusal extends Error {
  constructor(status, message, headers = {}) {
    super(message);
    this.status = status;
    this.headers = headers;
  }
}

// A record is an object of the trainer's fields: texts, and logTime a whole number.
function checkRecord(record, index) {
  const where = index === null ? 'the record' : `record ${index + 1}`;
  if (record === null || typeof record !== 'object' || Array.isArray(record)) throw new Refusal(400, `${where} is not an object`);
  for (const [name, value] of Object.entries(record)) {
    if (name === 'logTime') {
      if (!Number.isFinite(value) && typeof value !== 'string') throw new Refusal(400, `${where}: logTime is not a time`);
    } else if (typeof value !== 'string' && typeof value !== 'number' && typeof value !== 'boolean' && value !== null) {
      throw new Refusal(400, `${where}: ${name} is not a plain value`);
    }
  }
  if (!RECORD_FIELDS.some((f) => f in record)) throw new Refusal(400, `${where} has none of the report's fields`);
}

// The records a body holds, or a refusal.
export function recordsOf(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw new Refusal(400, 'the body is not JSON');
  }
  if (body === null) return [];
  if (Array.isArray(body)) {
    if (body.length > MAX_RECORDS) throw new Refusal(413, `more than ${MAX_RECORDS} records`);
    body.forEach((r, i) => checkRecord(r, i));
    return body;
  }
  checkRecord(body, null);
  return [body];
}

// Requests a minute per address, counted in the current and the last minute.
class RateLimit {
  constructor(perMinute, now = () => Date.now()) {
    this.perMinute = perMinute;
    this.now = now;
    this.windows = new Map(); // address -> { minute, count, previous }
  }

  // The seconds to wait, or 0 when the request may go on.
  take(address) {
    const t = this.now() / 60000;
    const minute = Math.floor(t);
    let w = this.windows.get(address);
    if (!w || w.minute < minute - 1) w = { minute, count: 0, previous: 0 };
    else if (w.minute === minute - 1) w = { minute, count: 0, previous: w.count };
    this.windows.set(address, w);
    if (this.windows.size > 10000) this.forget(minute);
    const weighted = w.previous * (1 - (t - minute)) + w.count;
    if (weighted >= this.perMinute) return Math.max(1, Math.ceil((1 - (t - minute)) * 60));
    w.count += 1;
    return 0;
  }

  forget(minute) {
    for (const [address, w] of this.windows) if (w.minute < minute - 1) this.windows.delete(address);
  }
}

// The reports on disk: one JSON-lines file a day, each line written through before it counts.
class ReportStore {
  constructor(dir, maxStored) {
    this.dir = resolve(dir);
    this.maxStored = maxStored;
    mkdirSync(this.dir, { recursive: true });
    this.seen = new Set();
    this.stored = 0;
    for (const name of readdirSync(this.dir).filter((n) => /^reports-\d{4}-\d{2}-\d{2}\.jsonl$/.test(n)).sort()) {
      const file = join(this.dir, name);
      this.stored += statSync(file).size;
      for (const line of readFileSync(file, 'utf8').split('\n')) {
        if (!line) continue;
        try {
          this.remember(digest(JSON.parse(line).record));
        } catch {
          // A line cut short by a crash is left as it is; the records before it count.
        }
      }
    }
  }

  remember(d) {
    if (this.seen.size >= SEEN_LIMIT) this.seen.delete(this.seen.values().next().value);
    this.seen.add(d);
  }

  // Stores the records not stored before; the count of new ones.
  add(records, from, now = new Date()) {
    const fresh = [];
    const digests = new Set();
    for (const record of records) {
      const d = digest(record);
      if (this.seen.has(d) || digests.has(d)) continue;
      digests.add(d);
      fresh.push([d, record]);
    }
    if (!fresh.length) return 0;
    const text = fresh.map(([, record]) => `${JSON.stringify({ receivedAt: now.toISOString(), from, record })}\n`).join('');
    const bytes = Buffer.byteLength(text);
    if (this.stored + bytes > this.maxStored) throw new Refusal(507, 'the report store is full');
    const fd = openSync(join(this.dir, `reports-${now.toISOString().slice(0, 10)}.jsonl`), 'a');
    try {
      writeSync(fd, text);
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    this.stored += bytes;
    for (const [d] of fresh) this.remember(d);
    return fresh.length;
  }
}

// One digest per record whatever the order of its fields.
function digest(record) {
  const canonical = JSON.stringify(Object.keys(record).sort().map((k) => [k, record[k]]));
  return createHash('sha256').update(canonical).digest('base64');
}

function corsHeaders(origin, allowOrigins) {
  if (!origin) return {};
  const allowed = allowOrigins.length === 0 || allowOrigins.includes(origin);
  if (!allowed) return { Vary: 'Origin' };
  return {
    'Access-Control-Allow-Origin': allowOrigins.length === 0 ? '*' : origin,
    'Access-Control-Allow-Methods': 'POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type',
    'Access-Control-Max-Age': '86400',
    Vary: 'Origin',
  };
}

// The request handler, with its store and limits; `log` gets one line a request.
export function makeReportHandler(options = {}) {
  const o = { ...DEFAULTS, ...options };
  const store = new ReportStore(o.dir, o.maxStored);
  const limit = new RateLimit(o.rate, o.now);
  const log = o.log ?? ((line) => console.log(line));

  const answer = (res, status, body, headers) => {
    const text = JSON.stringify(body);
    res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text), 'Cache-Control': 'no-store' });
    res.end(text);
  };

  return (req, res) => {
    const from = req.socket.remoteAddress ?? '';
    const cors = corsHeaders(req.headers.origin, o.allowOrigins);
    const refuse = (e) => {
      log(`${new Date().toISOString()} ${from} refused (${e.status}): ${e.message}`);
      if (e.status === 413) res.setHeader('Connection', 'close');
      answer(res, e.status, { state: 0, error: e.message }, { ...cors, ...e.headers });
    };
    const path = new URL(req.url, 'http://reports').pathname;
    if (path !== REPORT_PATH) return refuse(new Refusal(404, `no such path: ${path.slice(0, 80)}`));
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors).end();
      return;
    }
    if (req.method !== 'POST') return refuse(new Refusal(405, 'only POST is taken', { Allow: 'POST, OPTIONS' }));
    const wait = limit.take(from);
    if (wait) return refuse(new Refusal(429, 'too many requests', { 'Retry-After': String(wait) }));
    const declared = Number(req.headers['content-length']);
    if (declared > o.maxBody) {
      req.resume();
      return refuse(new Refusal(413, `the body is larger than ${o.maxBody} bytes`));
    }
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (chunk) => {
      if (done) return;
      size += chunk.length;
      if (size > o.maxBody) {
        done = true;
        refuse(new Refusal(413, `the body is larger than ${o.maxBody} bytes`));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (done) return;
      done = true;
      try {
        const records = recordsOf(Buffer.concat(chunks).toString('utf8'));
        const stored = store.add(records, from);
        log(`${new Date().toISOString()} ${from} ${records.length} record(s), ${stored} new${records[0]?.reportId ? `, ${String(records[0].reportId).slice(0, 40)}` : ''}`);
        answer(res, 200, { state: 1 }, cors);
      } catch (e) {
        if (e instanceof Refusal) refuse(e);
        else refuse(new Refusal(500, 'the report could not be stored'));
      }
    });
    req.on('error', () => {
      done = true;
    });
  };
}

function usage(message) {
  if (message) console.error(`report-server: ${message}`);
  console.error('usage: node tools/report-server/server.mjs [--host ADDR] [--port N] [--dir DIR] [--allow-origin ORIGIN]... [--max-body BYTES] [--rate N] [--max-stored BYTES]');
  process.exit(2);
}

export function parseArgs(argv) {
  const options = { ...DEFAULTS, allowOrigins: [] };
  const count = (text, name, least) => {
    const n = Number(text);
    if (!Number.isInteger(n) || n < least) usage(`${name} is a whole number of at least ${least}`);
    return n;
  };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${arg} needs a value`));
    if (arg === '--host') options.host = value();
    else if (arg === '--port') {
      options.port = count(value(), '--port', 0);
      if (options.port > 65535) usage('--port is at most 65535');
    } else if (arg === '--dir') options.dir = value();
    else if (arg === '--allow-origin') {
      const origin = value();
      let parsed;
      try {
        parsed = new URL(origin);
      } catch {
        usage(`--allow-origin takes an origin such as https://trainer.example.org, not ${origin}`);
      }
      if (parsed.origin !== origin) usage(`--allow-origin takes an origin (${parsed.origin}), not ${origin}`);
      options.allowOrigins.push(origin);
    } else if (arg === '--max-body') options.maxBody = count(value(), '--max-body', 1024);
    else if (arg === '--rate') options.rate = count(value(), '--rate', 1);
    else if (arg === '--max-stored') options.maxStored = count(value(), '--max-stored', 1024);
    else if (arg === '--help' || arg === '-h') usage();
    else usage(`unknown option ${arg}`);
  }
  return options;
}

function main() {
  const options = parseArgs(process.argv.slice(2));
  const server = createServer(makeReportHandler(options));
  server.requestTimeout = 30000;
  server.headersTimeout = 10000;
  server.on('error', (e) => {
    console.error(`report-server: ${e.code === 'EADDRINUSE' ? `port ${options.port} is in use (choose another with --port N)` : e.message}`);
    process.exit(1);
  });
  server.listen(options.port, options.host, () => {
    const { port } = server.address();
    console.log(`Taking reports at http://${options.host}:${port}${REPORT_PATH}, storing them in ${resolve(options.dir)}  (Ctrl+C ends)`);
  });
}

if (import.meta.url === `file://${process.argv[1]}`) main();
