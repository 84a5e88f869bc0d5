// The instructor page: the class's code, the phones' address and its QR code; a tile a trainee
// with the live figures as the trainee's own coaching shows them, against the guidelines'
// bands; the class's results as the trainees' result screens show them, and their export.
//
// Everything the relay sends is text to this page: it is set with textContent (the QR code's
// SVG goes in as a picture's data: address, where no script of it runs), never parsed as markup.
// What the relay sends changes the page's state; the tiles and the table follow it at the next
// frame, so that sixty phones' figures four times a second cost one layout a frame.
import { classCsv, clock, figureVerdicts, liveDepth, livePause, liveRate, resultCells, NO_FIGURE } from './figures.js';
import { keyFromFragment, relayAddress, RelayLink } from './relay.js';
import { deviceLanguageTag, fill, isLanguage, languageFor, LANGUAGE_NAMES, LANGUAGES, WORDS } from './words.js';

/** @typedef {import('./words.js').Language} Language */
/** @typedef {import('./words.js').Word} Word */
/** @typedef {import('./figures.js').Result} Result */
/** @typedef {import('./relay.js').LinkStatus} LinkStatus */
/**
 * @typedef {{ seq?: number, elapsed?: number, rate?: number | null, depth?: number | null,
 *   recoil?: boolean | null, paused?: boolean, pause?: number }} Live
 * @typedef {{ trainee: number, name: string, connected: boolean, lang: string, state: string,
 *   live: Live | null, result: Result | null, results: number }} Trainee
 */

const LANGUAGE_KEY = 'cpr-class-language';
// The results this page has seen, by class: a reload or a page opened again keeps the table whole
// (the relay passes on only each trainee's latest result).
const RESULTS_KEY_PREFIX = 'cpr-class-results-';
const KEPT_RESULTS = 5000;
const NAME_MAX = 40; // characters, as the relay takes them
const STATES = new Set(['ready', 'measuring', 'result', 'away']);
// From this many trainees on, the tiles are the compact ones: thirty fit a 1080p screen.
const COMPACT_FROM = 13;

const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));

/**
 * An element with a class and, optionally, its text.
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag
 * @param {string} className
 * @param {string} [text]
 * @returns {HTMLElementTagNameMap[K]}
 */
function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

/** Sets a text only when it changes, so that an unchanged figure costs no layout. */
function setText(/** @type {Element} */ e, /** @type {string} */ text) {
  if (e.textContent !== text) e.textContent = text;
}

function setData(/** @type {HTMLElement} */ e, /** @type {string} */ name, /** @type {string} */ value) {
  if (e.dataset[name] !== value) e.dataset[name] = value;
}

// ---- What the page knows ----------------------------------------------------------------

const state = {
  /** @type {Language} */
  language: 'en',
  code: '',
  address: '',
  qr: '',
  /** @type {Map<number, Trainee>} */
  trainees: new Map(),
  /** @type {{ trainee: number, result: Result }[]} */
  results: [],
  /** @type {Set<string>} */
  seen: new Set(),
  // Names typed while the relay could not take them, sent once it can; gone when it confirms.
  /** @type {Map<number, string>} */
  pendingNames: new Map(),
  /** @type {LinkStatus} */
  link: { phase: 'connecting' },
};

const isWhole = (/** @type {unknown} */ v) => typeof v === 'number' && Number.isInteger(v);
const resultKey = (/** @type {number} */ trainee, /** @type {string} */ id) => `${trainee}\n${id}`;

/**
 * A result as the page keeps it, or null for one without what the table needs.
 * @param {any} r
 * @returns {Result | null}
 */
function asResult(r) {
  if (!r || typeof r !== 'object' || typeof r.id !== 'string' || !r.id) return null;
  if (!r.record || typeof r.record !== 'object' || !r.figures || typeof r.figures !== 'object') return null;
  return { id: r.id, record: r.record, figures: r.figures };
}

