#!/usr/bin/env node
// Serves a built web site (build-web/) as a static site:
//   node scripts/web-serve.mjs [--dir DIR] [--port N] [--host ADDR] [--https] [--class [--new-class]]
// Plain HTTP listens on 127.0.0.1 only. --https listens on the machine's network address with
// a self-signed certificate for that address (made once by openssl, kept beside the site), so
// a phone on the same network can open the page after accepting the browser's warning.
// Everything is sent with "no-cache" so that a new build is seen at once; the service worker
// keeps the offline copy. Each file carries an ETag of its content, so that asking again for
// what the browser holds (the offline install after the page's start) costs a bare 304. Only regular files inside the site are served, with the security
// headers the site's `_headers` lists (the same file tells any other web host what to send). Text, JSON, scripts and wasm go out gzip-compressed when asked for.
// --class also serves the class relay (tools/class/relay.mjs) on the same origin, at
// /class/relay, with the class's files in DIR/../class/ (beside the site, never served);
// --new-class starts a new class there. The instructor's address, with its key, is printed
// once at the start; it needs the address the phones open (a wildcard --host is refused). A
// folder asked for without its slash (/class) is redirected to it (/class/).
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, realpathSync, statSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { parseHeadersFile, withConnectSources } from '../platform/backends/web/page/headers.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.mp3': 'audio/mpeg',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
  '.txt': 'text/plain; charset=utf-8',
  '.csv': 'text/csv; charset=utf-8',
  '.ttf': 'font/ttf',
  '.data': 'application/octet-stream',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.svg', '.txt', '.csv', '.data']);

function usage(message) {
  if (message) console.error(`web serve: ${message}`);
  console.error('usage: scripts/web serve [--port N] [--https] [--host ADDR] [--dir DIR] [--class [--new-class]]');
  process.exit(2);
}

