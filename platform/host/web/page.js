// The page around the program: one running copy per browser, handed from a
// hidden tab to a shown one, the canvas scaled to the viewport with the
// report's line under it, pointer and keys as the device's stylus and
// buttons, and the program's end. A hidden page leaves the program running
// (the browser slows it down as it does any hidden page); the log is kept
// as it changes (storage.js and the watcher), so nothing waits for the
// page's end to be saved.
'use strict';
(function () {
  var kPanelWidth = 240;
  var kPanelHeight = 320;
  var kLockName = 'tipsograph-running';
  // Where the tabs of the site ask each other for the program.
  var kChannelName = 'tipsograph-tabs';
  var kind = { down: 0, up: 1, move: 2, keyDown: 3, keyUp: 4, close: 5 };
  // The longest a closing page waits for the program to save and end.
  var kEndPatience = 3000;
  // This build of the site, stamped in when the site is put together.
  var kBuild = '@BUILD@';
  // The longest a start waits to learn whether the host has a newer build
  // (a network that takes longer starts the build at hand).
  var kUpdatePatience = 3000;
  // And the longest it waits for a newer build found to be fetched whole.
  var kInstallPatience = 30000;
  var kIsolating = 'tipsograph/isolating';
  // The program's script: the page's own tag may name another one.
  var kProgram = (document.currentScript && document.currentScript.dataset.program) ||
      'tipsograph.js';

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var note = document.getElementById('note');
  var box = document.getElementById('box');
  var report = document.getElementById('report');
  var line = document.getElementById('line');

  // What the page shows of itself, read by people and by the tests.
  var page = window.tipsograph = {
    build: kBuild,
    state: 'waiting',  // waiting, updating, elsewhere, starting, running, ended
    scale: 1,
    framesDrawn: 0,
    firstDrawn: 0,     // performance.now() of the first
    sent: 0,           // input events handed to the program
    lastSent: 0,       // performance.now() of the last
    lastDrawn: 0,      // performance.now() of the last frame put on the canvas
    storage: [],       // what the registry's storage did: [what, detail(, where)]
    boxes: 0,
    handedOver: false, // the program ended here to run in a tab in sight
    reportLine: '',    // the report's line under the screen, as the program last gave it
  };
  var module = null;

  function say(text, middle, action, label) {
    note.textContent = text;
    note.className = middle ? 'middle' : '';
    if (action) {
      var button = document.createElement('button');
      button.textContent = label;
      button.addEventListener('click', action);
      note.appendChild(document.createElement('br'));
      note.appendChild(button);
    }
  }

  // What the phone's notch, rounded corners and home bar leave clear.
  var safe = document.getElementById('safe');
  function insets() {
    var style = getComputedStyle(safe);
    return [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft]
        .map(function (v) { return parseFloat(v) || 0; });
  }

  // The screen fills the width or the height of the clear area, whichever
  // it reaches first. A whole number of device pixels per panel pixel keeps
  // the pixels crisp: that is taken while it still fills kCrispShare of the
  // side the screen is limited by. Where not even one device pixel per
  // panel pixel fits, the screen is shrunk to fit.
  var kCrispShare = 0.9;
  function screenScale(width, height, ratio) {
    var fit = Math.min(width * ratio / kPanelWidth, height * ratio / kPanelHeight);
    var whole = Math.floor(fit);
    return fit >= 1 && whole / fit >= kCrispShare ? whole : fit;
  }
  // The report's line goes beside the screen where the screen leaves
  // kSideWidth or more free at its side (a landscape screen), else under it,
  // where its height is taken from the screen's. Set at most kReportWidth
  // wide, in CSS pixels.
  var kSideWidth = 160;
  var kReportWidth = 480;
  var kGap = 12;
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var clear = insets();
    var width = Math.max(0, window.innerWidth - clear[1] - clear[3]);
    var height = Math.max(0, window.innerHeight - clear[0] - clear[2]);
    var scale = screenScale(width, height, ratio);
    var side = (width - Math.floor(kPanelWidth * scale) / ratio) / 2 - kGap;
    var beside = side >= kSideWidth;
    var reportWidth = Math.min(beside ? side : width, kReportWidth);
    report.style.width = reportWidth + 'px';
    report.style.textAlign = beside ? 'left' : 'center';
    var reserved = report.getBoundingClientRect().height;
    if (!beside) scale = screenScale(width, Math.max(0, height - reserved), ratio);
    var screenWidth = Math.floor(kPanelWidth * scale) / ratio;
    var screenHeight = Math.floor(kPanelHeight * scale) / ratio;
    canvas.style.width = screenWidth + 'px';
    canvas.style.height = screenHeight + 'px';
    // The screen in the middle of the clear area, or the screen and the
    // line under it as one block there.
    var top = clear[0] + Math.max(0, (height - screenHeight - (beside ? 0 : reserved)) / 2);
    canvas.style.top = (top + screenHeight / 2) + 'px';
    if (beside) {
      report.style.left = (clear[3] + (width + screenWidth) / 2 + kGap) + 'px';
      report.style.top = (top + screenHeight - reserved) + 'px';
    } else {
      report.style.left = (clear[3] + (width - reportWidth) / 2) + 'px';
      report.style.top = (top + screenHeight) + 'px';
    }
    page.scale = scale;
    if (module && module._tipsograph_web_set_scale) {
      module._tipsograph_web_set_scale(Math.max(1, Math.floor(scale)));
    }
  }
  window.addEventListener('resize', layout);
  // A line under the screen that wraps onto one more row takes that row from
  // the screen.
  if (window.ResizeObserver) {
    var reservedBefore = -1;
    new ResizeObserver(function () {
      var reserved = report.getBoundingClientRect().height;
      if (reserved !== reservedBefore) {
        reservedBefore = reserved;
        layout();
      }
    }).observe(report);
  }
  layout();

  function send(what, x, y, key, repeat) {
    if (page.state !== 'running') return;
    page.sent += 1;
    page.lastSent = performance.now();
    module._tipsograph_web_input(what, x | 0, y | 0, key | 0, repeat ? 1 : 0);
  }

  // The panel pixel under a page point, clamped to the panel.
  function panelPoint(event) {
    var rect = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - rect.left) * kPanelWidth / rect.width);
    var y = Math.floor((event.clientY - rect.top) * kPanelHeight / rect.height);
    return [Math.min(kPanelWidth - 1, Math.max(0, x)), Math.min(kPanelHeight - 1, Math.max(0, y))];
  }

  var stylus = null;  // the pointer that holds the stylus down
  canvas.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (stylus !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    stylus = event.pointerId;
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (e) {
      // A pointer the browser no longer tracks: it is followed uncaptured.
    }
    var p = panelPoint(event);
    send(kind.down, p[0], p[1]);
  });
  canvas.addEventListener('pointermove', function (event) {
    if (event.pointerId !== stylus) return;
    event.preventDefault();
    var p = panelPoint(event);
    send(kind.move, p[0], p[1]);
  });
  function lift(event) {
    if (event.pointerId !== stylus) return;
    event.preventDefault();
    stylus = null;
    var p = panelPoint(event);
    send(kind.up, p[0], p[1]);
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Virtual-key codes of the keys a device has or a keyboard brings.
  var named = {
    Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D, ShiftLeft: 0x10, ShiftRight: 0x10,
    ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12, Escape: 0x1B,
    Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25,
    ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Insert: 0x2D, Delete: 0x2E,
  };
  function virtualKey(code) {
    if (named[code] !== undefined) return named[code];
    var m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^(?:Digit|Numpad)([0-9])$/.exec(code);
    if (m) return 0x30 + Number(m[1]);
    m = /^F([0-9]{1,2})$/.exec(code);
    if (m && Number(m[1]) >= 1 && Number(m[1]) <= 24) return 0x6F + Number(m[1]);
    return 0;
  }
  function key(what) {
    return function (event) {
      var vk = virtualKey(event.code);
      if (vk === 0 || event.metaKey) return;
      event.preventDefault();
      send(what, 0, 0, vk, what === kind.keyDown && event.repeat);
    };
  }
  window.addEventListener('keydown', key(kind.keyDown));
  window.addEventListener('keyup', key(kind.keyUp));

  // Called by the web host, on this thread.
  window.tipsographPage = {
    opened: function (title, icon, width, height, heap) {
      document.title = title;
      if (icon && width > 0 && height > 0) {
        var drawn = document.createElement('canvas');
        drawn.width = width;
        drawn.height = height;
        var pixels = new Uint8ClampedArray(heap.slice(icon, icon + width * height * 4).buffer);
        drawn.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
        document.getElementById('icon').href = drawn.toDataURL('image/png');
      }
      page.state = 'running';
      layout();
    },
    draw: function (heap) {
      var at = module._tipsograph_web_frame();
      var pixels = new Uint8ClampedArray(heap.slice(at, at + kPanelWidth * kPanelHeight * 4).buffer);
      context.putImageData(new ImageData(pixels, kPanelWidth, kPanelHeight), 0, 0);
      if (canvas.hidden) {
        canvas.hidden = false;
        report.className = 'shown';
      }
      page.framesDrawn += 1;
      page.lastDrawn = performance.now();
      if (page.framesDrawn === 1) page.firstDrawn = page.lastDrawn;
    },
    line: function () {
      page.reportLine = module.UTF8ToString(module._tipsograph_web_line());
      line.textContent = page.reportLine;
    },
    box: function (title, text) {
      page.boxes += 1;
      box.querySelector('h1').textContent = title;
      box.querySelector('p').textContent = text;
      box.showModal();
    },
  };
  // Each box shown is answered once, by its OK or by the page's end.
  var boxesAnswered = 0;
  function answerBox() {
    if (boxesAnswered >= page.boxes) return;
    boxesAnswered = page.boxes;
    if (box.open) box.close();
    if (module && page.state !== 'ended') module._tipsograph_web_box_closed();
  }
  box.addEventListener('close', answerBox);
  box.addEventListener('cancel', function (event) { event.preventDefault(); });

  function storageReport(what, detail, where) {
    page.storage.push(where === undefined ? [what, detail] : [what, detail, where]);
    if (what === 'aside') {
      say('The stored settings could not be read. They were set aside (as "' + detail +
          '" in this site\'s ' + where + ') and Tipsograph started with its defaults.', false);
    } else if (what === 'unkept') {
      say('The stored settings could not be read, and this browser has no room to set them ' +
          'aside: they are left as they are, and Tipsograph runs with its defaults without ' +
          'saving its log.', false);
    } else if (what === 'failed') {
      say('Tipsograph could not store its settings in this browser: ' + detail, false);
    }
  }

  function ended(text) {
    page.state = 'ended';
    canvas.hidden = true;
    report.className = '';
    if (box.open) box.close();
    say(text, true, function () { location.reload(); }, 'Start again');
  }

  // Runs the program; the promise settles when it has ended.
  function start() {
    page.state = 'starting';
    say('', false);
    return new Promise(function (resolve) {
      module = window.Module = {
        print: function (line) { console.log(line); },
        printErr: function (line) { console.warn(line); },
        onStorage: storageReport,
        onExit: function () {
          if (page.handedOver) {
            page.state = 'elsewhere';
            canvas.hidden = true;
            report.className = '';
            say('Tipsograph is open in another tab. It comes back here when this tab is shown.', true);
          } else {
            ended('Tipsograph has ended.');
          }
          resolve();
        },
        onAbort: function (what) {
          ended('Tipsograph stopped on an error: ' + what);
          resolve();
        },
      };
      var script = document.createElement('script');
      script.src = kProgram;
      script.onerror = function () { ended('Tipsograph could not be loaded.'); resolve(); };
      document.body.appendChild(script);
    });
  }

  // A page that goes (closed, reloaded, left) ends the program the normal
  // way, so that a change made in the registry's quiet time before it is
  // saved too. This thread waits for the end, running the program's queued
  // calls itself.
  function endNow() {
    if (page.state !== 'running') return;
    answerBox();
    module._tipsograph_web_input(kind.close, 0, 0, 0, 0);
    var deadline = performance.now() + kEndPatience;
    while (!module._tipsograph_web_ended() && performance.now() < deadline) {
      module._tipsograph_web_pump();
    }
  }
  window.addEventListener('pagehide', endNow);

  // One copy runs, in one tab: a tab in sight that waits for it asks for it,
  // and a hidden tab that runs it hands it over, ending it the normal way
  // (its log saved whole) so that the lock passes on. Once shown again, the
  // tab that handed it over is loaded anew and asks for it back in turn.
  var channel = window.BroadcastChannel ? new BroadcastChannel(kChannelName) : null;
  function askForIt() {
    if (channel && page.state === 'elsewhere' && document.visibilityState !== 'hidden') {
      channel.postMessage('wanted');
    }
  }
  function handOver() {
    if (page.state !== 'running' || document.visibilityState !== 'hidden') return;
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
      say('This page must be served with cross-origin isolation from a secure origin ' +
          '(https, or this machine\'s own address); see the README.', true);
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
      say('Tipsograph is already open in another tab. It starts here when that tab is closed or hidden.', true);
      askForIt();
      navigator.locks.request(kLockName, function () {
        if (document.visibilityState !== 'hidden') return start();
        run();  // given up, and asked for again once shown
        return undefined;
      });
      return undefined;
    });
  }

  // Settles once a worker being installed is installed, or has failed.
  function installed(worker) {
    return new Promise(function (resolve) {
      function check() {
        if (worker.state !== 'installing') resolve();
      }
      worker.addEventListener('statechange', check);
      check();
    });
  }

  // Settles with the registration's new build installed and waiting, if the
  // host has one: the host's worker is read for the build it names (at most
  // kUpdatePatience), and a new build found is given kInstallPatience to
  // arrive. The browser's own check of a worker can take seconds on its
  // first go, so the page asks for it only when the host has another build.
  function newerBuild(registration) {
    function within(patience, promise) {
      return Promise.race([promise, new Promise(function (resolve) {
        setTimeout(resolve, patience);
      })]);
    }
    var hosted = fetch('sw.js', { cache: 'no-store' }).then(function (response) {
      return response.ok ? response.text() : '';
    }).then(function (text) {
      var named = /var kBuild = '([^']*)'/.exec(text);
      return named && named[1] !== kBuild;
    }).catch(function () {
      return false;  // no network: the build at hand it is
    });
    return within(kUpdatePatience, hosted).then(function (another) {
      if (!another) return undefined;
      page.state = 'updating';
      say('Updating Tipsograph…', true);
      return within(kInstallPatience, registration.update().then(function () {
        return registration.installing ? installed(registration.installing) : undefined;
      }).catch(function () {
        // The new build could not be had whole: the next visit tries again.
      }));
    }).then(function () { return registration.waiting; });
  }

  // The site's service worker keeps the site for offline use and isolates
  // the page where the host does not. A page that the worker does not yet
  // serve and that is not isolated is loaded once more through the worker;
  // a page of one build hands over to a newer one before its program starts,
  // and a page whose worker is replaced by another build's (from another
  // tab) is loaded again, so that no page runs on the files of two builds.
  function serve() {
    var workers = navigator.serviceWorker;
    var served = !!workers.controller;
    var reloading = false;
    function reload() {
      if (reloading) return;
      reloading = true;
      location.reload();
    }
    workers.addEventListener('controllerchange', function () {
      if (served || !window.crossOriginIsolated) reload();
    });
    // The isolating reload puts the page in another browsing context group,
    // and the browser may keep the page it leaves in its back/forward cache:
    // the tab's next reload can bring that page back, not isolated, its own
    // reload long gone. A page that comes back after it left for a reload
    // is loaded anew.
    window.addEventListener('pageshow', function (event) {
      if (event.persisted && reloading) location.reload();
    });
    var isolating = !!sessionStorage.getItem(kIsolating);
    if (window.crossOriginIsolated) sessionStorage.removeItem(kIsolating);
    return workers.register('sw.js').then(function (registration) {
      if (!window.crossOriginIsolated) {
        if (isolating) return run();
        return workers.ready.then(function () {
          sessionStorage.setItem(kIsolating, '1');
          reload();
        });
      }
      if (!served) return run();
      return newerBuild(registration).then(function (waiting) {
        if (!waiting) return run();
        page.state = 'updating';
        waiting.postMessage('take-over');
        return undefined;  // the change of worker reloads the page
      });
    });
  }

  if (!('serviceWorker' in navigator)) {
    run();
  } else {
    serve().catch(function (error) {
      console.warn('Tipsograph: the site\'s service worker: ' + error);
      if (page.state === 'waiting' || page.state === 'updating') run();
    });
  }
})();