/**
 * A trainee as the relay describes one, or null.
 * @param {any} t
 * @returns {Trainee | null}
 */
function asTrainee(t) {
  if (!t || typeof t !== 'object' || !isWhole(t.trainee) || t.trainee < 1) return null;
  return {
    trainee: t.trainee,
    name: typeof t.name === 'string' ? t.name : '',
    connected: t.connected === true,
    lang: typeof t.lang === 'string' ? t.lang : '',
    state: STATES.has(t.state) ? t.state : 'away',
    live: t.live && typeof t.live === 'object' ? t.live : null,
    result: asResult(t.result),
    results: isWhole(t.results) && t.results >= 0 ? t.results : 0,
  };
}

function loadResults(/** @type {string} */ code) {
  try {
    const kept = JSON.parse(localStorage.getItem(RESULTS_KEY_PREFIX + code) ?? '[]');
    if (!Array.isArray(kept)) return [];
    return kept
      .map((k) => (isWhole(k?.trainee) ? { trainee: k.trainee, result: asResult(k.result) } : null))
      .filter((k) => k && k.result);
  } catch {
    return [];
  }
}

function saveResults() {
  if (!state.code) return;
  try {
    localStorage.setItem(RESULTS_KEY_PREFIX + state.code, JSON.stringify(state.results.slice(-KEPT_RESULTS)));
  } catch {}
}

function addResult(/** @type {number} */ trainee, /** @type {Result} */ result) {
  const key = resultKey(trainee, result.id);
  if (state.seen.has(key)) return false;
  state.seen.add(key);
  state.results.push({ trainee, result });
  view.newRows = true;
  return true;
}

function startClass(/** @type {string} */ code) {
  state.code = code;
  state.trainees.clear();
  state.pendingNames.clear();
  state.results = loadResults(code);
  state.seen = new Set(state.results.map((r) => resultKey(r.trainee, r.result.id)));
  view.reset();
}

/** @param {Record<string, any>} message */
function onClass(message) {
  const code = typeof message.code === 'string' ? message.code : '';
  if (code !== state.code) startClass(code);
  state.address = typeof message.address === 'string' ? message.address : '';
  state.qr = typeof message.qr === 'string' ? message.qr : '';
  view.headerDirty = true;
  const listed = new Set();
  const trainees = (Array.isArray(message.trainees) ? message.trainees : []).map(asTrainee).filter(Boolean);
  // A page that opens after results were sent lists them as they were made.
  const latest = trainees.filter((t) => t.result);
  latest.sort((a, b) => String(a.result.record.time ?? '').localeCompare(String(b.result.record.time ?? '')));
  let added = false;
  for (const t of latest) added = addResult(t.trainee, t.result) || added;
  for (const t of trainees) {
    listed.add(t.trainee);
    putTrainee(t);
  }
  // Whoever the relay no longer lists is not there.
  for (const [n, t] of state.trainees) {
    if (!listed.has(n) && t.connected) putTrainee({ ...t, connected: false });
  }
  if (added) saveResults();
  for (const n of state.pendingNames.keys()) sendName(n);
}

function putTrainee(/** @type {Trainee} */ t) {
  const pending = state.pendingNames.get(t.trainee);
  if (pending !== undefined && pending === t.name) state.pendingNames.delete(t.trainee);
  const before = state.trainees.get(t.trainee);
  state.trainees.set(t.trainee, t);
  if (!before) view.newTiles = true;
  if (before && before.name !== t.name) view.namesChanged = true;
  view.dirty.add(t.trainee);
}

/** @param {Record<string, any>} message */
function onTrainee(message) {
  const t = asTrainee(message);
  if (!t) return;
  if (t.result && addResult(t.trainee, t.result)) saveResults();
  putTrainee(t);
}

/** @param {Record<string, any>} message */
function onMessage(message) {
  if (message.type === 'class') onClass(message);
  else if (message.type === 'trainee') onTrainee(message);
  view.schedule();
}

