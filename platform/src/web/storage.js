// The registry file's storage in the browser. The program's file system is
// in memory; its registry file is kept in the site's local storage: written
// into the file system before main, and stored again at every commit (the
// rename that puts a new file in place), synchronously, so that whatever the
// registry has committed survives the tab being closed or the browser being
// killed. A file that the registry sets aside as unreadable is kept under a
// name of its own and reported to the page. The bytes are kept as they are,
// one character a byte.
if (!ENVIRONMENT_IS_PTHREAD) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // A program that opens no file has no file system, nor a registry.
    if (typeof FS === 'undefined') return;
    // The registry's folder for the home the browser build gives a process.
    var folder = '/home/web_user/.config/tipsograph';
    var file = folder + '/registry.reg';
    var key = 'tipsograph/registry.reg';
    var asidePrefix = 'tipsograph/aside/';
    var report = Module['onStorage'] || function () {};

    function text(bytes) {
      var parts = [];
      for (var i = 0; i < bytes.length; i += 8192) {
        parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
      }
      return parts.join('');
    }
    function bytes(value) {
      var out = new Uint8Array(value.length);
      for (var i = 0; i < value.length; ++i) out[i] = value.charCodeAt(i) & 0xff;
      return out;
    }
    function put(name, value) {
      try {
        localStorage.setItem(name, value);
        return true;
      } catch (e) {
        report('failed', String(e));
        return false;
      }
    }

    FS.mkdirTree(folder);
    var stored = localStorage.getItem(key);
    if (stored !== null) FS.writeFile(file, bytes(stored));

    var rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (to === file) {
        if (put(key, text(FS.readFile(file)))) report('committed', file);
      } else if (from === file) {
        var name = to.substring(to.lastIndexOf('/') + 1);
        if (put(asidePrefix + name, text(FS.readFile(to)))) {
          localStorage.removeItem(key);
          report('aside', asidePrefix + name);
        }
      }
    };
  });
}
