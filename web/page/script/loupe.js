// The magnified view while a finger is down: kLoupeWide x kLoupeHigh panel
// pixels around the finger's, kLoupeZoom CSS pixels each, kLoupeLift CSS
// pixels above it, the point and the control a lift there taps marked.
var kLoupeWide = 41;
var kLoupeHigh = 25;
var kLoupeZoom = 4;
var kLoupeLift = 48;
var loupe = document.getElementById('loupe');
var lens = loupe.getContext('2d', { alpha: false });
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
  var target = fingerTarget(event);
  var control = target ? target.control : null;
  lens.lineWidth = Math.max(1, Math.round(ratio));
  if (control) {
    var r = control.rect;
    lens.strokeStyle = '#ffcc33';
    lens.strokeRect((r[0] - x0) * zoom, (r[1] - y0) * zoom, (r[2] - r[0]) * zoom,
                    (r[3] - r[1]) * zoom);
  }
  // The point: a ring around its pixel, the pixel itself left to see.
  lens.strokeStyle = off ? '#ff5555' : '#33ddff';
  var c = (kLoupeWide - 1) / 2 * zoom;
  var d = (kLoupeHigh - 1) / 2 * zoom;
  lens.strokeRect(c - zoom, d - zoom, 3 * zoom, 3 * zoom);
  loupe.classList.toggle('off', off);
  loupe.hidden = false;
  page.loupe = { x: p[0], y: p[1], zoom: zoom, off: off, control: control ? control.name : null };
}
function hideLoupe() {
  loupe.hidden = true;
  page.loupe = null;
}