// A name as the relay takes it: no control characters, no spaces around it, at most NAME_MAX
// characters (whole characters: a cut never splits one).
function cleanName(/** @type {string} */ typed) {
  const spaced = [...typed].map((c) => (c < ' ' || c === '\u007f' ? ' ' : c));
  let name = '';
  for (const c of spaced.join('').trim()) {
    if (name.length + c.length > NAME_MAX) break;
    name += c;
  }
  return name.trim();
}

function sendName(/** @type {number} */ trainee) {
  const name = state.pendingNames.get(trainee);
  if (name === undefined) return;
  link?.send({ type: 'name', trainee, name });
}

// ---- What the page shows ----------------------------------------------------------------

/** @param {Word} word */
const w = (word) => WORDS[state.language][word];

/**
 * @typedef {{ root: HTMLLIElement, number: HTMLElement, name: HTMLInputElement, status: HTMLElement,
 *   live: HTMLElement, rate: HTMLElement, rateValue: HTMLElement, rateUnit: HTMLElement,
 *   rateLabel: HTMLElement, depth: HTMLElement, depthValue: HTMLElement, depthUnit: HTMLElement,
 *   depthLabel: HTMLElement, recoil: HTMLElement, recoilLabel: HTMLElement, recoilValue: HTMLElement,
 *   pause: HTMLElement, pauseLabel: HTMLElement, pauseValue: HTMLElement, pauseUnit: HTMLElement,
 *   elapsed: HTMLElement, done: HTMLElement, verdict: HTMLElement,
 *   mini: Record<'rate' | 'pause' | 'recoil' | 'depth' | 'mean', { value: HTMLElement, label: HTMLElement }>,
 *   count: HTMLElement }} Tile
 */

/** A live figure: its label, its value and unit. */
function figureBox(/** @type {string} */ kind) {
  const box = el('div', `figure ${kind}`);
  const label = el('span', 'figure-label');
  const line = el('span', 'figure-line');
  const value = el('span', 'figure-value', NO_FIGURE);
  const unit = el('span', 'figure-unit');
  line.append(value, unit);
  box.append(label, line);
  return { box, label, value, unit };
}

function makeTile(/** @type {number} */ n) {
  const root = el('li', 'tile');
  root.dataset.trainee = String(n);
  const head = el('div', 'tile-head');
  const number = el('span', 'number', String(n));
  const name = el('input', 'name');
  name.type = 'text';
  name.maxLength = NAME_MAX;
  name.autocomplete = 'off';
  name.spellcheck = false;
  const status = el('span', 'status');
  head.append(number, name, status);

  const live = el('div', 'live');
  const rate = figureBox('rate');
  const depth = figureBox('depth');
  const figures = el('div', 'figures');
  figures.append(rate.box, depth.box);
  const foot = el('div', 'live-foot');
  const recoil = el('span', 'recoil');
  const recoilLabel = el('span', 'foot-label');
  const recoilValue = el('span', 'foot-value');
  recoil.append(recoilLabel, recoilValue);
  const pause = el('span', 'pause');
  const pauseLabel = el('span', 'foot-label');
  const pauseValue = el('span', 'pause-value');
  const pauseUnit = el('span', 'pause-unit');
  pause.append(pauseLabel, pauseValue, pauseUnit);
  const elapsed = el('span', 'elapsed');
  foot.append(recoil, pause, elapsed);
  live.append(figures, foot);

  const done = el('div', 'done');
  const verdict = el('span', 'verdict');
  const miniList = el('dl', 'mini');
  /** @type {Tile['mini']} */
  const mini = /** @type {any} */ ({});
  for (const kind of /** @type {const} */ (['rate', 'pause', 'recoil', 'depth', 'mean'])) {
    const cell = el('div', `mini-${kind}`);
    const label = el('dt', '');
    const value = el('dd', '');
    cell.append(value, label);
    miniList.append(cell);
    mini[kind] = { value, label };
  }
  const outcome = el('div', 'outcome');
  const count = el('span', 'count');
  outcome.append(verdict, count);
  done.append(outcome, miniList);
  root.append(head, live, done);

  name.addEventListener('change', () => {
    const cleaned = cleanName(name.value);
    name.value = cleaned;
    state.pendingNames.set(n, cleaned);
    sendName(n);
  });
  name.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') name.blur();
    else if (event.key === 'Escape') {
      name.value = state.pendingNames.get(n) ?? state.trainees.get(n)?.name ?? '';
      name.blur();
    }
  });
  // What the relay sent while the name was being typed shows once it is left.
  name.addEventListener('blur', () => {
    view.dirty.add(n);
    view.schedule();
  });

  return /** @type {Tile} */ ({
    root,
    number,
    name,
    status,
    live,
    rate: rate.box,
    rateValue: rate.value,
    rateUnit: rate.unit,
    rateLabel: rate.label,
    depth: depth.box,
    depthValue: depth.value,
    depthUnit: depth.unit,
    depthLabel: depth.label,
    recoil,
    recoilLabel,
    recoilValue,
    pause,
    pauseLabel,
    pauseValue,
    pauseUnit,
    elapsed,
    done,
    verdict,
    mini,
    count,
  });
}