function parseArgs(argv) {
  const options = { dir: 'build-web', port: 8080, https: false, host: null, class: false, newClass: false };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${arg} needs a value`));
    if (arg === '--port') {
      const port = Number(value());
      if (!Number.isInteger(port) || port < 0 || port > 65535) usage('the port is a number from 0 to 65535');
      options.port = port;
    } else if (arg === '--dir') options.dir = value();
    else if (arg === '--host') options.host = value();
    else if (arg === '--https') options.https = true;
    else if (arg === '--class') options.class = true;
    else if (arg === '--new-class') options.class = options.newClass = true;
    else if (arg === '--help' || arg === '-h') usage();
    else usage(`unknown option ${arg}`);
  }
  return options;
}

// The first IPv4 address of a network interface that is up and not the loopback.
function networkAddress() {
  for (const addresses of Object.values(networkInterfaces())) {
    for (const a of addresses ?? []) {
      if (a.family === 'IPv4' && !a.internal) return a.address;
    }
  }
  return null;
}

function certificateFor(address, dir) {
  mkdirSync(dir, { recursive: true });
  const key = join(dir, `${address}.key`);
  const cert = join(dir, `${address}.crt`);
  if (!existsSync(key) || !existsSync(cert)) {
    console.log(`Making a self-signed certificate for ${address} (${cert})`);
    try {
      execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-sha256', '-days', '365',
        '-keyout', key, '-out', cert, '-subj', `/CN=${address}`,
        '-addext', `subjectAltName=IP:${address}`], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
      usage(`openssl could not make the certificate: ${String(e.stderr || e.message).trim()}`);
    }
  }
  return { key: readFileSync(key), cert: readFileSync(cert) };
}

// The headers listed in the site's `_headers` (written by the page's staging), read again when
// the file changes; none for a folder without one (the tests' own fixtures).
function headersOf(root) {
  const file = join(root, '_headers');
  let cached = { mtimeMs: -1, headers: {} };
  return () => {
    let st;
    try {
      st = statSync(file);
    } catch {
      return {};
    }
    if (st.mtimeMs !== cached.mtimeMs) cached = { mtimeMs: st.mtimeMs, headers: parseHeadersFile(readFileSync(file, 'utf8')) };
    return cached.headers;
  };
}

// Only regular files inside the site are served: no path with a part that starts with a dot
// (hidden files, the build's own work), and no link that leads out of the site.
// `connectSources()` names what the pages may connect to beyond the site's own list.
export function makeHandler(siteDir, { connectSources = () => [] } = {}) {
  const root = realpathSync(resolve(siteDir));
  const gzipped = new Map(); // path -> { mtimeMs, body }
  const tags = new Map(); // path -> { mtimeMs, etag }
  const listed = headersOf(root);
  const siteHeaders = () => {
    const headers = listed();
    const policy = headers['Content-Security-Policy'];
    return policy ? { ...headers, 'Content-Security-Policy': withConnectSources(policy, connectSources()) } : headers;
  };

  function fileFor(urlPath) {
    let path;
    try {
      path = decodeURIComponent(urlPath);
    } catch {
      return null;
    }
    if (path.includes('\0') || path.includes('\\')) return null;
    if (path.split('/').some((part) => part.startsWith('.'))) return null;
    let full = normalize(join(root, path));
    if (full !== root && !full.startsWith(root + sep)) return null;
    try {
      full = realpathSync(full);
      if (full !== root && !full.startsWith(root + sep)) return null;
      const st = statSync(full);
      if (st.isDirectory()) {
        const index = fileFor(`${urlPath.replace(/\/?$/, '/')}index.html`);
        // A folder asked for without its slash: its page's relative addresses need it (a
        // redirect within the site, to one leading slash whatever the path began with).
        if (index && !urlPath.endsWith('/')) return { redirect: `/${urlPath.replace(/^\/+/, '')}/` };
        return index;
      }
      return st.isFile() ? { full, st } : null;
    } catch {
      return null;
    }
  }

  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const url = new URL(req.url, 'http://site');
    const found = fileFor(url.pathname);
    if (!found) {
      res.writeHead(404, { ...siteHeaders(), 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    if (found.redirect) {
      res.writeHead(301, { ...siteHeaders(), Location: `${found.redirect}${url.search}`, 'Content-Length': 0 }).end();
      return;
    }
    const ext = extname(found.full).toLowerCase();
    const headers = {
      ...siteHeaders(),
      'Content-Type': TYPES[ext] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    let body = readFileSync(found.full);
    let tag = tags.get(found.full);
    if (!tag || tag.mtimeMs !== found.st.mtimeMs)
      tags.set(found.full, (tag = { mtimeMs: found.st.mtimeMs, etag: createHash('sha256').update(body).digest('base64url').slice(0, 27) }));
    const gzip = COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '');
    // The compressed body is another representation: another strong tag.
    headers.ETag = `"${tag.etag}${gzip ? '-gz' : ''}"`;
    if (COMPRESSIBLE.has(ext)) headers.Vary = 'Accept-Encoding';
    const held = (req.headers['if-none-match'] ?? '').split(',').map((t) => t.trim());
    if (held.includes(headers.ETag) || held.includes('*')) {
      res.writeHead(304, headers).end();
      return;
    }
    if (gzip) {
      let cached = gzipped.get(found.full);
      if (!cached || cached.mtimeMs !== found.st.mtimeMs) {
        cached = { mtimeMs: found.st.mtimeMs, body: gzipSync(body, { level: 9 }) };
        gzipped.set(found.full, cached);
      }
      body = cached.body;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  };
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  if (!existsSync(join(options.dir, 'index.html'))) usage(`${options.dir}/index.html is missing: build the site first (scripts/web build)`);
  // The relay admits the pages of the one origin the phones open; a wildcard address is none.
  if (options.class && ['0.0.0.0', '::', '[::]'].includes(options.host ?? '')) {
    usage(`--class needs the address the phones open, not ${options.host}: leave --host out with --https (it takes the network address) or name the machine's address`);
  }
  // The relay's ws: or wss: origin, once the server knows its port.
  const relaySources = [];
  const handler = makeHandler(options.dir, { connectSources: () => relaySources });
  let server;
  let host = options.host;
  let scheme = 'http';
  if (options.https) {
    host ??= networkAddress();
    if (!host) usage('no network address found for --https: name one with --host ADDR');
    server = createHttpsServer(certificateFor(host, `${resolve(options.dir)}-cert`), handler);
    scheme = 'https';
  } else {
    host ??= '127.0.0.1';
    server = createHttpServer(handler);
  }
  server.on('error', (e) => {
    console.error(`web serve: ${e.code === 'EADDRINUSE' ? `port ${options.port} is in use (choose another with --port N)` : e.message}`);
    process.exit(1);
  });
  await new Promise((done) => server.listen(options.port, host, done));
  const { port } = server.address();
  const origin = `${scheme}://${host.includes(':') ? `[${host}]` : host}:${port}`;
  let relay = null;
  if (options.class) {
    // Loaded only for a class: a plain site needs none of the relay's packages.
    const { startRelay } = await import('../tools/class/relay.mjs');
    try {
      relay = await startRelay(server, { origin, classDir: resolve(options.dir, '..', 'class'), newClass: options.newClass });
    } catch (e) {
      console.error(`web serve: the class cannot start: ${e.message}`);
      process.exit(1);
    }
    relaySources.push(origin.replace(/^http/, 'ws'));
  }
  console.log(`Serving ${resolve(options.dir)} at ${origin}/  (Ctrl+C ends)`);
  if (options.https) console.log('The certificate is self-signed: the browser warns once; accept it to go on.');
  if (relay) {
    console.log(`The class: the instructor opens ${relay.instructorAddress}`);
    console.log("  (the address holds the instructor's key: keep it to the instructor; the page shows the phones' code)");
    console.log(`The class's files: ${relay.classDir} (class.json, results.jsonl)`);
    if (!options.https) console.log('Phones reach the class only over the network: serve it with --https.');
    // What is being written is written before the relay goes.
    for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => relay.close().finally(() => process.exit(0)));
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
