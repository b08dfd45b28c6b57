// The page around the program: one running copy per browser, handed from a
// hidden tab to a shown one, the canvas scaled to the viewport with the
// report's line under it, pointer as the device's stylus, a named button
// over each control for keyboards and screen readers with the screen's
// state in words beside them, the page's notes, and the program's end. The
// program uses no key: the page takes none, so the browser's own work. A hidden page leaves the program running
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
  var kind = { down: 0, up: 1, move: 2, close: 5 };
  // The longest a closing page waits for the program to save and end.
  var kEndPatience = 3000;
  // This build of the site, stamped in when the site is put together. The
  // program's files are asked for by it, so that the site's worker answers
  // with this build's.
  var kBuild = '@BUILD@';
  var kIsolating = 'tipsograph/isolating';
  // The program's script: the page's own tag may name another one.
  var kProgram = (document.currentScript && document.currentScript.dataset.program) ||
      'tipsograph.js';
  var kProgramBase = kProgram.replace(/\.js$/, '');

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var note = document.getElementById('note');
  var box = document.getElementById('box');
  var report = document.getElementById('report');
  var line = document.getElementById('line');
  var notice = document.getElementById('notice');
  var controls = document.getElementById('controls');
  var state = document.getElementById('state');

  // What the page shows of itself, read by people and by the tests.
  var page = window.tipsograph = {
    build: kBuild,
    state: 'waiting',  // waiting, elsewhere, starting, running, ended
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
    log: null,         // the log on the screen: sex, weight, panel, drinks
    persistAsked: false,
    fingerTaps: 0,     // taps made by a finger's lift
    undoOffered: 0,    // taps that removed drinks and could be undone
    holding: 0,        // inputs held until the store holds the log on the screen
    loupe: null,       // the magnified view while a finger is down: its point and control
    newVersion: false, // a newer build has taken over, for the next start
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

  // A note while the program runs, under the line; its Close takes it away.
  // A note said once is not said again in this page.
  var noted = {};
  function notify(text) {
    if (noted[text]) return;
    noted[text] = true;
    notice.querySelector('p').textContent = text;
    notice.hidden = false;
  }
  notice.querySelector('button').addEventListener('click', function () {
    notice.hidden = true;
  });

  // The page's own short-lived keeping (of its isolating reload): a browser
  // that keeps no site data for it throws, and the page goes on without.
  function session(what, key, value) {
    try {
      if (what === 'get') return sessionStorage.getItem(key);
      if (what === 'set') sessionStorage.setItem(key, value);
      if (what === 'remove') sessionStorage.removeItem(key);
    } catch (e) {
      // No site data here.
    }
    return null;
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
    // The buttons' layer lies where the screen does (its style centres it).
    controls.style.left = (window.innerWidth + clear[3] - clear[1] - screenWidth) / 2 + 'px';
    controls.style.top = top + 'px';
    controls.style.width = screenWidth + 'px';
    controls.style.height = screenHeight + 'px';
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

  // Whether a page point is on the screen.
  function onScreen(event) {
    var rect = canvas.getBoundingClientRect();
    return event.clientX >= rect.left && event.clientX < rect.right &&
        event.clientY >= rect.top && event.clientY < rect.bottom;
  }

  // A mouse or a pen is the stylus as it is: down, moves and up at once. A
  // finger hides what it touches, so a finger taps where it lifts: while it
  // is down, a magnified view above it shows the screen around its point,
  // the point and the control under it marked, so that it can slide onto a
  // small control first. Lifted off the screen, or taken over by the
  // browser (a pinch), it taps nothing.
  var stylus = null;  // the pointer that holds the stylus down
  var finger = false;  // that pointer is a finger
  canvas.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (stylus !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    stylus = event.pointerId;
    finger = event.pointerType === 'touch';
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (e) {
      // A pointer the browser no longer tracks: it is followed uncaptured.
    }
    var p = panelPoint(event);
    if (finger) {
      showLoupe(event, p);
    } else {
      stylusDown(p[0], p[1]);
    }
  });
  canvas.addEventListener('pointermove', function (event) {
    if (event.pointerId !== stylus) return;
    event.preventDefault();
    var p = panelPoint(event);
    if (finger) {
      showLoupe(event, p);
    } else {
      input(kind.move, p[0], p[1]);
    }
  });
  function lift(event) {
    if (event.pointerId !== stylus) return;
    event.preventDefault();
    stylus = null;
    var p = panelPoint(event);
    if (!finger) {
      input(kind.up, p[0], p[1]);
      return;
    }
    hideLoupe();
    if (event.type === 'pointerup' && onScreen(event)) {
      page.fingerTaps += 1;
      stylusDown(p[0], p[1]);
      input(kind.up, p[0], p[1]);
    }
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);

  // Undo of a tap that removes drinks (a row's cross or pencil, RESET with
  // drinks in the list): before such a tap goes to the program, the stored
  // text and the panel's are taken, once the store holds the log on the
  // screen (the registry commits a moment after the last change; the tap
  // and what follows it wait for that, at most kUndoWait ms, and go without
  // an undo past it). For kUndoSeconds after, the page offers to put them
  // back: the program is ended, the texts are stored again, and the page
  // starts it anew.
  var kStoreKey = 'tipsograph/registry.reg';
  var kPanelKey = 'tipsograph/panel';
  var kUndoWait = 1500;
  var kSettle = 300;  // ms after the last input, past the registry's quiet time
  var kUndoSeconds = 8;
  var undo = document.getElementById('undo');
  var held = null;  // inputs waiting for the store, or null
  var before = null;  // {store, panel} of before the last removing tap
  var undoTimer = 0;
  function input(what, x, y) {
    if (held) {
      held.push([what, x, y]);
      page.holding = held.length;
    } else {
      send(what, x, y);
    }
  }
  function removes(x, y) {
    var control = controlAt(x, y);
    if (!control || !page.log) return false;
    var name = control[0];
    return /^(delete|edit) /.test(name) || (name === 'reset' && page.log.drinks.length > 0);
  }
  function read(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  // Whether a stored text holds the log on the screen: its count, drinks,
  // weight and sex, read as the program reads plain ones.
  function holdsLog(text) {
    var log = page.log;
    if (text === null || !log) return false;
    function value(name) {
      var m = new RegExp('^"' + name + '"="([^"]*)"\r?$', 'm').exec(text);
      return m ? m[1] : null;
    }
    if (value('nbmoment') !== String(log.drinks.length)) return false;
    if (value('weight') !== String(log.weight) || value('sex') !== String(log.sex)) return false;
    return log.drinks.every(function (d, i) { return value('data_' + i) === d.join('/'); });
  }
  function stylusDown(x, y) {
    if (held || !removes(x, y)) return input(kind.down, x, y);
    held = [[kind.down, x, y]];
    page.holding = 1;
    var deadline = performance.now() + kUndoWait;
    (function attempt() {
      var now = performance.now();
      var store = read(kStoreKey);
      var settled = now - page.lastSent >= kSettle && holdsLog(store);
      if (!settled && now < deadline && page.state === 'running') {
        setTimeout(attempt, 50);
        return;
      }
      var inputs = held;
      held = null;
      page.holding = 0;
      if (settled) offerUndo({ store: store, panel: read(kPanelKey) });
      inputs.forEach(function (i) { send(i[0], i[1], i[2]); });
    })();
  }
  function offerUndo(state) {
    before = state;
    undo.style.minHeight = document.getElementById('caution').offsetHeight + 'px';
    undo.hidden = false;
    page.undoOffered += 1;
    clearTimeout(undoTimer);
    undoTimer = setTimeout(function () { undo.hidden = true; before = null; }, kUndoSeconds * 1000);
  }
  undo.querySelector('button').addEventListener('click', function () {
    if (!before || page.state !== 'running') return;
    var state = before;
    before = null;
    undo.hidden = true;
    endNow();
    try {
      localStorage.setItem(kStoreKey, state.store);
      if (state.panel === null) {
        localStorage.removeItem(kPanelKey);
      } else {
        localStorage.setItem(kPanelKey, state.panel);
      }
    } catch (e) {
      // Nothing is kept in this browser: there was nothing to put back.
    }
    location.reload();
  });

  // The magnified view: kLoupeWide x kLoupeHigh panel pixels around the
  // finger's, kLoupeZoom CSS pixels each, kLoupeLift CSS pixels above it.
  var kLoupeWide = 41;
  var kLoupeHigh = 25;
  var kLoupeZoom = 4;
  var kLoupeLift = 48;
  var loupe = document.getElementById('loupe');
  var lens = loupe.getContext('2d', { alpha: false });
  function controlAt(x, y) {
    for (var i = 0; i < rects.length; ++i) {
      var r = rects[i];
      if (buttons[r[0]] && buttons[r[0]].hidden) continue;
      if (x >= r[1] && x < r[3] && y >= r[2] && y < r[4]) return r;
    }
    return null;
  }
  function showLoupe(event, p) {
    var ratio = window.devicePixelRatio || 1;
    var zoom = Math.max(1, Math.round(kLoupeZoom * ratio));
    loupe.width = kLoupeWide * zoom;
    loupe.height = kLoupeHigh * zoom;
    var cssWidth = loupe.width / ratio;
    var cssHeight = loupe.height / ratio;
    loupe.style.width = cssWidth + 'px';
    loupe.style.height = cssHeight + 'px';
    var left = Math.min(Math.max(0, event.clientX - cssWidth / 2), window.innerWidth - cssWidth);
    var top = event.clientY - kLoupeLift - cssHeight;
    if (top < 0) top = Math.min(event.clientY + kLoupeLift, window.innerHeight - cssHeight);
    loupe.style.left = left + 'px';
    loupe.style.top = top + 'px';
    var off = !onScreen(event);
    var x0 = p[0] - (kLoupeWide - 1) / 2;
    var y0 = p[1] - (kLoupeHigh - 1) / 2;
    lens.imageSmoothingEnabled = false;
    lens.fillStyle = '#000';
    lens.fillRect(0, 0, loupe.width, loupe.height);
    lens.drawImage(canvas, x0, y0, kLoupeWide, kLoupeHigh, 0, 0, loupe.width, loupe.height);
    var control = off ? null : controlAt(p[0], p[1]);
    lens.lineWidth = Math.max(1, Math.round(ratio));
    if (control) {
      lens.strokeStyle = '#ffcc33';
      lens.strokeRect((control[1] - x0) * zoom, (control[2] - y0) * zoom,
                      (control[3] - control[1]) * zoom, (control[4] - control[2]) * zoom);
    }
    // The point: a ring around its pixel, the pixel itself left to see.
    lens.strokeStyle = off ? '#ff5555' : '#33ddff';
    var c = (kLoupeWide - 1) / 2 * zoom;
    var d = (kLoupeHigh - 1) / 2 * zoom;
    lens.strokeRect(c - zoom, d - zoom, 3 * zoom, 3 * zoom);
    loupe.classList.toggle('off', off);
    loupe.hidden = false;
    page.loupe = { x: p[0], y: p[1], zoom: zoom, off: off, control: control ? control[0] : null };
  }
  function hideLoupe() {
    loupe.hidden = true;
    page.loupe = null;
  }
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // The buttons over the controls, from the program's layout: each taps the
  // middle of its rectangle. Named from the log on the screen; the rows'
  // buttons are there for the rows that hold a drink.
  var kControlNames = ['man', 'woman', 'weight up', 'weight down', 'reset', 'close', 'time up',
                       'time down', 'grams up', 'grams down', 'meal', 'add'];
  var kRows = 16;
  var buttons = {};
  var rects = [];  // [control, left, top, right, bottom], right and bottom outside
  function clock(minutes) {
    var m = ((minutes % 60) + 60) % 60;
    return Math.floor(minutes / 60) + ':' + (m < 10 ? '0' : '') + m;
  }
  function drinkWords(time, grams, meal) {
    return clock(time) + ', ' + grams + ' g' + (meal === 1 ? ', with a meal' : '');
  }
  function makeButtons(heap) {
    if (!module._tipsograph_web_layout) return;
    var at = module._tipsograph_web_layout();
    var count = new Int32Array(heap.buffer, at, 1)[0];
    var values = new Int32Array(heap.buffer, at + 4, count).slice();
    var names = kControlNames.slice();
    for (var k = 0; k < kRows; ++k) names.push('delete ' + k);
    for (k = 0; k < kRows; ++k) names.push('edit ' + k);
    controls.textContent = '';
    names.forEach(function (name, i) {
      var r = values.subarray(4 * i, 4 * i + 4);
      rects.push([name, r[0], r[1], r[2], r[3]]);
      var button = document.createElement('button');
      button.type = 'button';
      button.dataset.control = name;
      button.style.left = (r[0] * 100 / kPanelWidth) + '%';
      button.style.top = (r[1] * 100 / kPanelHeight) + '%';
      button.style.width = ((r[2] - r[0]) * 100 / kPanelWidth) + '%';
      button.style.height = ((r[3] - r[1]) * 100 / kPanelHeight) + '%';
      var x = Math.floor((r[0] + r[2]) / 2);
      var y = Math.floor((r[1] + r[3]) / 2);
      button.addEventListener('click', function () {
        stylusDown(x, y);
        input(kind.up, x, y);
      });
      buttons[name] = button;
      controls.appendChild(button);
    });
    controls.hidden = false;
    describe();
  }
  function describe() {
    var log = page.log;
    if (!log || !buttons.add) return;
    var person = (log.sex === 1 ? 'A man' : 'A woman') + ' of ' + log.weight + ' kg';
    var panel = drinkWords(log.panel[0], log.panel[1], log.panel[2]);
    var listed = log.drinks.map(function (d) { return drinkWords(d[0], d[1], d[2]); });
    state.textContent = person + '. ' +
        (listed.length === 0 ? 'No drinks in the list. '
                             : listed.length + (listed.length === 1 ? ' drink: ' : ' drinks: ') +
                               listed.join('; ') + '. ') +
        'Next drink: ' + panel + '.';
    function name(control, text, pressed) {
      buttons[control].setAttribute('aria-label', text);
      if (pressed !== undefined) buttons[control].setAttribute('aria-pressed', String(pressed));
    }
    name('man', 'Man', log.sex === 1);
    name('woman', 'Woman', log.sex !== 1);
    name('weight up', 'Weight up, now ' + log.weight + ' kg');
    name('weight down', 'Weight down, now ' + log.weight + ' kg');
    name('reset', 'Reset: clear the list, a man of 70 kg');
    name('close', 'Close Tipsograph');
    name('time up', 'Next drink later, now ' + clock(log.panel[0]));
    name('time down', 'Next drink earlier, now ' + clock(log.panel[0]));
    name('grams up', 'Next drink one gram more, now ' + log.panel[1] + ' g');
    name('grams down', 'Next drink one gram less, now ' + log.panel[1] + ' g');
    name('meal', 'Next drink with a meal', log.panel[2] === 1);
    name('add', 'Add the drink of ' + panel);
    for (var k = 0; k < kRows; ++k) {
      var d = log.drinks[k];
      buttons['delete ' + k].hidden = !d;
      buttons['edit ' + k].hidden = !d;
      if (!d) continue;
      var words = clock(d[0]) + ', ' + d[1] + ' g';
      name('delete ' + k, 'Delete the drink of ' + words);
      name('edit ' + k, 'Change the drink of ' + words + ' in the panel');
    }
  }

  // Asked once a drink is added: a site that is not installed may
  // otherwise have its log cleared by the browser when it needs room.
  var startCount = -1;
  function askToPersist(count) {
    if (startCount < 0) startCount = count;
    if (page.persistAsked || count <= startCount) return;
    page.persistAsked = true;
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().catch(function () {});
    }
  }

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
      if (page.newVersion) notify(kNewVersion);
      makeButtons(heap);
      layout();
    },
    draw: function (heap) {
      var at = module._tipsograph_web_frame();
      var pixels = new Uint8ClampedArray(heap.slice(at, at + kPanelWidth * kPanelHeight * 4).buffer);
      context.putImageData(new ImageData(pixels, kPanelWidth, kPanelHeight), 0, 0);
      if (canvas.hidden) {
        canvas.hidden = false;
        report.className = 'shown';
        if (page.state === 'running') say('', false);
      }
      page.framesDrawn += 1;
      page.lastDrawn = performance.now();
      if (page.framesDrawn === 1) {
        page.firstDrawn = page.lastDrawn;
        drawnFirst();
      }
    },
    line: function () {
      page.reportLine = module.UTF8ToString(module._tipsograph_web_line());
      line.textContent = page.reportLine;
    },
    log: function (heap) {
      var at = module._tipsograph_web_log();
      var count = new Int32Array(heap.buffer, at, 1)[0];
      var v = new Int32Array(heap.buffer, at + 4, count).slice();
      if (count < 6) return;
      var drinks = [];
      for (var i = 0; i < v[5]; ++i) drinks.push([v[6 + 3 * i], v[7 + 3 * i], v[8 + 3 * i]]);
      page.log = { sex: v[0], weight: v[1], panel: [v[2], v[3], v[4]], drinks: drinks };
      describe();
      askToPersist(drinks.length);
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

  // What the registry's storage did (storage.js), in a few plain words.
  var blocked = false;
  function storageReport(what, detail, where) {
    page.storage.push(where === undefined ? [what, detail] : [what, detail, where]);
    if (what === 'blocked') {
      blocked = true;
      notify('This browser keeps no data for this site: Tipsograph runs, but its log is lost ' +
             'when the page closes.');
    } else if (what === 'aside') {
      notify('Your saved log could not be read, so Tipsograph started afresh. The old copy is ' +
             'kept in this browser.');
    } else if (what === 'unkept') {
      notify('Your saved log could not be read. It is left as it is, and Tipsograph runs ' +
             'afresh without saving.');
    } else if (what === 'failed' && !blocked) {
      notify('Tipsograph could not save its log in this browser: the browser has no room ' +
             'for it.');
    }
  }

  var kUnloadable = 'Tipsograph could not be loaded: its files on this site are missing or ' +
      'damaged. Reload the page to try again; if that does not help, the site needs to be ' +
      'put up again.';
  function ended(text) {
    page.state = 'ended';
    canvas.hidden = true;
    controls.hidden = true;
    report.className = '';
    if (box.open) box.close();
    say(text, true, function () { location.reload(); }, 'Start again');
  }

  // A file of the program, of this build: a promise of its response.
  function programFile(suffix) {
    return fetch(kProgramBase + suffix + '?build=' + kBuild).then(function (response) {
      if (!response.ok) throw new Error(kProgramBase + suffix + ': ' + response.status);
      return response;
    });
  }

  // The program's module, compiled as it arrives; a module that cannot be
  // compiled as it streams (a host that names its kind wrongly) is
  // compiled once it is whole.
  function compiled(file, imports) {
    return file.then(function (response) {
      var copy = response.clone();
      return WebAssembly.instantiateStreaming(response, imports).catch(function () {
        return copy.arrayBuffer().then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
      });
    });
  }

  // Runs the program; the promise settles when it has ended. Its three
  // files are asked for at once, each once: its threads' workers are made
  // from the copies the page holds, so that six threads cost no request.
  function start() {
    page.state = 'starting';
    say('Tipsograph — starting…', true);
    var script = programFile('.js').then(function (response) { return response.blob(); });
    var threads = programFile('.worker.js').then(function (response) { return response.blob(); });
    var wasm = programFile('.wasm');
    // The requests that fail are answered where the program is started.
    [script, threads, wasm].forEach(function (file) { file.catch(function () {}); });
    return new Promise(function (resolve) {
      var threadsUrl = '';
      module = window.Module = {
        locateFile: function (path) {
          if (path === kProgramBase + '.worker.js') return threadsUrl;
          return new URL(path + '?build=' + kBuild, document.baseURI).href;
        },
        instantiateWasm: function (imports, receive) {
          compiled(wasm, imports).then(function (made) {
            receive(made.instance, made.module);
          }, function (error) {
            module.onAbort(String(error));
          });
          return {};
        },
        print: function (line) { console.log(line); },
        printErr: function (line) { console.warn(line); },
        onStorage: storageReport,
        onExit: function () {
          if (page.handedOver) {
            page.state = 'elsewhere';
            canvas.hidden = true;
            controls.hidden = true;
            report.className = '';
            say('Tipsograph is open in another tab. It comes back here when this tab is shown.', true);
          } else {
            ended('Tipsograph has ended.');
          }
          resolve();
        },
        onAbort: function (what) {
          console.warn('Tipsograph: ' + what);
          ended(page.framesDrawn === 0 ? kUnloadable
                                       : 'Tipsograph stopped on an error. Your log is kept as ' +
                                         'it was a moment before; start it again.');
          resolve();
        },
      };
      Promise.all([script, threads]).then(function (files) {
        threadsUrl = URL.createObjectURL(files[1]);
        module.mainScriptUrlOrBlob = files[0];
        var tag = document.createElement('script');
        tag.src = URL.createObjectURL(files[0]);
        tag.onerror = function () { ended(kUnloadable); resolve(); };
        document.body.appendChild(tag);
      }, function (error) {
        console.warn('Tipsograph: ' + error);
        ended(kUnloadable);
        resolve();
      });
    });
  }

  // A page that goes (closed, reloaded, left) ends the program the normal
  // way, so that a change made in the registry's quiet time before it is
  // saved too. This thread waits for the end, running the program's queued
  // calls itself. It ends at beforeunload, before the next page comes: a
  // page that the worker isolates on a plain host is torn down on a reload
  // without a pagehide that can still store anything. The page asks no
  // question there, so a page that gets beforeunload goes.
  function endNow() {
    if (page.state !== 'running') return;
    answerBox();
    module._tipsograph_web_input(kind.close, 0, 0, 0, 0);
    var deadline = performance.now() + kEndPatience;
    while (!module._tipsograph_web_ended() && performance.now() < deadline) {
      module._tipsograph_web_pump();
    }
  }
  window.addEventListener('beforeunload', endNow);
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
      if (!window.isSecureContext) {
        say('Tipsograph runs only from a secure address: open this site with https.', true);
      } else {
        say('This browser cannot run Tipsograph from this site: it needs a current browser ' +
            'with service workers, or a site that sends the isolation headers. Open it in ' +
            'another browser.', true);
      }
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
      if (page.newVersion) return reloadOnce();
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

  // The site's service worker keeps the site for offline use and isolates
  // the page where the host does not. It answers from the build it keeps,
  // so a start never waits on the network: a newer build on the host is
  // looked for once the program has drawn, fetched behind it, and run from
  // the next start on (the page says so). A page that the worker does not
  // yet serve and that is not isolated is loaded once more through the
  // worker.
  var kNewVersion = 'A new version is ready: it starts next time.';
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
      if (page.state === 'running') notify(kNewVersion);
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

  if (!('serviceWorker' in navigator)) {
    run();
  } else {
    serve().catch(function (error) {
      console.warn('Tipsograph: the site\'s service worker: ' + error);
      if (page.state === 'waiting') run();
    });
  }
})();