/** @param {Tile} tile @param {Trainee} t */
function fillTile(tile, t) {
  const n = t.trainee;
  setData(tile.root, 'connected', String(t.connected));
  setData(tile.root, 'state', t.state);
  if (document.activeElement !== tile.name) {
    const shown = state.pendingNames.get(n) ?? t.name;
    if (tile.name.value !== shown) tile.name.value = shown;
  }
  if (tile.name.placeholder !== w('namePlaceholder')) tile.name.placeholder = w('namePlaceholder');
  const label = fill(w('nameLabel'), n);
  if (tile.name.getAttribute('aria-label') !== label) tile.name.setAttribute('aria-label', label);
  setText(tile.status, t.connected ? w(/** @type {Word} */ (t.state)) : w('left'));

  const showDone = t.state !== 'measuring' && t.result !== null;
  tile.live.hidden = showDone;
  tile.done.hidden = !showDone;
  const live = t.state === 'measuring' ? t.live : null;

  const rate = liveRate(live?.rate);
  const depth = liveDepth(live?.depth);
  setText(tile.rateLabel, w('rate'));
  setText(tile.rateValue, rate.text);
  setText(tile.rateUnit, w('unitPerMinute'));
  setData(tile.rate, 'band', rate.band);
  setText(tile.depthLabel, w('depth'));
  setText(tile.depthValue, depth.text);
  setText(tile.depthUnit, w('unitCm'));
  setData(tile.depth, 'band', depth.band);

  setText(tile.recoilLabel, w('recoil'));
  const recoil = live?.recoil;
  setText(tile.recoilValue, recoil === true ? w('recoilFull') : recoil === false ? w('recoilIncomplete') : NO_FIGURE);
  setData(tile.recoil, 'band', recoil === true ? 'inside' : recoil === false ? 'outside' : 'none');

  const paused = live?.paused === true;
  const pause = livePause(live?.pause);
  setText(tile.pauseLabel, w('pause'));
  setText(tile.pauseValue, paused ? pause.text : '');
  setText(tile.pauseUnit, paused ? w('unitSecond') : '');
  setData(tile.root, 'paused', paused ? (pause.fault ? 'fault' : 'yes') : 'no');
  setText(tile.elapsed, live ? clock(live.elapsed) : '');

  if (showDone) {
    const cells = resultCells(t.result, state.language);
    const verdicts = figureVerdicts(t.result);
    setText(tile.verdict, cells.verdict);
    setData(tile.verdict, 'pass', String(verdicts.overall));
    /** @type {[keyof Tile['mini'], string, Word, boolean | null][]} */
    const minis = [
      ['rate', cells.rate, 'shortRate', verdicts.rate],
      ['pause', cells.pause, 'shortPause', verdicts.pause],
      ['recoil', cells.recoil, 'shortRecoil', verdicts.recoil],
      ['depth', cells.depth, 'shortDepth', verdicts.depth],
      ['mean', cells.meanDepth, 'shortMean', null],
    ];
    for (const [kind, text, label, pass] of minis) {
      setText(tile.mini[kind].value, text);
      setText(tile.mini[kind].label, w(label));
      setData(tile.mini[kind].value, 'pass', String(pass));
    }
  }
  setText(tile.count, t.results === 0 ? '' : t.results === 1 ? w('oneResult') : fill(w('resultsCount'), t.results));
}

