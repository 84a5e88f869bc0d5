// The host object's contract (HOST.md tells what each call does): what the C++ calls on
// `globalThis.cprHost`, and the parts of the Emscripten module the page uses. tsc checks the
// page's host object against `CprHost`, and scripts/check holds every `cprHost.NAME(...)` of
// the C++ side against its members and their arguments, so a call either side forgets fails
// the checks.

/** An address in the module's memory (`HEAPU8[ptr]`, `HEAPF64[ptr / 8]`). */
type Pointer = number;
/** A string argument: a JS string, or a pointer to UTF-8 in the module's memory. */
type TextArgument = string | Pointer;

interface CprHost {
  // Page and device
  param(name: string): string;
  languages(): string;
  /** The language the app chose for its texts, as its full name ("zh-Hant"), once at start. */
  appLanguage(fullName: string): void;
  isIOS(): boolean;
  deviceInfo(): string;
  deviceId(): string;
  platformVersion(): string;
  /** The page's origin, `location.origin`. */
  pageOrigin(): string;
  consoleLine(text: string): void;
  openAddress(url: TextArgument): void;

  // The canvas
  /** [cssWidth, cssHeight, devicePixelRatio] */
  canvasSize(): number[];
  beginFrame(kept: boolean): void;
  beginPart(x0: number, y0: number, x1: number, y1: number): void;
  endPart(): void;
  endFrame(): void;
  frameServed(): void;
  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  setAlpha(a: number): void;
  clipRect(x: number, y: number, w: number, h: number): void;
  fillRect(x: number, y: number, w: number, h: number, r: number, g: number, b: number, a: number): void;
  strokeRect(
    x: number,
    y: number,
    w: number,
    h: number,
    lineWidth: number,
    r: number,
    g: number,
    b: number,
    a: number,
  ): void;
  fillRoundRect(
    x: number,
    y: number,
    w: number,
    h: number,
    radius: number,
    r: number,
    g: number,
    b: number,
    a: number,
  ): void;
  strokeRoundRect(
    x: number,
    y: number,
    w: number,
    h: number,
    radius: number,
    lineWidth: number,
    r: number,
    g: number,
    b: number,
    a: number,
  ): void;
  fillCircle(cx: number, cy: number, radius: number, r: number, g: number, b: number, a: number): void;
  strokeCircle(
    cx: number,
    cy: number,
    radius: number,
    lineWidth: number,
    r: number,
    g: number,
    b: number,
    a: number,
  ): void;
  polyline(pointsPtr: Pointer, count: number, lineWidth: number, r: number, g: number, b: number, a: number): void;
  drawImage(
    id: number,
    sx: number,
    sy: number,
    sw: number,
    sh: number,
    dx: number,
    dy: number,
    dw: number,
    dh: number,
    r: number,
    g: number,
    b: number,
  ): void;
  fillText(
    text: TextArgument,
    family: TextArgument,
    bold: boolean,
    size: number,
    x: number,
    y: number,
    r: number,
    g: number,
    b: number,
    a: number,
  ): void;

  // Texts
  measureText(text: TextArgument, family: TextArgument, bold: boolean, size: number): number;
  fontMetrics(family: TextArgument, bold: boolean, size: number): [ascent: number, descent: number, lineHeight: number];
  wordSegments(text: TextArgument): string[] | null;
  rasterText(
    text: TextArgument,
    family: TextArgument,
    bold: boolean,
    size: number,
    bufferPtr: Pointer,
    width: number,
    height: number,
  ): void;

  // Images
  loadImage(id: number, url: TextArgument): void;
  loadImageBytes(id: number, ptr: Pointer, length: number, mime: TextArgument): void;
  imageFromPixels(id: number, ptr: Pointer, width: number, height: number): void;
  releaseImage(id: number): void;
  encodePng(ptr: Pointer, width: number, height: number): string;

  // Sound
  soundLoad(soundId: number, url: TextArgument): void;
  soundPlay(channel: number, soundId: number, loops: number, fadeInMs: number, volume: number, playId: number): void;
  soundPause(channel: number): void;
  soundResume(channel: number): void;
  soundStop(channel: number): void;
  soundVolume(channel: number, volume: number): void;
  suspendAudio(): void;
  resumeAudio(): void;

  // HTTP
  httpStart(
    id: number,
    method: TextArgument,
    url: TextArgument,
    headersJson: TextArgument,
    bodyPtr: Pointer,
    bodyLength: number,
    timeoutMs: number,
    progress: boolean | number,
    maxBytes?: number,
    follow?: boolean | number,
  ): void;
  httpCancel(id: number): void;

