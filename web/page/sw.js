// The site's service worker. It keeps builds of the site in caches of
// their own, one a build, each holding only files checked against that
// build's digests, and answers from them first: a start never waits on the
// network. The page asks for its files by build ("tipsograph.js?build=ID"),
// so that every file of a page comes from the one build its page belongs
// to; what names no build (the page itself, its manifest and icons) comes
// from this worker's build. Every response it serves carries the
// cross-origin isolation headers, so that the page gets its threads on a
// host that sends none.
//
// A new build on the host is a new worker, found by the page's check
// behind a running program. It fills its cache with the files of its build,
// taking those that have not changed from the cache of the build before and
// fetching only the others, and once all are there, checked, it takes over
// when the page that runs the program asks it to (or when no page of the
// site is open); the next start then runs it, while a page still running
// the old build keeps its cache. A build that cannot be had whole (a host half-way through an
// upload) is not taken. The first worker, on a first visit, takes over at
// once with nothing kept, and fills its cache when the page has drawn, from
// what the page loaded (the browser's own cache), so that no file comes
// twice over the network.
'use strict';
var kBuild = '@BUILD@';
// Every file of the build but this one, with its SHA-256.
var kFiles = '@FILES@';
var kPrefix = 'tipsograph-';
var kCache = kPrefix + kBuild;
// The entry of a build's cache that holds its digests, put last: a cache
// with it is whole.
var kWhole = '.build';
var kScope = new URL(self.registration.scope).pathname;

function hex(digest) {
  return Array.prototype.map.call(new Uint8Array(digest), function (b) {
    return (b < 16 ? '0' : '') + b.toString(16);
  }).join('');
}

// Settles with the response if its body is the file of this build, else
// with null.
function checked(name, response) {
  if (!response.ok) return Promise.resolve(null);
  return response.clone().arrayBuffer().then(function (body) {
    return crypto.subtle.digest('SHA-256', body);
  }).then(function (digest) {
    return hex(digest) === kFiles[name] ? response : null;
  });
}

// The other builds' whole caches: [{cache, files, made}], the newest first.
function wholeBuilds() {
  return caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(kPrefix) === 0 && name !== kCache;
    }).map(function (name) {
      return caches.open(name).then(function (cache) {
        return cache.match(kWhole).then(function (entry) {
          return entry ? entry.json().then(function (record) {
            return { name: name, cache: cache, files: record.files, made: record.made };
          }) : null;
        });
      });
    }));
  }).then(function (builds) {
    return builds.filter(Boolean).sort(function (a, b) { return b.made - a.made; });
  });
}

// Where the page asks for a file of this build: by its build, or, for the
// page itself, by the site's address.
function pageAddresses(name) {
  return name === 'index.html' ? [kScope, name] : [name + '?build=' + kBuild, name];
}

// The browser's cached copy of a response to one of these addresses that
// is the file of this build, or null; never the network.
function browserCached(name, addresses) {
  if (!addresses.length) return Promise.resolve(null);
  var request = new Request(addresses[0], { cache: 'only-if-cached', mode: 'same-origin' });
  return fetch(request).then(function (response) {
    return checked(name, response);
  }, function () {
    return null;
  }).then(function (response) {
    return response || browserCached(name, addresses.slice(1));
  });
}

// A file of this build from where it costs least: a kept build that has
// the same file, else the browser's cache (where the page's own load left
// it), else the network past any cache. An error when none has it (the
// host is being updated: the next check tries again).
function gather(name, builds) {
  var same = builds.filter(function (build) { return build.files[name] === kFiles[name]; });
  var kept = same.length ? same[0].cache.match(name) : Promise.resolve(undefined);
  return kept.then(function (response) {
    return response || browserCached(name, pageAddresses(name));
  }).then(function (response) {
    return response || fetch(new Request(name, { cache: 'reload' })).then(function (r) {
      return checked(name, r);
    });
  }).then(function (response) {
    if (!response) throw new Error(name + ' is not of build ' + kBuild);
    return response;
  });
}