const RESULT_COLUMNS = /** @type {const} */ ([
  'time',
  'duration',
  'rate',
  'pause',
  'recoil',
  'depth',
  'meanDepth',
  'verdict',
]);

/** A trainee's name as the instructor gave it ("" for none). */
function nameOf(/** @type {number} */ n) {
  return state.trainees.get(n)?.name ?? '';
}

const view = {
  /** @type {Map<number, Tile>} */
  tiles: new Map(),
  /** @type {{ trainee: number, result: Result, cells: HTMLTableCellElement[] }[]} */
  rows: [],
  /** @type {Set<number>} */
  dirty: new Set(),
  headerDirty: true,
  newTiles: false,
  newRows: false,
  namesChanged: false,
  allDirty: false,
  /** @type {number | null} */
  frame: null,
  /** @type {ReturnType<typeof setTimeout> | null} */
  fallback: null,

  reset() {
    for (const tile of this.tiles.values()) tile.root.remove();
    this.tiles.clear();
    $('result-rows').replaceChildren();
    this.rows = [];
    this.newRows = true;
    this.headerDirty = true;
  },

  // At the next frame; a page in the background (no frames) still follows within a second.
  schedule() {
    if (this.frame !== null) return;
    const run = () => {
      if (this.frame === null) return;
      cancelAnimationFrame(this.frame);
      if (this.fallback !== null) clearTimeout(this.fallback);
      this.frame = null;
      this.fallback = null;
      this.render();
    };
    this.frame = requestAnimationFrame(run);
    this.fallback = setTimeout(run, 500);
  },

  render() {
    if (this.headerDirty) this.renderHeader();
    if (this.newTiles) this.placeTiles();
    const all = this.allDirty;
    for (const [n, t] of state.trainees) {
      if (!all && !this.dirty.has(n)) continue;
      fillTile(this.tiles.get(n), t);
    }
    this.dirty.clear();
    if (this.newRows || this.namesChanged || all) this.renderResults(all);
    this.allDirty = false;
    this.newTiles = false;
    this.newRows = false;
    this.namesChanged = false;
    this.headerDirty = false;
  },

  renderHeader() {
    document.title = state.code ? `${w('title')} ${state.code}` : w('title');
    // How phones join shows once the relay has told it.
    $('join').hidden = !state.code;
    setText($('code'), state.code);
    setText($('address'), state.address);
    setText($('qr-large-code'), state.code);
    setText($('qr-large-address'), state.address);
    const button = $('qr-button');
    const image = /** @type {HTMLImageElement} */ ($('qr'));
    const large = /** @type {HTMLImageElement} */ ($('qr-large-image'));
    // A picture's data: address: the SVG is drawn, and nothing in it runs or reaches the page.
    const source = state.qr ? `data:image/svg+xml;charset=utf-8,${encodeURIComponent(state.qr)}` : '';
    if (image.getAttribute('src') !== source) {
      if (source) {
        image.src = source;
        large.src = source;
      } else {
        image.removeAttribute('src');
        large.removeAttribute('src');
      }
    }
    button.hidden = !source;
    image.alt = state.address ? `${w('qrAlt')}: ${state.address}` : w('qrAlt');
    large.alt = image.alt;
  },

  placeTiles() {
    const list = $('tiles');
    const numbers = [...state.trainees.keys()].sort((a, b) => a - b);
    let before = null;
    for (let i = numbers.length - 1; i >= 0; --i) {
      const n = numbers[i];
      let tile = this.tiles.get(n);
      if (!tile) {
        tile = makeTile(n);
        this.tiles.set(n, tile);
        this.dirty.add(n);
      }
      if (tile.root.nextSibling !== before || tile.root.parentNode !== list) list.insertBefore(tile.root, before);
      before = tile.root;
    }
    setData(list, 'size', numbers.length >= COMPACT_FROM ? 'compact' : 'roomy');
    $('no-trainees').hidden = numbers.length > 0;
  },

  renderResults(/** @type {boolean} */ all) {
    const body = $('result-rows');
    for (let i = this.rows.length; i < state.results.length; ++i) {
      const { trainee, result } = state.results[i];
      const tr = el('tr', '');
      tr.dataset.trainee = String(trainee);
      const cells = [];
      for (let c = 0; c < 2 + RESULT_COLUMNS.length; ++c) cells.push(el(c === 0 ? 'th' : 'td', ''));
      cells[0].scope = 'row';
      tr.append(...cells);
      body.append(tr);
      this.rows.push({ trainee, result, cells });
      this.fillRow(this.rows[i]);
    }
    if (all || this.namesChanged) for (const row of this.rows) this.fillRow(row);
    const any = state.results.length > 0;
    /** @type {HTMLTableElement} */ ($('results-table')).hidden = !any;
    $('no-results').hidden = any;
    /** @type {HTMLButtonElement} */ ($('export')).disabled = !any;
    /** @type {Map<number, number>} */
    const listed = new Map();
    for (const row of this.rows) listed.set(row.trainee, (listed.get(row.trainee) ?? 0) + 1);
    let earlier = 0;
    for (const [n, t] of state.trainees) earlier += Math.max(0, t.results - (listed.get(n) ?? 0));
    const note = $('earlier');
    note.hidden = earlier === 0;
    setText(note, earlier ? fill(w('earlier'), earlier) : '');
  },

  fillRow(/** @type {{ trainee: number, result: Result, cells: HTMLTableCellElement[] }} */ row) {
    const cells = resultCells(row.result, state.language);
    const verdicts = figureVerdicts(row.result);
    setText(row.cells[0], String(row.trainee));
    setText(row.cells[1], nameOf(row.trainee));
    RESULT_COLUMNS.forEach((column, i) => setText(row.cells[i + 2], cells[column]));
    /** @type {[number, boolean | null][]} */
    const marks = [
      [4, verdicts.rate],
      [5, verdicts.pause],
      [6, verdicts.recoil],
      [7, verdicts.depth],
      [9, verdicts.overall],
    ];
    for (const [i, pass] of marks) setData(row.cells[i], 'pass', String(pass));
  },
};

