// What every part of the page shares: the page's record of itself (read by
// people and by the tests), its elements, the program's module once it
// runs, and the one way input reaches the program.
var kPanelWidth = 240;
var kPanelHeight = 320;
// The host's input kinds (platform::HostEvent::Kind) that the page sends.
var kind = { down: 0, up: 1, move: 2, close: 5 };
// This build of the site, stamped in when the site is put together. The
// program's files are asked for by it, so that the site's worker answers
// with this build's.
var kBuild = '@BUILD@';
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
var reach = document.getElementById('reach');
var state = document.getElementById('state');

var page = window.tipsograph = {
  build: kBuild,
  state: 'waiting',  // waiting, elsewhere, starting, running, ended
  scale: 1,
  framesDrawn: 0,
  firstDrawn: 0,     // performance.now() of the first
  sent: 0,           // input events handed to the program
  asked: 0,          // requests of the page's own controls handed to the program
  eveningAsked: 0,   // times a drink asked whether a new evening begins
  lastSent: 0,       // performance.now() of the last
  lastDrawn: 0,      // performance.now() of the last frame put on the canvas
  storage: [],       // what the registry's storage did: [what, detail(, where)]
  boxes: 0,
  handedOver: false, // the program ended here to run in a tab in sight
  reportLine: '',    // the report's line under the screen, as the program last gave it
  program: null,     // what the program says of itself: controls, limits, names
  log: null,         // the log on the screen, by the names the program gives its numbers
  persistAsked: false,
  fingerTaps: 0,     // taps made by a finger's lift
  undoOffered: 0,    // taps that removed drinks and could be undone
  holding: 0,        // inputs held until the store holds the log on the screen
  loupe: null,       // the magnified view while a finger is down: its point and control
  newVersion: false, // a newer build has taken over, for the next start
};
var module = null;

function send(what, x, y, key, repeat) {
  if (page.state !== 'running') return;
  page.sent += 1;
  page.lastSent = performance.now();
  module._tipsograph_web_input(what, x | 0, y | 0, key | 0, repeat ? 1 : 0);
}

// A request of the page's own controls (quick.js): kind is one of the
// program's requests, by the number its description gives.
function request(kind, value, grams) {
  if (page.state !== 'running') return;
  page.asked += 1;
  page.lastSent = performance.now();
  module._tipsograph_web_request(kind, value | 0, grams | 0);
}
