// Undo of a tap that removes drinks (a row's cross or pencil, RESET with
// drinks in the list, and a new evening begun beside the screen): before
// such a tap goes to the program, the stored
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

// A request of the page's own controls waits behind held input as a tap
// does, so that it reaches the log in its turn; one that removes drinks
// (a new evening on a list that holds some) is held for its undo as a
// removing tap is.
function ask(kind, value, grams, removing) {
  var queued = [null, kind, value, grams];
  if (held) {
    held.push(queued);
    page.holding = held.length;
  } else if (removing && !blocked && page.log && page.log.drinks.length > 0) {
    holdForUndo(queued);
  } else {
    request(kind, value, grams);
  }
}

function removes(x, y) {
  var control = controlAt(x, y);
  if (!control || !page.log) return false;
  return control.row !== undefined || (control.name === 'reset' && page.log.drinks.length > 0);
}

function read(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}

// The texts of the settings that hold this log, as the program's
// description names them.
function storedValues(log) {
  var store = page.program.store;
  var values = {};
  values[store.count] = String(log.drinks.length);
  log.drinks.forEach(function (drink, i) {
    values[store.drink + i] = page.program.log.drink.map(function (name) {
      return drink[name];
    }).join(store.separator);
  });
  Object.keys(store.values).forEach(function (name) {
    values[store.values[name]] = String(log[name]);
  });
  return values;
}

// Whether a stored text holds the log on the screen: each of its settings
// as a plain line of the registry file.
function holdsLog(text) {
  if (text === null || !page.log || !page.program) return false;
  var values = storedValues(page.log);
  return Object.keys(values).every(function (name) {
    var m = new RegExp('^"' + name + '"="([^"]*)"\r?$', 'm').exec(text);
    return m !== null && m[1] === values[name];
  });
}

// Where the browser keeps no data for the site, nothing is stored to
// wait for, and there is nothing to put back.
function stylusDown(x, y) {
  if (held || blocked || !removes(x, y)) return input(kind.down, x, y);
  holdForUndo([kind.down, x, y]);
  return undefined;
}

// Holds the input that removes drinks, and what follows it, until the store
// holds the log on the screen; then offers to undo it.
function holdForUndo(first) {
  held = [first];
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
    inputs.forEach(function (i) {
      if (i[0] === null) {
        request(i[1], i[2], i[3]);
      } else {
        send(i[0], i[1], i[2]);
      }
    });
  })();
}

function offerUndo(kept) {
  before = kept;
  undo.style.minHeight = document.getElementById('caution').offsetHeight + 'px';
  undo.hidden = false;
  page.undoOffered += 1;
  clearTimeout(undoTimer);
  undoTimer = setTimeout(function () { undo.hidden = true; before = null; }, kUndoSeconds * 1000);
}

undo.querySelector('button').addEventListener('click', function () {
  if (!before || page.state !== 'running') return;
  var kept = before;
  before = null;
  undo.hidden = true;
  endNow();
  try {
    localStorage.setItem(kStoreKey, kept.store);
    if (kept.panel === null) {
      localStorage.removeItem(kPanelKey);
    } else {
      localStorage.setItem(kPanelKey, kept.panel);
    }
  } catch (e) {
    // Nothing is kept in this browser: there was nothing to put back.
  }
  location.reload();
});
