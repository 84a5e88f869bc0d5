// The offline copy of the trainer: every file of one build, kept in one cache named after
// the build. stage.mjs writes the build's name and its files with their SHA-256 digests into
// the two lines below when it puts the page into a site.
//
// A new build installs a cache of its own, each file fetched past the HTTP cache and checked
// against its digest, so a cache holds one build whole or is not made. It takes over only
// when the page asks for it as it starts (before the trainer loads) or when no page of the
// old build is open: a running trainer never mixes two builds' files. The old cache goes
// when the new build takes over.
const BUILD = '@BUILD@';
const FILES = /* @FILES@ */ [];
const CACHE = `cpr-trainer-${BUILD}`;
const PREFIX = 'cpr-trainer-';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(async ([path, integrity]) => {
      const response = await fetch(new Request(path, { cache: 'reload', integrity }));
      if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
      await cache.put(path, response);
    }));
    await cache.put('./', (await cache.match('index.html')).clone());
  })().catch(async (e) => {
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address carries its parameters (?locale=, ?script=): any of them is the page.
    const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    return hit ?? fetch(request);
  })());
});