// The site's caches are filled and pruned by one worker at a time. An
// older worker's prune that began before a newer worker came would
// otherwise find that worker's cache half made, take it for what a failed
// fill left, and drop it. Where the browser has no locks, each goes on as
// it is.
function exclusively(task) {
  var locks = self.navigator && self.navigator.locks;
  return locks ? locks.request('tipsograph-caches', task) : task();
}

// Fills this build's cache with the files it does not hold yet and marks
// it whole; one fill at a time.
var filling = null;
function fill() {
  if (filling) return filling;
  filling = exclusively(function () {
    return Promise.all([caches.open(kCache), wholeBuilds()]).then(function (opened) {
      var cache = opened[0];
      var builds = opened[1];
      return cache.match(kWhole).then(function (whole) {
        if (whole) return undefined;
        return Promise.all(Object.keys(kFiles).map(function (name) {
          return cache.match(name).then(function (held) {
            return held || gather(name, builds).then(function (response) {
              return cache.put(name, response);
            });
          });
        })).then(function () {
          return cache.put(kWhole, new Response(JSON.stringify({ files: kFiles, made: Date.now() }),
                                                { headers: { 'Content-Type': 'application/json' } }));
        });
      });
    });
  }).then(function () {
    filling = null;
  }, function (error) {
    filling = null;
    throw error;
  });
  return filling;
}

// A worker that comes after another fills its cache, and fails (and is
// dropped) if it cannot; it then waits to be asked to take over. The first
// takes over at once and fills once its page has drawn.
self.addEventListener('install', function (event) {
  event.waitUntil(self.registration.active ? fill() : self.skipWaiting());
});

// The caches this worker does not need, where it is the newest worker and
// no newer one is being installed (whose cache is never touched): those of
// no whole build, and of the older whole ones all but the newest, which a
// page may still be running. With keepNone, only this build's is kept (no
// other page is open). A whole build made after this one's is a newer
// worker's, come since this worker's view of the registration was last
// told of it, and is kept; while this build is not whole, so is every
// whole one.
function prune(keepNone) {
  return exclusively(function () {
    var registration = self.registration;
    var me = self.serviceWorker;
    if (registration.installing || registration.waiting ||
        (me && registration.active !== me)) {
      return undefined;
    }
    return Promise.all([caches.open(kCache).then(function (cache) {
      return cache.match(kWhole);
    }).then(function (entry) {
      return entry ? entry.json() : null;
    }), wholeBuilds()]).then(function (found) {
      var made = found[0] ? found[0].made : -Infinity;
      var builds = found[1];
      var kept = {};
      kept[kCache] = true;
      builds.forEach(function (build, index) {
        if (!(build.made <= made) || (index === 0 && !keepNone)) {
          kept[build.name] = true;
        }
      });
      return caches.keys().then(function (names) {
        return Promise.all(names.filter(function (name) {
          return name.indexOf(kPrefix) === 0 && !kept[name];
        }).map(function (name) { return caches.delete(name); }));
      });
    });
  });
}

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim().then(function () { return prune(false); }));
});

// A page that has drawn its first frame: this build's cache is filled if
// it is not whole, and where that page is the only one open, no other
// build is needed.
self.addEventListener('message', function (event) {
  if (!event.data) return;
  if (event.data.takeOver) {
    event.waitUntil(self.skipWaiting());
    return;
  }
  if (event.data.drawn === undefined) return;
  var source = event.source && event.source.id;
  event.waitUntil(fill().then(function () {
    return self.clients.matchAll({ type: 'window' });
  }).then(function (windows) {
    return prune(windows.length === 1 && windows[0].id === source);
  }).catch(function (error) {
    console.warn('Tipsograph: the site could not be kept for offline use: ' + error.message);
  }));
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
  if (name === 'sw.js' || name === kWhole) return;
  var build = url.searchParams.get('build') || kBuild;
  event.respondWith(caches.match(name, { cacheName: kPrefix + build }).then(function (kept) {
    if (kept) return kept;
    // Not kept yet (a first visit): a file of this build that the browser
    // holds from before the page's isolating reload is not asked for again.
    var held = build === kBuild && kFiles[name] ? browserCached(name, pageAddresses(name))
                                                 : Promise.resolve(null);
    return held.then(function (response) { return response || fetch(request); });
  }).then(isolated));
});
