// The offline copy of the trainer: every file of one build, kept in one cache named after
// the build. stage.mjs writes the build's name and its files with their SHA-256 digests into
// the two lines below when it puts the page into a site.
//
// A new build installs a cache of its own, each file asked of the server again (what the page
// has just loaded comes from the browser's HTTP cache once the server confirms it unchanged)
// and checked against its digest, so a cache holds one build whole or is not made. Once whole it is the
// newest build, and every page that opens from then on runs it. A page that is open keeps the
// build it opened with to its end, whichever worker answers it: a running trainer never mixes
// two builds' files. A build's cache goes once it is neither the newest nor an open page's.
//
// Pictures with words in them come in each language; the install takes only those of the
// language the page runs in (it writes it in the book before it registers the worker), and the
// others are fetched, checked and kept as they are asked for: a page in another language
// (or one that changes language, and says so) fills in its own. A page that starts offline in
// a language not yet kept shows the English picture instead (host/images.js).
//
// Nothing here depends on which build this worker came with, other than what it installs: a
// browser hands over from the old worker to the new one when it sees fit (Chromium holds the
// hand-over back while the old one is busy), and until then the old one answers for the new
// build.
/** The worker's own scope, typed as what it is. */
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
const BUILD = '@BUILD@';
const FILES = /* @FILES@ */ [];
// [path, integrity, language of its words (absent: a file of every language)]
/** @type {Map<string, [string, string, string?]>} */
const FILE_BY_PATH = new Map(FILES.map((f) => [f[0], f]));
const WORDED = new Set(FILES.filter((f) => f[2]).map((f) => f[2]));
const PREFIX = 'cpr-trainer-';
const CACHE = `${PREFIX}${BUILD}`;

// What must outlive the worker (a browser stops an idle worker): each whole build with the
// time it became whole, and the build of each open page, as small records in a cache of their
// own. One record each, so that two workers writing at once never undo each other.
const BOOK = 'cpr-offline-book';
const BUILD_KEY = 'offline-book/build/';
const PAGE_KEY = 'offline-book/page/';
const LANGUAGE_KEY = 'offline-book/language';
const pages = new Map(); // page (client) id -> build, as the book has it

// The language whose worded pictures a page in `language` shows: its own where they are drawn
// in it, else English.
function picturesLanguage(language) {
  return language && WORDED.has(language) ? language : 'en';
}

// The files of this build that an install or a language takes.
function filesFor(language) {
  if (!language) return FILES;
  const wanted = picturesLanguage(language);
  return FILES.filter((f) => !f[2] || f[2] === wanted);
}

// One file of this build into its cache, checked against its digest.
async function fetchInto(cache, path, integrity) {
  const response = await fetch(new Request(path, { cache: 'no-cache', integrity }));
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  await cache.put(path, response);
}

// A language's worded pictures, those not kept yet; a file the network cannot give waits for
// its next use.
async function keepLanguage(language) {
  if (!(await wholeBuilds()).includes(BUILD)) return;
  const cache = await caches.open(CACHE);
  await Promise.all(
    filesFor(language)
      .filter((f) => f[2])
      .map(async ([path, integrity]) => {
        if (!(await cache.match(path))) await fetchInto(cache, path, integrity).catch(() => {});
      }),
  );
}

async function bookRead(key) {
  const hit = await (await caches.open(BOOK)).match(key);
  return hit ? hit.text() : null;
}

async function bookWrite(key, value) {
  await (await caches.open(BOOK)).put(key, new Response(value));
}

// The book's records under a key's start: [name, request] for each.
async function bookList(start) {
  /** @type {[string, Request][]} */
  const out = [];
  for (const request of await (await caches.open(BOOK)).keys()) {
    const at = request.url.indexOf(start);
    if (at >= 0) out.push([decodeURIComponent(request.url.slice(at + start.length)), request]);
  }
  return out;
}

// The whole builds, oldest first.
async function wholeBuilds() {
  const book = await caches.open(BOOK);
  /** @type {[number, string][]} */
  const builds = [];
  for (const [build, request] of await bookList(BUILD_KEY))
    builds.push([Number(await (await book.match(request)).text()) || 0, build]);
  return builds.sort((a, b) => a[0] - b[0]).map(([, build]) => build);
}

async function newestBuild() {
  const builds = await wholeBuilds();
  return builds.length ? builds[builds.length - 1] : BUILD;
}

