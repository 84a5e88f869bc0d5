// The figures as the instructor sees them: the live rate and depth against the guidelines'
// bands, and a result's figures written as the trainee's result screen writes them (the rate
// whole with its unit, the shares whole with "%", the mean depth to a tenth with its unit, a
// dash for a figure the run has none of); and the class's results as CSV, written as the app's
// own history export writes a run (bare figures, "" for none, a header naming each unit).
import { fill, WORDS } from './words.js';

/** @typedef {import('./words.js').Language} Language */

// The targets, both edges inside. The rate as the trainer judges it: its result counts a rate
// strictly between 100 and 120 a minute as correct and its coaching shows 100 and 120 amber, so
// the instructor sees the verdict the trainee sees. The depth as the guidelines give it.
export const RATE_BAND = { low: 101, high: 119 }; // per minute
export const DEPTH_BAND = { low: 5, high: 6 }; // cm
// A pause longer than this is a fault: the guidelines keep pauses under 10 s.
export const PAUSE_FAULT_S = 10;
// What the result screen shows for a figure the run has none of.
export const NO_FIGURE = '—';

/**
 * @param {unknown} value
 * @returns {value is number}
 */
export const isFigure = (value) => typeof value === 'number' && Number.isFinite(value);

/** Whole, halves upward, as the result rounds. @param {number} value */
export const whole = (value) => Math.floor(value + 0.5);

/** To a tenth, halves upward, with its one decimal. @param {number} value */
export const tenths = (value) => (Math.floor(value * 10 + 0.5) / 10).toFixed(1);

/**
 * Where a figure lies against a band: inside (edges included), outside, or none.
 * @param {unknown} value
 * @param {{low: number, high: number}} band
 * @returns {'inside' | 'outside' | 'none'}
 */
export function against(value, band) {
  if (!isFigure(value)) return 'none';
  return value >= band.low && value <= band.high ? 'inside' : 'outside';
}

/** The live rate, whole, against its band (as shown: the rounded figure is judged). */
export function liveRate(/** @type {unknown} */ rate) {
  if (!isFigure(rate)) return { text: NO_FIGURE, band: /** @type {const} */ ('none') };
  const shown = whole(rate);
  return { text: String(shown), band: against(shown, RATE_BAND) };
}

/** The latest depth, to a tenth, against its band. */
export function liveDepth(/** @type {unknown} */ depth) {
  if (!isFigure(depth)) return { text: NO_FIGURE, band: /** @type {const} */ ('none') };
  const shown = tenths(depth);
  return { text: shown, band: against(Number(shown), DEPTH_BAND) };
}

/** The current pause's seconds to a tenth, and whether it is already a fault. */
export function livePause(/** @type {unknown} */ seconds) {
  const s = isFigure(seconds) && seconds > 0 ? seconds : 0;
  return { text: tenths(s), fault: s > PAUSE_FAULT_S };
}

