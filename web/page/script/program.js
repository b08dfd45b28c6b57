// The program's life on the page: its files fetched by this build, its
// start, what the web host asks of this thread while it runs (its screen
// opened, a frame, the line, the log, an error box), and its end.

// The longest a closing page waits for the program to save and end.
var kEndPatience = 3000;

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
    if (page.newVersion) notify(words('new version'));
    makeButtons();
    makeQuick();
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
    if (count < 1 || !program()) return;
    page.log = readLog(new Int32Array(heap.buffer, at + 4, count).slice());
    describe();
    noteLog(page.log);
    describeQuick();
    askToPersist(page.log.drinks.length);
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

function ended(text, label) {
  page.state = 'ended';
  closeAsks();
  canvas.hidden = true;
  controls.hidden = true;
  report.className = '';
  if (box.open) box.close();
  say(text, true, function () { location.reload(); }, label || words('start again'));
}

// Why a file of the site did not come: the network (a request that got no
// answer, or a host too busy or down to give one), which another try may
// mend, or the site's own files, which it does not.
function loadFailure(error) {
  var status = error && error.status;
  if (error instanceof TypeError || status === 408 || status === 429 || status >= 500) {
    return 'network';
  }
  return 'unloadable';
}

// The page's end where the program could not be loaded, in the words of
// why (as loadFailure says it).
function notLoaded(why) {
  ended(words(why), why === 'network' ? words('try again') : undefined);
}

// A file of the program, of this build: a promise of its response.
function programFile(suffix) {
  return fetch(kProgramBase + suffix + '?build=' + kBuild).then(function (response) {
    if (!response.ok) {
      var error = new Error(kProgramBase + suffix + ': ' + response.status);
      error.status = response.status;
      throw error;
    }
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
  say(words('starting'), true);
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
          console.warn('Tipsograph: ' + error);
          if (page.state !== 'ended') notLoaded(loadFailure(error));
          resolve();
        });
        return {};
      },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onStorage: storageReport,
      keptLimit: keptLimit,
      onExit: function () {
        if (page.handedOver) {
          page.state = 'elsewhere';
          closeAsks();
          canvas.hidden = true;
          controls.hidden = true;
          report.className = '';
          say(words('handed over'), true);
        } else {
          ended(words('ended'));
        }
        resolve();
      },
      onAbort: function (what) {
        console.warn('Tipsograph: ' + what);
        ended(words(page.framesDrawn === 0 ? 'unloadable' : 'stopped'));
        resolve();
      },
    };
    Promise.all([script, threads]).then(function (files) {
      threadsUrl = URL.createObjectURL(files[1]);
      module.mainScriptUrlOrBlob = files[0];
      var tag = document.createElement('script');
      tag.src = URL.createObjectURL(files[0]);
      tag.onerror = function () { ended(words('unloadable')); resolve(); };
      document.body.appendChild(tag);
    }, function (error) {
      console.warn('Tipsograph: ' + error);
      if (page.state !== 'ended') notLoaded(loadFailure(error));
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
// A page the browser keeps in its back/forward cache ended its program
// when it was left, as any page that goes does; shown again from there, it
// is loaded anew, which starts the program with the log it saved.
var endedByLeaving = false;
function leave() {
  if (page.state === 'running') endedByLeaving = true;
  endNow();
}
window.addEventListener('beforeunload', leave);
window.addEventListener('pagehide', leave);
window.addEventListener('pageshow', function (event) {
  if (event.persisted && endedByLeaving) location.reload();
});
