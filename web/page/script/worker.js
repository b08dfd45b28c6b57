// The site's service worker keeps the site for offline use and isolates
// the page where the host does not. It answers from the build it keeps,
// so a start never waits on the network: a newer build on the host is
// looked for once the program has drawn, fetched behind it, and run from
// the next start on (the page says so). A page that the worker does not
// yet serve and that is not isolated is loaded once more through the
// worker.
var kIsolating = 'tipsograph/isolating';
var served = false;
var isolating = false;
var reloading = false;
function reloadOnce() {
  if (reloading) return;
  reloading = true;
  location.reload();
}
function serve() {
  var workers = navigator.serviceWorker;
  served = !!workers.controller;
  // A newer build takes over only once a page that runs the program has
  // asked it to (see takeOver), so a page always runs the build it was
  // loaded with, whenever the new one came: a page that waits for the
  // program in another tab is loaded again with the new build, now or
  // once it comes to wait; any other keeps its own for this start.
  workers.addEventListener('controllerchange', function () {
    if (!window.crossOriginIsolated) return reloadOnce();
    if (!served) return undefined;  // the first worker, come to serve this page
    page.newVersion = true;
    if (page.state === 'elsewhere' && !page.handedOver) return reloadOnce();
    if (page.state === 'running') notify(words('new version'));
    return undefined;
  });
  // The isolating reload puts the page in another browsing context group,
  // and the browser may keep the page it leaves in its back/forward cache:
  // the tab's next reload can bring that page back, not isolated, its own
  // reload long gone. A page that comes back after it left for a reload
  // is loaded anew.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted && reloading) location.reload();
  });
  isolating = !!session('get', kIsolating);
  if (window.crossOriginIsolated) {
    session('remove', kIsolating);
    run();
    workers.register('sw.js').catch(function (error) {
      console.warn('Tipsograph: the site\'s service worker: ' + error);
    });
    return Promise.resolve();
  }
  return workers.register('sw.js').then(function () {
    if (isolating) return run();
    return workers.ready.then(function () {
      session('set', kIsolating, '1');
      reloadOnce();
    });
  });
}

// A newer build's worker, found by this page's check or by the browser's
// own, is told to take over once it holds its build whole; a build that
// cannot be had whole never gets there.
var toldToTakeOver = null;
function takeOver(registration) {
  var worker = registration.waiting || registration.installing;
  if (!worker || worker === toldToTakeOver) return;
  toldToTakeOver = worker;
  function whenWhole() {
    if (worker.state === 'installed') worker.postMessage({ takeOver: true });
  }
  worker.addEventListener('statechange', whenWhole);
  whenWhole();
}

// Once the program has drawn, what it loaded is the site's to keep, a
// start the worker answered asks the host for a newer build (without a
// network, the next start asks again), and a newer build at hand is asked
// to take over once whole.
function drawnFirst() {
  if (!('serviceWorker' in navigator)) return;
  var workers = navigator.serviceWorker;
  workers.ready.then(function (registration) {
    if (registration.active) registration.active.postMessage({ drawn: kBuild });
    takeOver(registration);
    if (!served || isolating) return undefined;
    return registration.update().then(function () { takeOver(registration); });
  }).catch(function () {
    // No network, or a host that does not answer: the build at hand runs.
  });
}

// Where the worker could not be had on a page that needs it, the page
// says why: the network (its file did not come), the site (no such file),
// else the browser.
function withoutWorker() {
  if (window.crossOriginIsolated || siteDataBlocked()) return run();
  return fetch('sw.js', { cache: 'no-store' }).then(function (response) {
    return response.ok ? null : loadFailure({ status: response.status });
  }, function (error) {
    return loadFailure(error);
  }).then(function (why) {
    return why === null ? run() : notLoaded(why);
  });
}

if (!('serviceWorker' in navigator)) {
  run();
} else {
  serve().catch(function (error) {
    console.warn('Tipsograph: the site\'s service worker: ' + error);
    if (page.state === 'waiting') withoutWorker();
  });
}
