// The class relay's messages (version 1, tools/class/PROTOCOL.md), one table of fields a kind:
// every field a message may carry, each with the check its value must pass. A frame is taken
// only whole: one JSON object of a known kind, every field of its kind present and valid and
// no other field; anything else is refused with the reason the relay closes the connection
// with. What passes is exactly what the tables name, so nothing a phone makes up reaches the
// instructor's page or the class's files.

export const VERSION = 1;
export const FRAME_LIMIT = 1024; // bytes of a frame
export const RESULT_FRAME_LIMIT = 8192; // bytes of a `result` frame (the largest kind)
export const NAME_LIMIT = 40; // characters of a trainee's name
export const LANGUAGES = ['en', 'zh-Hant', 'zh-Hans'];
export const STATES = ['ready', 'measuring', 'result', 'away'];

const LONGEST_RUN = 86400; // s: far beyond any run, a bound on the live times
const FASTEST_RATE = 1000; // /min: far beyond any hand, a bound on a live rate
const DEEPEST = 100; // cm: a bound on a live depth
const LARGEST_FIGURE = 1e6; // a bound on a stored result's figures
const LONGEST_SECRET = 128; // characters of a code or key: beyond it nothing compares

export class Refusal extends Error {
  constructor(reason) {
    super(reason);
    this.reason = reason;
  }
}

// Each check answers whether a value is of its field's kind and in its range.
const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const whole = (least, most) => (v) => Number.isInteger(v) && v >= least && v <= most;
// A figure given to a tenth: 1.3, not 1.25 (the sender's own rounding may leave 1.3000000000000003).
const tenths = (least, most) => (v) =>
  isNumber(v) && v >= least && v <= most && Math.abs(v * 10 - Math.round(v * 10)) < 1e-6;
const number = (least, most) => (v) => isNumber(v) && v >= least && v <= most;
const orNull = (check) => (v) => v === null || check(v);
const bool = (v) => typeof v === 'boolean';
const oneOf =
  (...values) =>
  (v) =>
    values.includes(v);
const pattern = (re) => (v) => typeof v === 'string' && re.test(v);
const text = (most) => (v) => typeof v === 'string' && v.length <= most;
// A name as the instructor types it: no control characters, at most NAME_LIMIT characters.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;
const name = (v) => typeof v === 'string' && !CONTROL.test(v) && [...v].length <= NAME_LIMIT;
const object = (fields) => (v) => isObject(v) && fieldsHold(v, fields);

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function fieldsHold(value, fields) {
  const names = Object.keys(value);
  if (names.length !== Object.keys(fields).length) return false;
  return names.every((n) => Object.hasOwn(fields, n) && fields[n](value[n]));
}

// A run's record exactly as the trainee's history stores it (app/measure: the nine result
// fields by name, counts whole; the five verdicts).
const count = whole(0, LARGEST_FIGURE);
const figure = number(0, LARGEST_FIGURE);
export const RECORD_FIELDS = {
  time: pattern(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:\d{2})$/),
  activity: oneOf('meter'),
  spanSeconds: figure,
  secondsPerCompression: figure,
  compressions: count,
  pauseSeconds: figure,
  correctDepth: count,
  correctRecoil: count,
  tooDeep: count,
  tooShallow: count,
  meanDepthCm: figure,
  verdict: object({ rate: bool, pause: bool, recoil: bool, depth: bool, overall: bool }),
};

// What the result screen shows.
const share = orNull(whole(0, 100));
export const FIGURES_FIELDS = {
  rate: orNull(count),
  pause: share,
  recoil: share,
  depth: share,
  meanDepthCm: tenths(0, LARGEST_FIGURE),
};

const LIVE_FIELDS = {
  seq: whole(0, Number.MAX_SAFE_INTEGER),
  elapsed: tenths(0, LONGEST_RUN),
  rate: orNull(whole(0, FASTEST_RATE)),
  depth: orNull(tenths(0, DEEPEST)),
  recoil: orNull(bool),
  paused: bool,
  pause: tenths(0, LONGEST_RUN),
};

// Every kind: who sends it, its fields, and what must hold between them.
export const KINDS = {
  hello: {
    from: 'phone',
    fields: { code: text(LONGEST_SECRET), phone: pattern(/^[A-Za-z0-9_-]{16,64}$/), lang: oneOf(...LANGUAGES) },
  },
  live: { from: 'phone', fields: LIVE_FIELDS, holds: (m) => m.paused || m.pause === 0 },
  state: { from: 'phone', fields: { state: oneOf(...STATES) } },
  result: {
    from: 'phone',
    fields: { id: pattern(/^[A-Za-z0-9_-]{1,64}$/), record: object(RECORD_FIELDS), figures: object(FIGURES_FIELDS) },
    limit: RESULT_FRAME_LIMIT,
  },
  instructor: { from: 'instructor', fields: { key: text(LONGEST_SECRET) } },
  name: { from: 'instructor', fields: { trainee: whole(1, Number.MAX_SAFE_INTEGER), name } },
};

// The message a text frame of `bytes` bytes holds, without its `v` and `type` (as `fields`),
// or a Refusal.
export function parseMessage(frame, bytes) {
  if (bytes > RESULT_FRAME_LIMIT) throw new Refusal('too large');
  let message;
  try {
    message = JSON.parse(frame);
  } catch {
    throw new Refusal('malformed');
  }
  if (!isObject(message) || message.v !== VERSION || !Object.hasOwn(KINDS, message.type)) {
    throw new Refusal('malformed');
  }
  const kind = KINDS[message.type];
  if (bytes > (kind.limit ?? FRAME_LIMIT)) throw new Refusal('too large');
  const fields = { ...message };
  delete fields.v;
  delete fields.type;
  if (!fieldsHold(fields, kind.fields) || (kind.holds && !kind.holds(fields))) throw new Refusal('malformed');
  return { type: message.type, from: kind.from, fields };
}
