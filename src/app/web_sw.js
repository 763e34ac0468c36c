// Crosswell's service worker: keeps one build of the page (every file the page needs, listed
// below with the SHA-256 of its bytes) in a cache of its own, so the game installs, starts
// offline and a repeat visit moves almost nothing. scripts/web_site.js writes sw.js from this
// file with the build's version and its files filled in.
//
// One build is never mixed with another: a new build is fetched whole and checked file by file
// against its list before its cache is used; each file the page asks for carries its build
// (?v=), and a worker answers only for its own build. A new worker waits until the open page
// has everything in memory and says so ('take-over'), then replaces the old cache; the next
// visit is the new build.
'use strict';

const BUILD = '__CW_BUILD__';
const FILES = __CW_FILES__;  // path within the scope -> SHA-256 (hex)
const PREFIX = 'crosswell-';
const CACHE = PREFIX + BUILD;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Fetches every file of the build, checks each against its digest, and only then keeps them:
// a file of another build (the server changed meanwhile) fails the install, which the browser
// tries again on a later visit.
// Where the page asks for a file: its code by build (?v=), the page itself by its folder, the
// rest by name. Fetching the same addresses lets the install revalidate what the page has just
// loaded (a 304) instead of moving it again.
function addressOf(name) {
  if (name === 'index.html') return './';
  return /\.(js|wasm)$/.test(name) ? `${name}?v=${BUILD}` : name;
}

async function fill() {
  const fetched = await Promise.all(Object.keys(FILES).map(async (name) => {
    // Revalidated with the server, so a stale HTTP cache cannot slip in another build's file.
    const response = await fetch(new Request(addressOf(name), {cache: 'no-cache'}));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const bytes = await response.clone().arrayBuffer();
    const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
    if (digest !== FILES[name]) throw new Error(`${name} is not a file of build ${BUILD}`);
    return [name, response];
  }));
  const cache = await caches.open(CACHE);
  try {
    for (const [name, response] of fetched) await cache.put(name, response);
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill());
});

// Caches of this build: its files, and the sounds the page made and kept ('-sounds').
const ours = (key) => key === CACHE || key.startsWith(CACHE + '-');

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(PREFIX) && !ours(key)) await caches.delete(key);
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '') name = 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;  // not the page's: the network's
  const build = url.searchParams.get('v');
  if (build !== null && build !== BUILD) return;  // another build's page asks: not from here
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    return kept || fetch(request);
  })());
});
