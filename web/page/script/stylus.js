// The pointer as the device's stylus. A mouse or a pen is the stylus as it
// is: down, moves and up at once. A finger hides what it touches, so a
// finger taps where it lifts: while it is down, the magnified view
// (loupe.js) shows the screen around its point, so that it can slide onto
// a small control first. Lifted off the screen, or taken over by the
// browser (a pinch), it taps nothing.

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
canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