  // Message sockets (WebSocket)
  socketOpen(id: number, url: TextArgument): void;
  /** False when the socket is not open (nothing sent). */
  socketSend(id: number, textPtr: Pointer, length: number): boolean;
  socketClose(id: number, code: number, reason: TextArgument): void;

  // Files, cipher, digest, Base64
  persist(): void;
  download(name: TextArgument, ptr: Pointer, length: number): boolean;
  sha256(ptr: Pointer, length: number, outPtr: Pointer): void;
  aesCbcEncrypt(
    keyPtr: Pointer,
    keyLength: number,
    ivPtr: Pointer,
    plainPtr: Pointer,
    plainLength: number,
    outPtr: Pointer,
  ): number;
  aesCbcDecrypt(
    keyPtr: Pointer,
    keyLength: number,
    ivPtr: Pointer,
    dataPtr: Pointer,
    dataLength: number,
    outPtr: Pointer,
  ): number;
  randomBytes(ptr: Pointer, length: number): void;
  base64Encode(ptr: Pointer, length: number): string;
  base64Decode(text: TextArgument, outPtr: Pointer): number;

  // Web view
  webViewOpen(url: TextArgument, x: number, y: number, w: number, h: number): void;
  webViewMove(x: number, y: number, w: number, h: number): void;
  webViewClose(): void;

  // Screen and sensor
  wakeLock(on: boolean): void;
  motionStart(): void;
  motionStop(): void;
  requestMotionPermission(): void;
  isSecure(): boolean;
}

/** What the browser tests and the benchmark page read of the page. */
interface CprPage {
  started: number;
  /** Frames the trainer's loop served (the same as framesServed). */
  frames(): number;
  /** Frames the trainer's loop served, drawn or not. */
  framesServed(): number;
  /** Frames drawn on the canvas: a frame that would show what it shows already is not. */
  framesDrawn(): number;
  /** Of the frames drawn, those that drew only the parts of the canvas that changed. */
  framesPartial(): number;
  firstFrameAt(): number | null;
  flushed(): Promise<void>;
  wakeLockHeld(): boolean;
  audioUnlocked(): boolean;
  playing(): number[];
  /** The app's language as it told the page, or null before. */
  language(): string | null;
  /** The CSS font stack of the app's Latin family. */
  fontStack(): string;
  /** Texts measured or drawn before the app told its language (none when in order). */
  textsBeforeLanguage(): number;
}

/** The Emscripten file system, as far as the page uses it. */
interface EmscriptenFS {
  mkdir(path: string): void;
  mount(type: unknown, options: object, mountpoint: string): void;
  syncfs(populate: boolean, done: (error: unknown) => void): void;
  writeFile(path: string, data: string | Uint8Array): void;
  filesystems?: { IDBFS?: unknown };
}

/** The module object: the page's settings, then what the runtime adds (HOST.md, "exports"). */
interface EmscriptenModule {
  canvas?: HTMLCanvasElement;
  print?: (line: string) => void;
  printErr?: (line: string) => void;
  preRun?: Array<() => void>;
  onAbort?: (what: unknown) => void;
  addRunDependency(id: string): void;
  removeRunDependency(id: string): void;
  FS: EmscriptenFS;
  IDBFS?: unknown;
  HEAPU8: Uint8Array;
  HEAPF64: Float64Array;
  UTF8ToString(ptr: Pointer, maxBytes?: number): string;
  ccall(name: string, returnType: string | null, argTypes: string[], args: unknown[]): unknown;
  _cpr_alloc(length: number): Pointer;
  _cpr_free(ptr: Pointer): void;
  [exported: `_cpr_${string}`]: ((...args: number[]) => unknown) | undefined;
}

declare var cprHost: CprHost;
declare var cprPage: CprPage;
declare var Module: EmscriptenModule;
declare var IDBFS: unknown;
declare var webkitAudioContext: typeof AudioContext | undefined;

/** iOS asks before it gives motion events: `DeviceMotionEvent.requestPermission()`. */
interface MotionPermission {
  requestPermission?(): Promise<'granted' | 'denied'>;
}

/** The named methods of an object, bound to it: the host object is made of the page's parts. */
type BindMethods = <T extends Record<K, Function>, K extends keyof T>(object: T, ...names: K[]) => Pick<T, K>;
