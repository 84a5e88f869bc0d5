// The HTTP headers the site is served with, made from the site itself and its deployment
// settings, so that `scripts/web serve` and any other web host send the same ones. stage.mjs
// writes them into the site as `_headers` (the format several static hosts read as it is:
// a path pattern, then its headers indented); the server reads that file back.
//
// The page may only run its own scripts (the import map by its digest, and WebAssembly), talk
// to its own origin and to the hosts its settings name (the report server, the data server),
// frame only the demonstration videos' hosts, and may not be framed itself.
import { createHash } from 'node:crypto';

const INLINE_SCRIPT = /<script(?![^>]*\bsrc=)([^>]*)>([\s\S]*?)<\/script>/g;
// Script elements the browser runs; a data block (application/json) is only read.
const RUN_TYPES = new Set(['', 'module', 'importmap', 'text/javascript', 'application/javascript']);

// The origin of an http(s) address, or null.
function originOf(address) {
  if (typeof address !== 'string' || address === '') return null;
  try {
    const url = new URL(address);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : null;
  } catch {
    return null;
  }
}

function origins(settings, names) {
  const found = new Set();
  for (const name of names) {
    const origin = originOf(settings?.[name]);
    if (origin) found.add(origin);
  }
  return [...found].sort();
}

// The digests of the page's inline scripts (the import map), as CSP sources.
export function inlineScriptSources(indexHtml) {
  return [...indexHtml.matchAll(INLINE_SCRIPT)]
    .filter((m) => RUN_TYPES.has((/\btype\s*=\s*["']?([^"'\s>]*)/i.exec(m[1])?.[1] ?? '').toLowerCase()))
    .map((m) => `'sha256-${createHash('sha256').update(m[2], 'utf8').digest('base64')}'`);
}

export function contentSecurityPolicy(indexHtml, settings) {
  const connect = origins(settings, ['ERROR_REPORT_URL', 'ERROR_REPORT_HOST', 'DATA_API_BASE_URL']);
  const frames = origins(settings, ['VIDEO_ADDRESS_1', 'VIDEO_ADDRESS_2']);
  const directives = [
    ['default-src', "'self'"],
    ['script-src', "'self'", "'wasm-unsafe-eval'", ...inlineScriptSources(indexHtml)],
    ['style-src', "'self'"],
    ['img-src', "'self'", 'data:', 'blob:'],
    ['media-src', "'self'", 'data:', 'blob:'],
    ['font-src', "'self'"],
    ['connect-src', "'self'", ...connect],
    ['frame-src', ...(frames.length ? frames : ["'none'"])],
    ['worker-src', "'self'"],
    ['manifest-src', "'self'"],
    ['object-src', "'none'"],
    ['base-uri', "'none'"],
    ['form-action', "'none'"],
    ['frame-ancestors', "'none'"],
  ];
  return directives.map((d) => d.join(' ')).join('; ');
}

// The policy with more sources its pages may connect to. A server that carries a WebSocket
// endpoint names its own ws: or wss: origin: 'self' covers those only in engines that follow
// CSP level 3 there (Safari long did not).
export function withConnectSources(policy, sources) {
  if (!sources.length) return policy;
  return policy
    .split('; ')
    .map((d) => (d.startsWith('connect-src ') ? [d, ...sources].join(' ') : d))
    .join('; ');
}

// Every response's headers (besides type, length and caching).
export function siteHeaders(indexHtml, settings) {
  return {
    'Content-Security-Policy': contentSecurityPolicy(indexHtml, settings),
    'Referrer-Policy': 'no-referrer',
    'X-Content-Type-Options': 'nosniff',
    'X-Frame-Options': 'DENY',
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Permissions-Policy': 'accelerometer=(self), gyroscope=(self), camera=(), microphone=(), geolocation=()',
  };
}

// The `_headers` file: every path gets the same headers.
export function headersFile(headers) {
  const lines = ['# The headers every response of this site should carry (made by stage.mjs).', '/*'];
  for (const [name, value] of Object.entries(headers)) lines.push(`  ${name}: ${value}`);
  return `${lines.join('\n')}\n`;
}

// Reads a `_headers` file back: the headers listed under `/*`.
export function parseHeadersFile(text) {
  const headers = {};
  let inAll = false;
  for (const line of text.split('\n')) {
    if (line.trim() === '' || line.startsWith('#')) continue;
    if (!/^\s/.test(line)) {
      inAll = line.trim() === '/*';
      continue;
    }
    const at = line.indexOf(':');
    if (inAll && at > 0) headers[line.slice(0, at).trim()] = line.slice(at + 1).trim();
  }
  return headers;
}