// ---- The connection's state, the language, the export -----------------------------------

/** @type {RelayLink | null} */
let link = null;
/** @type {ReturnType<typeof setInterval> | null} */
let countdown = null;

function showLink() {
  const s = state.link;
  const text = $('link-text');
  setData($('link'), 'phase', s.phase);
  document.body.dataset.link = s.phase;
  if (countdown !== null && s.phase !== 'retrying') {
    clearInterval(countdown);
    countdown = null;
  }
  if (s.phase === 'connecting') setText(text, w('connecting'));
  else if (s.phase === 'open') setText(text, w('connected'));
  else if (s.phase === 'refused') setText(text, w('wrongKey'));
  else {
    const seconds = Math.ceil((s.at - Date.now()) / 1000);
    setText(text, seconds > 0 ? fill(w('retrying'), seconds) : w('retryingNow'));
    countdown ??= setInterval(showLink, 1000);
  }
  $('retry').hidden = s.phase !== 'retrying' && s.phase !== 'refused';
  const problem = $('problem');
  problem.hidden = s.phase !== 'refused';
  if (s.phase === 'refused') setText(problem, w('wrongKey'));
}

function applyLanguage(/** @type {Language} */ language) {
  state.language = language;
  document.documentElement.lang = language;
  for (const e of document.querySelectorAll('[data-word]')) {
    setText(e, w(/** @type {Word} */ (/** @type {HTMLElement} */ (e).dataset.word)));
  }
  for (const e of document.querySelectorAll('[data-title]')) {
    const title = w(/** @type {Word} */ (/** @type {HTMLElement} */ (e).dataset.title));
    e.setAttribute('title', title);
    e.setAttribute('aria-label', title);
  }
  /** @type {HTMLSelectElement} */ ($('language')).value = language;
  if (link === null && !keyFromFragment(location.hash)) setText($('problem'), w('noKey'));
  else showLink();
  view.allDirty = true;
  view.headerDirty = true;
  view.schedule();
}

