// A smoke check of the browser build without a browser: loads cpr-trainer.js in Node with a
// host that draws nothing (every host method of HOST.md, measuring texts at a fixed advance),
// runs the app on Node's timers and waits for the console line of the main menu, or for the
// end of a script given as the second argument.
//   node node-smoke.mjs SITE_DIR [SCRIPT_FILE] [--locale TAG]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import vm from 'node:vm';

const args = process.argv.slice(2);
const site = path.resolve(args[0] ?? 'build-web');
const scriptFile = args[1] && !args[1].startsWith('--') ? args[1] : '';
const params = { locale: 'en', platform: 'android', script: scriptFile ? 'smoke.txt' : '' };
for (let i = 0; i < args.length; ++i) if (args[i] === '--locale') params.locale = args[i + 1];
const timeoutMs = 20000;
const started = Date.now();
const lines = [];
let imagesAsked = 0, soundsAsked = 0, drawCalls = 0;

const heap = () => globalThis.Module.HEAPU8;
globalThis.cprHost = {
  param: (name) => params[name] ?? '',
  languages: () => 'en-US,en',
  appLanguage: () => {},
  isIOS: () => false,
  isSecure: () => true,
  consoleLine: (text) => {
    lines.push(text);
    console.log(text);
    if (!scriptFile && /Did Enter MainScene Scene/.test(text)) finish(0);
    const ended = /script ended with status (\d+)/.exec(text);
    if (ended) finish(Number(ended[1]));
  },
  openAddress: () => {},
  canvasSize: () => [1280, 720, 1],
  beginFrame: () => {}, endFrame: () => {}, save: () => {}, restore: () => {},
  setTransform: () => {}, setAlpha: () => {}, clipRect: () => {},
  fillRect: () => ++drawCalls, strokeRect: () => ++drawCalls, fillRoundRect: () => ++drawCalls,
  strokeRoundRect: () => ++drawCalls, fillCircle: () => ++drawCalls, strokeCircle: () => ++drawCalls,
  polyline: () => ++drawCalls, drawImage: () => ++drawCalls, fillText: () => ++drawCalls,
  measureText: (text, family, bold, size) => [...text].length * size * 0.55,
  fontMetrics: (family, bold, size) => [size * 0.93, size * 0.24, size * 1.17],
  rasterText: () => {},
  loadImage: (id) => { ++imagesAsked; setTimeout(() => Module._cpr_image_loaded(id, 1, 1, 1), 1); },
  loadImageBytes: (id) => setTimeout(() => Module._cpr_image_loaded(id, 1, 1, 1), 1),
  imageFromPixels: () => {}, releaseImage: () => {},
  encodePng: () => 'iVBORw0KGgo=',
  soundLoad: () => ++soundsAsked, soundPlay: () => {}, soundPause: () => {}, soundResume: () => {},
  soundStop: () => {}, soundVolume: () => {}, suspendAudio: () => {}, resumeAudio: () => {},
  httpStart: (id) => setTimeout(() => Module._cpr_http_done(id, 0, 0, 0, 0), 1),
  httpCancel: () => {},
  persist: () => {},
  sha256: () => {}, randomBytes: (p, n) => heap().fill(7, p, p + n),
  aesCbcEncrypt: () => -1, aesCbcDecrypt: () => -1,
  base64Encode: () => '', base64Decode: () => -1,
  webViewOpen: () => {}, webViewMove: () => {}, webViewClose: () => {},
  wakeLock: () => {}, motionStart: () => {}, motionStop: () => {}, requestMotionPermission: () => {},
};

function finish(status) {
  const ms = Date.now() - started;
  console.log(`smoke: status ${status} after ${ms} ms; ${imagesAsked} pictures and ` +
              `${soundsAsked} sounds asked for, ${drawCalls} draw calls`);
  process.exit(status);
}
setTimeout(() => { console.log('smoke: timed out'); process.exit(3); }, timeoutMs);

globalThis.Module = {
  locateFile: (name) => path.join(site, name),
  wasmBinary: readFileSync(path.join(site, 'cpr-trainer.wasm')),
  preRun: [() => {
    const FS = globalThis.Module.FS;
    FS.mkdir('/data');
    if (scriptFile) {
      FS.mkdir('/page');
      FS.writeFile('/page/script.txt', readFileSync(scriptFile, 'utf8'));
    }
  }],
  print: (t) => console.log(t),
  printErr: (t) => console.error(t),
};
// As a page's classic script: in the global scope, where it finds Module.
globalThis.require = createRequire(import.meta.url);
globalThis.__dirname = site;
globalThis.requestAnimationFrame = (f) => setTimeout(() => f(performance.now()), 16);
const file = path.join(site, 'cpr-trainer.js');
vm.runInThisContext(readFileSync(file, 'utf8'), { filename: file });
