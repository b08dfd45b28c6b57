// The site's service worker. It keeps one build of the site in a cache of
// its own, checked file by file against that build's digests, and serves
// the site from there, with or without a network. Every response it serves
// carries the cross-origin isolation headers, so that the page gets its
// threads on a host that sends none. A new build is a new worker: it fills
// its own cache beside the old one and waits; the page lets it take over
// before the program starts, and the old build's cache goes then.
'use strict';
var kBuild = '@BUILD@';
// Every file of the build but this one, with its SHA-256.
var kFiles = '@FILES@';
var kPrefix = 'tipsograph-';
var kCache = kPrefix + kBuild;
var kScope = new URL(self.registration.scope).pathname;

function hex(digest) {
  return Array.prototype.map.call(new Uint8Array(digest), function (b) {
    return (b < 16 ? '0' : '') + b.toString(16);
  }).join('');
}

// A file of this build from the network, past any cache between, or an
// error when the host has another build of it (the host is being updated:
// the install fails and the next visit tries again).
function fetchChecked(name) {
  return fetch(new Request(name, { cache: 'reload' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.clone().arrayBuffer().then(function (body) {
      return crypto.subtle.digest('SHA-256', body);
    }).then(function (digest) {
      if (hex(digest) !== kFiles[name]) throw new Error(name + ' is not of build ' + kBuild);
      return response;
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return Promise.all(Object.keys(kFiles).map(function (name) {
      return fetchChecked(name).then(function (response) { return cache.put(name, response); });
    }));
  }).catch(function (error) {
    return caches.delete(kCache).then(function () { throw error; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(kPrefix) === 0 && name !== kCache;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('message', function (event) {
  if (event.data === 'take-over') self.skipWaiting();
});

function isolated(response) {
  if (response.type === 'opaque' || response.type === 'opaqueredirect') return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {
    status: response.status, statusText: response.statusText, headers: headers,
  });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin ||
      url.pathname.indexOf(kScope) !== 0) {
    return;
  }
  var name = url.pathname.substring(kScope.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  event.respondWith(caches.open(kCache).then(function (cache) {
    return kFiles[name] ? cache.match(name) : undefined;
  }).then(function (cached) {
    return cached || fetch(request);
  }).then(isolated));
});
