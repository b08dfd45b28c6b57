// One copy runs, in one tab: the page takes the browser's lock before it
// starts the program. A tab in sight that waits for it asks for it, and a
// hidden tab that runs it hands it over, ending it the normal way (its log
// saved whole) so that the lock passes on. Once shown again, the tab that
// handed it over is loaded anew and asks for it back in turn. A hidden
// page leaves the program running (the browser slows it down as it does
// any hidden page); the log is kept as it changes, so nothing waits for
// the page's end to be saved.
var kLockName = 'tipsograph-running';
// Where the tabs of the site ask each other for the program.
var kChannelName = 'tipsograph-tabs';
var channel = window.BroadcastChannel ? new BroadcastChannel(kChannelName) : null;

function askForIt() {
  if (channel && page.state === 'elsewhere' && document.visibilityState !== 'hidden') {
    channel.postMessage('wanted');
  }
}

// A browser that keeps no data for the site grants it no lock either: the
// program runs in each tab without one, with a log of its own that none
// keeps, and a tab never ends its copy for another.
var unlocked = false;

function handOver() {
  if (page.state !== 'running' || document.visibilityState !== 'hidden' || unlocked) return;
  page.handedOver = true;
  endNow();
}

if (channel) {
  channel.onmessage = function (event) {
    if (event.data === 'wanted') handOver();
    if (event.data === 'hidden') askForIt();
  };
}
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') {
    if (channel && page.state === 'running') channel.postMessage('hidden');
  } else if (page.handedOver) {
    location.reload();
  } else {
    askForIt();
  }
});

function run() {
  if (!window.crossOriginIsolated || !navigator.locks) {
    page.state = 'ended';
    say(words(!window.isSecureContext ? 'needs https' :
              siteDataBlocked() ? 'needs site data' : 'cannot run'), true);
    return;
  }
  // A hidden page does not start the program: it would run it unseen and
  // keep it from the tab in sight (as a tab loaded again behind another,
  // by an update, would). It starts once shown.
  if (document.visibilityState === 'hidden') {
    document.addEventListener('visibilitychange', function shown() {
      if (document.visibilityState === 'hidden') return;
      document.removeEventListener('visibilitychange', shown);
      run();
    });
    return;
  }
  navigator.locks.request(kLockName, { ifAvailable: true }, function (lock) {
    if (lock) return start();
    page.state = 'elsewhere';
    // A page that comes to wait after a newer build took over waits in it.
    if (page.newVersion) return reloadOnce();
    say(words('open elsewhere'), true);
    askForIt();
    navigator.locks.request(kLockName, function () {
      if (document.visibilityState !== 'hidden') return start();
      run();  // given up, and asked for again once shown
      return undefined;
    });
    return undefined;
  }).catch(function (error) {
    if (page.state !== 'waiting') return;
    console.warn('Tipsograph: no lock: ' + error);
    unlocked = true;
    start();
  });
}
