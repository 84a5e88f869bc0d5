// The page's start: the host object that the C++ side calls (see HOST.md beside the web
// backend), the Emscripten module's settings, and then the trainer's script.
import { AudioHost } from './audio.js';
import { Screen } from './canvas.js';
import { HttpHost } from './http.js';
import { ImageHost } from './images.js';
import { InputHost } from './input.js';
import { MotionHost } from './motion.js';
import { SocketHost } from './socket.js';
import { StoreHost } from './store.js';
import { TextHost } from './text.js';
import { WebViewHost } from './webview.js';
import { PageWords } from './words.js';

const APP_SCRIPT = 'cpr-trainer.js';
const started = performance.now();
const params = new URLSearchParams(location.search);
const param = (name) => params.get(String(name)) ?? '';
const languages = () => (navigator.languages?.length ? navigator.languages : [navigator.language || 'en']);
const words = PageWords.fromPage();

function isIOS() {
  const ua = navigator.userAgent || '';
  return /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1);
}

function deviceInfo() {
  const ua = navigator.userAgent || '';
  const inParens = /\(([^)]*)\)/.exec(ua);
  return inParens ? inParens[1] : navigator.platform || 'browser';
}

// A random identifier that this browser keeps for the trainer (the device record of crash
// reports); a browser that keeps nothing gets a fresh one each start.
const DEVICE_ID_KEY = 'cpr-trainer-device-id';
function deviceId() {
  try {
    const kept = localStorage.getItem(DEVICE_ID_KEY);
    if (/^web-[0-9a-f]{16}$/.test(kept ?? '')) return kept;
  } catch {}
  const id = `web-${[...crypto.getRandomValues(new Uint8Array(8))].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  try {
    localStorage.setItem(DEVICE_ID_KEY, id);
  } catch {}
  return id;
}

// The system's version as the browser tells it: iOS and Android name theirs.
function platformVersion() {
  const ua = navigator.userAgent || '';
  const ios = /\bOS (\d+(?:_\d+)*) like Mac OS X/.exec(ua);
  if (ios) return ios[1].replace(/_/g, '.');
  const android = /\bAndroid (\d+(?:\.\d+)*)/.exec(ua);
  return android ? android[1] : '';
}

// The language the app chose for its texts (its full name): the page's words and fonts follow.
function appLanguage(fullName) {
  const language = String(fullName);
  words.choose(language);
  texts.setLanguage(language);
  webviews.closeLabel = words.word('close');
  document.documentElement.lang = language;
  document.getElementById('turn-text').textContent = words.word('turn');
  tellOfflineLanguage(language);
}

function notice(message) {
  const el = document.getElementById('notice');
  el.textContent = message;
  el.hidden = false;
}

const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
const texts = new TextHost();
const images = new ImageHost(JSON.parse(document.getElementById('page-webp')?.textContent || '[]'));
const screenHost = new Screen(canvas, images, texts);
const audio = new AudioHost();
const http = new HttpHost();
const sockets = new SocketHost();
const store = new StoreHost();
const motion = new MotionHost();
const webviews = new WebViewHost(canvas, words.word('close'));
const input = new InputHost(canvas, screenHost, {
  onGesture: () => audio.gesture(),
  onTap: () => {
    audio.gesture();
    motion.tapped();
  },
});

let framesServed = 0;
let framesDrawn = 0;
let framesPartial = 0; // of the frames drawn, those that drew only what changed
let firstFrameAt = null;
/** @type {BindMethods} */
const bind = (object, ...names) =>
  /** @type {any} */ (Object.fromEntries(names.map((n) => [n, object[n].bind(object)])));

// A host call that throws must not throw into the trainer (an exception through the C++ frames
// would leave the start, or a frame, half done): it answers nothing, which the C++ side takes as
// a failure, and the page says so on the console, once a call.
const failedCalls = new Set();
/**
 * @template {Record<string, (...args: any[]) => any>} T
 * @param {T} host
 * @returns {T}
 */
function guarded(host) {
  /** @type {Record<string, (...args: any[]) => any>} */
  const calls = host;
  for (const [name, call] of Object.entries(calls)) {
    calls[name] = (...args) => {
      try {
        return call(...args);
      } catch (e) {
        if (!failedCalls.has(name)) {
          failedCalls.add(name);
          console.error(`[page] the host call ${name} failed: ${e?.stack ?? e}`);
        }
        return undefined;
      }
    };
  }
  return host;
}

/** @type {CprHost} */
globalThis.cprHost = guarded({
  param,
  languages: () => languages().join(','),
  appLanguage,
  isIOS,
  deviceInfo,
  deviceId,
  platformVersion,
  pageOrigin: () => location.origin,
  consoleLine: (line) => console.log(String(line)),
  ...bind(webviews, 'openAddress', 'webViewOpen', 'webViewMove', 'webViewClose'),
  canvasSize: () => screenHost.canvasSize(),
  beginFrame: (kept) => {
    if (kept) framesPartial += 1;
    screenHost.beginFrame(kept);
  },
  frameServed: () => {
    framesServed += 1;
  },
  endFrame: () => {
    screenHost.endFrame();
    framesDrawn += 1;
    if (firstFrameAt === null) {
      firstFrameAt = performance.now();
      performance.mark('cpr-first-frame');
      document.getElementById('loading')?.remove();
    }
  },
  ...bind(
    screenHost,
    'beginPart',
    'endPart',
    'save',
    'restore',
    'setTransform',
    'setAlpha',
    'clipRect',
    'fillRect',
    'strokeRect',
    'fillRoundRect',
    'strokeRoundRect',
    'fillCircle',
    'strokeCircle',
    'polyline',
    'drawImage',
    'fillText',
  ),
  ...bind(texts, 'measureText', 'fontMetrics', 'rasterText', 'wordSegments'),
  ...bind(images, 'loadImage', 'loadImageBytes', 'imageFromPixels', 'releaseImage', 'encodePng'),
  ...bind(
    audio,
    'soundLoad',
    'soundPlay',
    'soundPause',
    'soundResume',
    'soundStop',
    'soundVolume',
    'suspendAudio',
    'resumeAudio',
  ),
  ...bind(http, 'httpStart', 'httpCancel'),
  ...bind(sockets, 'socketOpen', 'socketSend', 'socketClose'),
  ...bind(
    store,
    'persist',
    'download',
    'sha256',
    'aesCbcEncrypt',
    'aesCbcDecrypt',
    'randomBytes',
    'base64Encode',
    'base64Decode',
  ),
  ...bind(motion, 'wakeLock', 'motionStart', 'motionStop', 'requestMotionPermission', 'isSecure'),
});

// What tests and the benchmark page look at.
globalThis.cprPage = {
  started,
  frames: () => framesServed,
  framesServed: () => framesServed,
  framesDrawn: () => framesDrawn,
  framesPartial: () => framesPartial,
  firstFrameAt: () => firstFrameAt,
  flushed: () => store.flushed(),
  wakeLockHeld: () => motion.wakeLockHeld(),
  audioUnlocked: () => audio.unlocked,
  playing: () => [...audio.channels.values()].filter((p) => p.source).map((p) => p.channel),
  language: () => words.language,
  fontStack: () => texts.stack('DejaVu Sans'),
  textsBeforeLanguage: () => texts.early,
  // Whether this start has registered the offline copy and asked for the tidying (a promise
  // of true once it has, false before it asked).
  offlineSettled: () => offlineSettled?.then(() => true) ?? false,
};

// Held upright on a phone, the page asks to turn it: the app is laid out landscape.
function watchUpright() {
  const turn = document.getElementById('turn');
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  const show = () => {
    turn.hidden = !upright.matches;
  };
  upright.addEventListener?.('change', show);
  show();
}

// A script drives the trainer as headless runs do, so a link must not bring one from
// elsewhere: only a relative path on the page's own origin, of at most MAX_SCRIPT_BYTES (the
// trainer itself then runs it only when its settings allow scripted runs).
const MAX_SCRIPT_BYTES = 1024 * 1024;

export function scriptAddress(value, base = location.href) {
  if (!value || /^[a-z][a-z0-9+.-]*:/i.test(value) || /^[/\\]/.test(value) || value.includes('\\')) return null;
  try {
    const url = new URL(value, base);
    return url.origin === new URL(base).origin ? url : null;
  } catch {
    return null;
  }
}

async function scriptText() {
  const value = param('script');
  if (!value) return null;
  const url = scriptAddress(value);
  if (!url) {
    console.error(`[page] the script ${value.slice(0, 200)} is refused: a script is a relative path on this site`);
    return null;
  }
  try {
    const response = await fetch(url, { cache: 'no-store', credentials: 'same-origin', redirect: 'error' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > MAX_SCRIPT_BYTES) throw new Error(`larger than ${MAX_SCRIPT_BYTES} bytes`);
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value: chunk } = await reader.read();
      if (done) break;
      size += chunk.length;
      if (size > MAX_SCRIPT_BYTES) {
        reader.cancel().catch(() => {});
        throw new Error(`larger than ${MAX_SCRIPT_BYTES} bytes`);
      }
      chunks.push(chunk);
    }
    return new TextDecoder().decode(await new Blob(chunks).arrayBuffer());
  } catch (e) {
    console.error(`[page] the script ${value.slice(0, 200)} could not be fetched: ${e.message}`);
    return null;
  }
}

function start() {
  if (typeof WebAssembly !== 'object') {
    notice(words.notice('noWasm'));
    return;
  }
  const script = scriptText();
  globalThis.Module = /** @type {EmscriptenModule} */ ({
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    preRun: [
      () => {
        const M = globalThis.Module;
        M.addRunDependency('cpr-page');
        const FS = M.FS;
        const IDBFS = FS.filesystems?.IDBFS ?? M.IDBFS ?? globalThis.IDBFS;
        Promise.all([store.mount(FS, IDBFS), script]).then(([, scriptBody]) => {
          if (scriptBody !== null) {
            FS.mkdir('/page');
            FS.writeFile('/page/script.txt', scriptBody);
          }
          M.removeRunDependency('cpr-page');
        });
      },
    ],
    onAbort: (what) => notice(words.failure('failed', what)),
  });
  const tag = document.createElement('script');
  tag.src = APP_SCRIPT;
  tag.async = true;
  tag.onerror = () => notice(words.failure('failed', APP_SCRIPT));
  document.body.append(tag);
}

// The offline copy (sw.js): registered once the trainer runs, so that it never slows the
// start. Each start opens the newest whole build the worker holds; this page keeps its own to
// the end. A page left open for days still looks for a new build now and then, so that the
// next start gets it even without a network.
const UPDATE_CHECK_MS = 6 * 3600 * 1000;

let offlineSettled = null;

// The install takes only this language's worded pictures (sw.js): the page writes it where
// the worker reads it, before it registers, and tells a running worker when it changes.
const OFFLINE_BOOK = 'cpr-offline-book';
const OFFLINE_LANGUAGE = 'offline-book/language';

async function offlineLanguage(language) {
  const book = await caches.open(OFFLINE_BOOK);
  if (language) await book.put(OFFLINE_LANGUAGE, new Response(language));
  else await book.delete(OFFLINE_LANGUAGE);
}

function tellOfflineLanguage(language) {
  if (!('serviceWorker' in navigator) || !window.isSecureContext || param('offline') === 'no' || !language) return;
  offlineLanguage(language).catch(() => {});
  navigator.serviceWorker.controller?.postMessage(`language:${language}`);
}

function registerServiceWorker() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext || param('offline') === 'no') return;
  offlineSettled = offlineLanguage(words.language)
    .catch(() => {})
    .then(() => navigator.serviceWorker.register('sw.js'))
    .then((reg) => {
      setInterval(() => reg.update().catch(() => {}), UPDATE_CHECK_MS);
      return navigator.serviceWorker.ready;
    })
    .then((reg) => {
      reg?.active?.postMessage('tidy');
      if (words.language) reg?.active?.postMessage(`language:${words.language}`);
    })
    .catch((e) => console.warn(`[page] no offline copy: ${e.message}`));
}

input.attach();
watchUpright();
start();
const registerLater = () => setTimeout(registerServiceWorker, 1000);
if (document.readyState === 'complete') registerLater();
else window.addEventListener('load', registerLater, { once: true });