// The build a page runs: the one it opened with; a page that opened past this worker (the
// first visit, before it took charge) keeps the newest from its first request on.
async function buildOf(pageId) {
  if (!pageId) return newestBuild();
  const key = PAGE_KEY + encodeURIComponent(pageId);
  let build = pages.get(pageId) ?? (await bookRead(key));
  if (!build) {
    build = await newestBuild();
    await bookWrite(key, build);
  }
  pages.set(pageId, build);
  return build;
}

// Drops the records of closed pages and the caches of builds that are neither the newest nor
// an open page's. A cache that is being installed is not yet a whole build and stays.
async function tidy() {
  const open = new Set((await worker.clients.matchAll({ includeUncontrolled: true, type: 'all' })).map((c) => c.id));
  const book = await caches.open(BOOK);
  const kept = new Set([await newestBuild()]);
  for (const [id, request] of await bookList(PAGE_KEY)) {
    if (open.has(id)) {
      kept.add(await (await book.match(request)).text());
    } else {
      pages.delete(id);
      await book.delete(request);
    }
  }
  for (const [build, request] of await bookList(BUILD_KEY)) {
    if (kept.has(build)) continue;
    await book.delete(request);
    await caches.delete(PREFIX + build);
  }
}

worker.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      // A cache of a build whose install was cut off (the browser closed) is no whole build.
      const builds = await wholeBuilds();
      for (const name of await caches.keys()) {
        if (name.startsWith(PREFIX) && name !== CACHE && !builds.includes(name.slice(PREFIX.length)))
          await caches.delete(name);
      }
      const cache = await caches.open(CACHE);
      // Without the page's language (a page of an older build registered), every language.
      const language = await bookRead(LANGUAGE_KEY);
      await Promise.all(filesFor(language).map(([path, integrity]) => fetchInto(cache, path, integrity)));
      await cache.put('./', (await cache.match('index.html')).clone());
      await bookWrite(BUILD_KEY + BUILD, String(Date.now()));
      // Open pages keep their builds, so the new worker need not wait for them to close.
      await worker.skipWaiting();
    })().catch(async (e) => {
      if (!(await wholeBuilds()).includes(BUILD)) await caches.delete(CACHE);
      throw e;
    }),
  );
});

worker.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      await worker.clients.claim();
      await tidy();
    })(),
  );
});

// A page that has started asks for the tidying: by then the page it replaced has closed.
// A page also says which language it shows, and its worded pictures are kept.
worker.addEventListener('message', (event) => {
  if (event.data === 'tidy') event.waitUntil(tidy());
  else if (typeof event.data === 'string' && event.data.startsWith('language:'))
    event.waitUntil(keepLanguage(event.data.slice('language:'.length)));
});

async function answer(event) {
  const request = event.request;
  const navigate = request.mode === 'navigate';
  let build;
  if (navigate) {
    build = await newestBuild();
    if (event.resultingClientId) {
      pages.set(event.resultingClientId, build);
      await bookWrite(PAGE_KEY + encodeURIComponent(event.resultingClientId), build);
    }
  } else {
    build = await buildOf(event.clientId);
  }
  const name = PREFIX + build;
  if (await caches.has(name)) {
    // The page's address carries its parameters (?locale=, ?script=): any of them is the page.
    const hit = await (await caches.open(name)).match(request, { ignoreSearch: navigate });
    if (hit) return hit;
  }
  // A worded picture of this build in the pages' language, which the install left to its first
  // use: kept from now on. (The page's head preloads the splash's in every language.)
  const path = new URL(request.url).pathname.slice(new URL(worker.registration.scope).pathname.length);
  const file = build === BUILD ? FILE_BY_PATH.get(path) : undefined;
  const language = file?.[2] ? await bookRead(LANGUAGE_KEY) : null;
  if (file?.[2] && (!language || file[2] === picturesLanguage(language)) && (await wholeBuilds()).includes(BUILD)) {
    const response = await fetch(new Request(path, { cache: 'no-cache', integrity: file[1] }));
    if (response.ok) {
      const cache = await caches.open(CACHE);
      await cache.put(path, response.clone());
    }
    return response;
  }
  return fetch(request);
}

// The instructor's page of a class lives beside the trainer and is no part of its offline copy:
// it goes to the network as if there were no worker.
const CLASS_PAGE = new URL('class/', worker.registration.scope).href;

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== worker.location.origin) return;
  if (url.href.startsWith(CLASS_PAGE)) return;
  event.respondWith(answer(event));
});
