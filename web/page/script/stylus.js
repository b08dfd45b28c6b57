// The pointer as the device's stylus. A mouse or a pen is the stylus as it
// is: down, moves and up at once. A finger hides what it touches, so a
// finger taps where it lifts: while it is down, the magnified view
// (loupe.js) shows the screen around its point and the control a lift
// there taps, so that it can slide onto a small control first. It may go
// down in the band above the screen and slide on. Lifted on no control,
// it taps the nearest within kFingerReach CSS pixels, unless that one is
// destructive (undo covers a slip onto those, not a guess); lifted off
// the screen, or taken over by the browser (a pinch), it taps nothing.
var kFingerReach = 12;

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

// What a finger lifted at this page point taps: the control and the panel
// pixel of it that the tap goes to, or null.
function fingerTarget(event) {
  if (!onScreen(event)) return null;
  var p = panelPoint(event);
  var under = controlAt(p[0], p[1]);
  if (under) return { control: under, x: p[0], y: p[1] };
  var rect = canvas.getBoundingClientRect();
  var sx = rect.width / kPanelWidth;
  var sy = rect.height / kPanelHeight;
  var x = event.clientX - rect.left;
  var y = event.clientY - rect.top;
  var nearest = null;
  var distance = kFingerReach;
  shownControls().forEach(function (control) {
    if (control.destructive) return;
    var r = control.rect;
    var dx = Math.max(r[0] * sx - x, 0, x - r[2] * sx);
    var dy = Math.max(r[1] * sy - y, 0, y - r[3] * sy);
    var d = Math.sqrt(dx * dx + dy * dy);
    if (d <= distance) {
      distance = d;
      nearest = control;
    }
  });
  if (!nearest) return null;
  var r = nearest.rect;
  return { control: nearest, x: Math.min(Math.max(p[0], r[0]), r[2] - 1),
           y: Math.min(Math.max(p[1], r[1]), r[3] - 1) };
}

var stylus = null;  // the pointer that holds the stylus down
var finger = false;  // that pointer is a finger
function press(event) {
  // Only a finger starts in the band: a mouse or a pen taps where it is.
  if (event.currentTarget === reach && event.pointerType !== 'touch') return;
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
}
function move(event) {
  if (event.pointerId !== stylus) return;
  event.preventDefault();
  var p = panelPoint(event);
  if (finger) {
    showLoupe(event, p);
  } else {
    input(kind.move, p[0], p[1]);
  }
}
function lift(event) {
  if (event.pointerId !== stylus) return;
  event.preventDefault();
  stylus = null;
  if (!finger) {
    var p = panelPoint(event);
    input(kind.up, p[0], p[1]);
    return;
  }
  hideLoupe();
  var target = event.type === 'pointerup' ? fingerTarget(event) : null;
  if (target) {
    page.fingerTaps += 1;
    stylusDown(target.x, target.y);
    input(kind.up, target.x, target.y);
  }
}
// The canvas captures the pointer; the band follows one it could not.
[canvas, reach].forEach(function (surface) {
  surface.addEventListener('pointerdown', press);
  surface.addEventListener('pointermove', move);
  surface.addEventListener('pointerup', lift);
  surface.addEventListener('pointercancel', lift);
  surface.addEventListener('contextmenu', function (event) { event.preventDefault(); });
});
