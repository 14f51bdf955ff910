// The service worker: keeps every file of the page, so that once opened it
// starts and converts with the network off. web/build.sh fills in the list
// of files and a name that changes with their content. A few lines of our
// own: the page is a handful of static files, fetched whole, with no routes.
// Registered by app.js; talks to no other script.
const kCache = "velkor-@CONTENT_HASH@";
const kFiles = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(kCache)
      .then((cache) => cache.addAll(kFiles))
      .then(() => self.skipWaiting()),
  );
});

// A new build's files replace the old ones at once.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("velkor-") && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches.open(kCache).then((cache) => cache.match(event.request, { ignoreSearch: true }).then((kept) => kept || fetch(event.request))),
  );
});
