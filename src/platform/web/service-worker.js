// The page's service worker: it keeps the page, its script, its WebAssembly, its manifest and
// icons, and the two images, so that a page once loaded starts again without a network, as an
// installed app is expected to.
//
// The page's files are kept as one version, named by the build from their contents, and served
// together from one version: a script and a WebAssembly of two builds never meet. A new version on the server is a new copy of this file (the browser
// looks for one at every start): it fetches the new files beside the old ones and takes over
// when no page of the old one is open any more, or at once when the user starts again from a
// page that has ended (page.js); the old version is then removed.
//
// The images are the program's data, which the server may replace at any time: each start asks
// the server for them and keeps what it answers; only when the server cannot be reached are the
// kept ones used. An image the server says it does not have is forgotten, as the program would
// not find it either.

const version = '@OSTREL_PAGE_VERSION@';
const scope = new URL(self.registration.scope);
// Caches are shared by every page of the site: these are named after this page's folder too.
const files = `ostrel ${scope.pathname} ${version}`;
const images = `ostrel ${scope.pathname} images`;
const pageFiles = ['index.html', 'ostrel.js', 'ostrel.wasm', 'manifest.webmanifest',
                   'icon-48.png', 'icon-128.png', 'icon-192.png', 'icon-512.png'];
const imageFiles = ['vurn.tga', 'rockchecker.tga'];

// The server's answer for an image, kept when it has the image, forgotten when it has not.
async function fetchImage(request, name) {
  const kept = await caches.open(images);
  let response;
  try {
    response = await fetch(request);
  } catch (unreachable) {
    const copy = await kept.match(name);
    if (copy) return copy;
    throw unreachable;
  }
  if (response.ok) await kept.put(name, response.clone());
  else if (response.status === 404) await kept.delete(name);
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // All of the version or nothing: a file that cannot be fetched leaves the old version on.
    const cache = await caches.open(files);
    await cache.addAll(pageFiles.map((name) => new Request(name, { cache: 'no-cache' })));
    // The images as the server has them now; those it cannot give are fetched at the next start.
    await Promise.all(imageFiles.map((name) =>
      fetchImage(new Request(name, { cache: 'no-cache' }), name).catch(() => null)));
  })());
});

self.addEventListener('activate', (event) => {
  // The versions before this one, of this folder only.
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(`ostrel ${scope.pathname} `) && name !== files && name !== images) await caches.delete(name);
    }
  })());
});

// Sent by a page whose program has ended, when the user starts again.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (imageFiles.includes(name)) {
    event.respondWith(fetchImage(request, name));
    return;
  }
  // The page itself, by its own name or as the folder (the manifest's start), any query string.
  const file = request.mode === 'navigate' && name === '' ? 'index.html' : name;
  if (!pageFiles.includes(file)) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(files)).match(file);
    return kept || fetch(request);
  })());
});