/** Elapsed seconds as minutes and seconds, "1:05". @param {unknown} seconds */
export function clock(seconds) {
  if (!isFigure(seconds) || seconds < 0) return NO_FIGURE;
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** Seconds in tenths as the app writes a time: "62.4", or "62" for a whole number. */
export function secondsText(/** @type {number} */ seconds) {
  const t = Math.floor(Math.abs(seconds) * 10 + 0.5);
  const sign = seconds < 0 && t ? '-' : '';
  return t % 10 ? `${sign}${Math.floor(t / 10)}.${t % 10}` : `${sign}${t / 10}`;
}

/**
 * A result as the relay passes it on: the run's record as the trainee's history stores it and
 * the figures its result screen shows.
 * @typedef {{ id: string, record: Record<string, any>, figures: Record<string, any> }} Result
 */

/** The time of day a record was made, "20:03:53", from its ISO 8601 local time as written. */
export function timeOfDay(/** @type {unknown} */ time) {
  if (typeof time !== 'string') return NO_FIGURE;
  const m = /T(\d{2}:\d{2}(?::\d{2})?)/.exec(time);
  return m ? m[1] : time;
}

/**
 * The verdict of a record: true (pass), false (fail) or null (none given).
 * @param {Record<string, any> | undefined} record
 */
export function verdictOf(record) {
  const overall = record?.verdict?.overall;
  return typeof overall === 'boolean' ? overall : null;
}

/**
 * A result's cells as the result screen writes them, in the page's language.
 * @param {Result} result
 * @param {Language} language
 */
export function resultCells(result, language) {
  const w = WORDS[language];
  const f = result.figures ?? {};
  const share = (/** @type {unknown} */ v) => (isFigure(v) ? `${whole(v)}%` : NO_FIGURE);
  const span = result.record?.spanSeconds;
  const verdict = verdictOf(result.record);
  return {
    time: timeOfDay(result.record?.time),
    duration: isFigure(span) ? secondsText(span) + w.unitSecond : NO_FIGURE,
    rate: isFigure(f.rate) ? fill(w.perMinute, whole(f.rate)) : NO_FIGURE,
    pause: share(f.pause),
    recoil: share(f.recoil),
    depth: share(f.depth),
    meanDepth: isFigure(f.meanDepthCm) ? fill(w.cm, tenths(f.meanDepthCm)) : NO_FIGURE,
    verdict: verdict === null ? NO_FIGURE : verdict ? w.pass : w.fail,
  };
}

/**
 * Each figure's own verdict, for its colour: true, false or null.
 * @param {Result} result
 */
export function figureVerdicts(result) {
  const v = result.record?.verdict ?? {};
  const of = (/** @type {string} */ name) => (typeof v[name] === 'boolean' ? v[name] : null);
  return { rate: of('rate'), pause: of('pause'), recoil: of('recoil'), depth: of('depth'), overall: of('overall') };
}

// The export's columns, named as the app's history export names them, each with its unit.
export const CSV_COLUMNS = [
  'trainee (number)',
  'name',
  'time (ISO 8601 local)',
  'spanSeconds (s)',
  'rate (per minute)',
  'pauseShare (%)',
  'recoilShare (%)',
  'correctDepthShare (%)',
  'meanDepthCm (cm)',
  'verdict',
];

/**
 * A text that a spreadsheet would take for a formula (one that starts with an equals, plus,
 * minus or at sign, a tab or a carriage return) goes with a leading ' so that it stays text.
 * @param {string} text
 */
export const spreadsheetText = (text) => (/^[=+\-@\t\r]/.test(text) ? `'${text}` : text);

/** One field, quoted as RFC 4180 asks when it holds a comma, a quote or a line break. */
export function csvField(/** @type {string} */ text) {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/**
 * The class's results as CSV: a header, then one row a result in the order given; lines end
 * in CRLF.
 * @param {{ trainee: number, name: string, result: Result }[]} rows
 */
export function classCsv(rows) {
  const figure = (/** @type {unknown} */ v, /** @type {boolean} */ round) =>
    isFigure(v) ? (round ? String(whole(v)) : tenths(v)) : '';
  const lines = [CSV_COLUMNS];
  for (const { trainee, name, result } of rows) {
    const f = result.figures ?? {};
    const r = result.record ?? {};
    const verdict = verdictOf(r);
    lines.push([
      String(trainee),
      spreadsheetText(name ?? ''),
      spreadsheetText(typeof r.time === 'string' ? r.time : ''),
      figure(r.spanSeconds, false),
      figure(f.rate, true),
      figure(f.pause, true),
      figure(f.recoil, true),
      figure(f.depth, true),
      figure(f.meanDepthCm, false),
      verdict === null ? '' : verdict ? 'pass' : 'fail',
    ]);
  }
  return lines.map((cells) => `${cells.map(csvField).join(',')}\r\n`).join('');
}
