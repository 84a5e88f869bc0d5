// The page's start: the host object that the C++ side calls (see HOST.md beside the web
// backend), the Emscripten module's settings, and then the trainer's script.
import { AudioHost } from './audio.js';
import { Screen } from './canvas.js';
import { HttpHost } from './http.js';
import { ImageHost } from './images.js';
import { InputHost } from './input.js';
import { MotionHost } from './motion.js';
import { StoreHost } from './store.js';
import { chineseScript, TextHost } from './text.js';
import { WebViewHost } from './webview.js';

const APP_SCRIPT = 'cpr-trainer.js';
const started = performance.now();
const params = new URLSearchParams(location.search);
const param = (name) => params.get(String(name)) ?? '';
const languages = () => (navigator.languages?.length ? navigator.languages : [navigator.language || 'en']);
const localeTag = param('locale') || languages()[0];

// The page's own few words, in the app's three languages.
const WORDS = {
  en: { turn: 'Turn your phone sideways', close: 'Close', failed: 'The trainer could not start', noWasm: 'This browser cannot run the trainer (WebAssembly is missing).' },
  hant: { turn: '請把手機轉成橫向', close: '關閉', failed: '訓練程式未能啟動', noWasm: '這個瀏覽器不能執行訓練程式（缺少 WebAssembly）。' },
  hans: { turn: '请把手机转成横向', close: '关闭', failed: '训练程序未能启动', noWasm: '这个浏览器不能运行训练程序（缺少 WebAssembly）。' },
};
const words = /^zh\b/i.test(localeTag) ? WORDS[chineseScript(localeTag)] : WORDS.en;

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

function notice(message) {
  const el = document.getElementById('notice');
  el.textContent = message;
  el.hidden = false;
}

const canvas = document.getElementById('screen');
const texts = new TextHost(localeTag);
const images = new ImageHost();
const screenHost = new Screen(canvas, images, texts);
const audio = new AudioHost();
const http = new HttpHost();
const store = new StoreHost();
const motion = new MotionHost();
const webviews = new WebViewHost(canvas, words.close);
const input = new InputHost(canvas, screenHost, {
  onGesture: () => audio.gesture(),
  onTap: () => {
    audio.gesture();
    motion.tapped();
  },
});

let frames = 0;
let firstFrameAt = null;
const bind = (object, ...names) => Object.fromEntries(names.map((n) => [n, object[n].bind(object)]));

globalThis.cprHost = {
  param,
  languages: () => languages().join(','),
  isIOS,
  deviceInfo,
  deviceId,
  platformVersion,
  consoleLine: (line) => console.log(String(line)),
  ...bind(webviews, 'openAddress', 'webViewOpen', 'webViewMove', 'webViewClose'),
  canvasSize: () => screenHost.canvasSize(),
  beginFrame: () => screenHost.beginFrame(),
  endFrame: () => {
    frames += 1;
    if (firstFrameAt === null) {
      firstFrameAt = performance.now();
      performance.mark('cpr-first-frame');
      document.getElementById('loading')?.remove();
    }
  },
  ...bind(screenHost, 'save', 'restore', 'setTransform', 'setAlpha', 'clipRect', 'fillRect', 'strokeRect',
    'fillRoundRect', 'strokeRoundRect', 'fillCircle', 'strokeCircle', 'polyline', 'drawImage', 'fillText'),
  ...bind(texts, 'measureText', 'fontMetrics', 'rasterText', 'wordSegments'),
  ...bind(images, 'loadImage', 'loadImageBytes', 'imageFromPixels', 'releaseImage', 'encodePng'),
  ...bind(audio, 'soundLoad', 'soundPlay', 'soundPause', 'soundResume', 'soundStop', 'soundVolume', 'suspendAudio', 'resumeAudio'),
  ...bind(http, 'httpStart', 'httpCancel'),
  ...bind(store, 'persist', 'sha256', 'aesCbcEncrypt', 'aesCbcDecrypt', 'randomBytes', 'base64Encode', 'base64Decode'),
  ...bind(motion, 'wakeLock', 'motionStart', 'motionStop', 'requestMotionPermission', 'isSecure'),
};

// What tests and the benchmark page look at.
globalThis.cprPage = {
  started,
  frames: () => frames,
  firstFrameAt: () => firstFrameAt,
  flushed: () => store.flushed(),
  wakeLockHeld: () => motion.wakeLockHeld(),
  audioUnlocked: () => audio.unlocked,
  playing: () => [...audio.channels.values()].filter((p) => p.source).map((p) => p.channel),
  // Whether this start has registered the offline copy and asked for the tidying (a promise
  // of true once it has, false before it asked).
  offlineSettled: () => offlineSettled?.then(() => true) ?? false,
};

// Held upright on a phone, the page asks to turn it: the app is laid out landscape.
function watchUpright() {
  const turn = document.getElementById('turn');
  document.getElementById('turn-text').textContent = words.turn;
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  const show = () => {
    turn.hidden = !upright.matches;
  };
  upright.addEventListener?.('change', show);
  show();
}

async function scriptText() {
  const url = param('script');
  if (!url) return null;
  try {
    const response = await fetch(new URL(url, location.href), { cache: 'no-store' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return await response.text();
  } catch (e) {
    console.error(`[page] the script ${url} could not be fetched: ${e.message}`);
    return null;
  }
}

function start() {
  if (typeof WebAssembly !== 'object') {
    notice(words.noWasm);
    return;
  }
  const script = scriptText();
  globalThis.Module = {
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    preRun: [() => {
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
    }],
    onAbort: (what) => notice(`${words.failed}: ${what}`),
  };
  const tag = document.createElement('script');
  tag.src = APP_SCRIPT;
  tag.async = true;
  tag.onerror = () => notice(`${words.failed}: ${APP_SCRIPT}`);
  document.body.append(tag);
}

// The offline copy (sw.js): registered once the trainer runs, so that it never slows the
// start. Each start opens the newest whole build the worker holds; this page keeps its own to
// the end. A page left open for days still looks for a new build now and then, so that the
// next start gets it even without a network.
const UPDATE_CHECK_MS = 6 * 3600 * 1000;

let offlineSettled = null;

function registerServiceWorker() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext || param('offline') === 'no') return;
  offlineSettled = navigator.serviceWorker.register('sw.js').then((reg) => {
    setInterval(() => reg.update().catch(() => {}), UPDATE_CHECK_MS);
    return navigator.serviceWorker.ready;
  }).then((reg) => reg?.active?.postMessage('tidy')).catch((e) => console.warn(`[page] no offline copy: ${e.message}`));
}

input.attach();
watchUpright();
start();
const registerLater = () => setTimeout(registerServiceWorker, 1000);
if (document.readyState === 'complete') registerLater();
else window.addEventListener('load', registerLater, { once: true });