// The language the page opens in: the one chosen on the page before, else the address's
// ?locale=, else the browser's first language, as the app chooses its own.
function firstLanguage() {
  try {
    const kept = localStorage.getItem(LANGUAGE_KEY);
    if (isLanguage(kept)) return kept;
  } catch {}
  const locale = new URLSearchParams(location.search).get('locale');
  if (locale) return languageFor(locale);
  const browser = navigator.languages?.length ? navigator.languages : [navigator.language || 'en'];
  return languageFor(deviceLanguageTag(browser));
}

// The export file's name: the class and the day, "cpr-class-2027-01-01.csv".
function exportName() {
  const d = new Date();
  const day = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  return `cpr-class-${day}.csv`;
}

/** @type {string | null} */
let exported = null;
function exportCsv() {
  const rows = state.results.map(({ trainee, result }) => ({ trainee, name: nameOf(trainee), result }));
  // The byte order mark tells spreadsheets the file is UTF-8 (names in Chinese).
  const blob = new Blob(['\ufeff', classCsv(rows)], { type: 'text/csv;charset=utf-8' });
  if (exported) URL.revokeObjectURL(exported);
  exported = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = exported;
  a.download = exportName();
  a.hidden = true;
  document.body.append(a);
  a.click();
  a.remove();
}

function start() {
  const select = /** @type {HTMLSelectElement} */ ($('language'));
  for (const language of LANGUAGES) {
    const option = el('option', '', LANGUAGE_NAMES[language]);
    option.value = language;
    option.lang = language;
    select.append(option);
  }
  select.addEventListener('change', () => {
    if (!isLanguage(select.value)) return;
    try {
      localStorage.setItem(LANGUAGE_KEY, select.value);
    } catch {}
    applyLanguage(select.value);
  });
  $('export').addEventListener('click', exportCsv);
  const dialog = /** @type {HTMLDialogElement} */ ($('qr-large'));
  $('qr-button').addEventListener('click', () => dialog.showModal());
  $('qr-close').addEventListener('click', () => dialog.close());
  dialog.addEventListener('click', (event) => {
    if (event.target === dialog) dialog.close();
  });

  const key = keyFromFragment(location.hash);
  applyLanguage(firstLanguage());
  if (!key) {
    $('problem').hidden = false;
    $('main').hidden = true;
    setData($('link'), 'phase', 'refused');
    $('link').hidden = true;
    return;
  }
  link = new RelayLink({
    address: relayAddress(location),
    key,
    onMessage,
    onStatus: (status) => {
      state.link = status;
      showLink();
    },
  });
  $('retry').addEventListener('click', () => {
    if (state.link.phase === 'refused') link.start();
    else link.retryNow();
  });
  // A tablet that comes back online tries at once rather than at the end of its wait.
  addEventListener('online', () => link.retryNow());
  link.start();
}

start();
