// The screen laid out in the viewport, with the report's line beside it or
// under it, clear of the phone's notch, rounded corners and home bar.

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

// The browser's page zoom: its window is measured in the browser's own
// pixels, which zoom leaves as they are, the viewport in CSS pixels, which
// zoom makes fewer. A window's own borders are no zoom, and a window too
// short for the viewport so zoomed is narrowed by something else beside
// the page (a side panel, the developer's tools, an emulated screen): the
// page is then taken as unzoomed.
var kZoomSlack = 0.05;
function pageZoom() {
  if (!(window.outerWidth > 0 && window.innerWidth > 0)) return 1;
  var zoom = window.outerWidth / window.innerWidth;
  if (Math.abs(zoom - 1) < kZoomSlack || window.outerHeight < window.innerHeight * zoom - 1) {
    return 1;
  }
  return zoom;
}

// Laid out as at a zoom of 100 %, in CSS pixels, so that a zoom enlarges
// the screen and the line as it does any page's content: the viewport and
// the insets that zoom makes fewer CSS pixels are taken at their unzoomed
// size, and a page zoomed in scrolls; one zoomed out has them in its
// middle.
function layout() {
  var zoom = pageZoom();
  var ratio = (window.devicePixelRatio || 1) / zoom;
  var clear = insets().map(function (v) { return v * zoom; });
  var fullWidth = window.innerWidth * zoom;
  var fullHeight = window.innerHeight * zoom;
  var marginX = Math.max(0, (window.innerWidth - fullWidth) / 2);
  var marginY = Math.max(0, (window.innerHeight - fullHeight) / 2);
  var width = Math.max(0, fullWidth - clear[1] - clear[3]);
  var height = Math.max(0, fullHeight - clear[0] - clear[2]);
  document.documentElement.classList.toggle('zoomed', zoom > 1);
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
  var left = marginX + (fullWidth + clear[3] - clear[1] - screenWidth) / 2;
  var top = marginY + clear[0] +
      Math.max(0, (height - screenHeight - (beside ? 0 : reserved)) / 2);
  canvas.style.left = (left + screenWidth / 2) + 'px';
  canvas.style.top = (top + screenHeight / 2) + 'px';
  if (beside) {
    report.style.left = (left + screenWidth + kGap) + 'px';
    report.style.top = (top + screenHeight - reserved) + 'px';
  } else {
    report.style.left = (marginX + clear[3] + (width - reportWidth) / 2) + 'px';
    report.style.top = (top + screenHeight) + 'px';
  }
  // Device pixels per panel pixel.
  page.scale = scale * zoom;
  // The buttons' layer lies where the screen does.
  controls.style.left = left + 'px';
  controls.style.top = top + 'px';
  controls.style.width = screenWidth + 'px';
  controls.style.height = screenHeight + 'px';
  reach.style.left = controls.style.left;
  reach.style.width = controls.style.width;
  reach.style.height = top + 'px';
  if (module && module._tipsograph_web_set_scale) {
    module._tipsograph_web_set_scale(Math.max(1, Math.floor(page.scale)));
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
