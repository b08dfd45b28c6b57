// The registry file's storage in the browser. The program's file system is
// in memory; its registry file is kept in the site's local storage: written
// into the file system before main, and stored again at every commit (the
// rename that puts a new file in place), synchronously, so that whatever the
// registry has committed survives the tab being closed or the browser being
// killed. The bytes are kept as they are, one character a byte.
//
// A file that the registry sets aside as unreadable is kept under a name of
// its own, and the stored file is removed only once that copy is whole:
// in local storage when it has room for a second copy, else in the site's
// database. Until then the rename fails, so the registry leaves the file
// as it is and saves nothing over it; once the database holds the copy the
// file is removed, as another process would move it, and the registry's
// next save starts a new one. What happens is reported to the page.
if (!ENVIRONMENT_IS_PTHREAD) {
  // The panel's next drink, kept for the next start in the page's own
  // storage as "time/grams/meal": it is not one of the program's settings.
  // A value that is not three 32-bit numbers is no value. Where the site
  // may keep nothing, nothing is kept.
  (function () {
    var key = 'tipsograph/panel';
    Module['keepPanel'] = function (time, grams, meal) {
      try {
        localStorage.setItem(key, time + '/' + grams + '/' + meal);
      } catch (e) {
        // No storage, or no room in it: the panel starts afresh next time.
      }
    };
    Module['keptPanel'] = function () {
      var text = null;
      try {
        text = localStorage.getItem(key);
      } catch (e) {
        return null;
      }
      var m = /^(-?[0-9]{1,10})\/(-?[0-9]{1,10})\/(-?[0-9]{1,10})$/.exec(text || '');
      if (!m) return null;
      var values = [Number(m[1]), Number(m[2]), Number(m[3])];
      for (var i = 0; i < 3; ++i) {
        if (values[i] < -2147483648 || values[i] > 2147483647) return null;
      }
      return values;
    };
  })();

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // A program that opens no file has no file system, nor a registry.
    if (typeof FS === 'undefined') return;
    // The registry's folder for the home the browser build gives a process.
    var folder = '/home/web_user/.config/tipsograph';
    var file = folder + '/registry.reg';
    var key = 'tipsograph/registry.reg';
    var asidePrefix = 'tipsograph/aside/';
    // The database of files set aside that local storage had no room for.
    var database = 'tipsograph';
    var asideStore = 'aside';
    var kNoSpace = 51;  // ENOSPC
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
    // Null once stored, else why not.
    function put(name, value) {
      try {
        localStorage.setItem(name, value);
        return null;
      } catch (e) {
        return String(e);
      }
    }

    // Stores value under name in the database, then calls done(null), or
    // done(why) when it is not kept there.
    function putInDatabase(name, value, done) {
      var settled = false;
      function finish(why) {
        if (settled) return;
        settled = true;
        done(why);
      }
      try {
        var opening = indexedDB.open(database, 1);
        opening.onupgradeneeded = function () { opening.result.createObjectStore(asideStore); };
        opening.onerror = function () { finish(String(opening.error)); };
        opening.onblocked = function () { finish('the database is held by another page'); };
        opening.onsuccess = function () {
          var db = opening.result;
          try {
            var writing = db.transaction(asideStore, 'readwrite', {durability: 'strict'});
            writing.objectStore(asideStore).put(value, name);
            writing.oncomplete = function () { db.close(); finish(null); };
            writing.onerror = writing.onabort = function () {
              db.close();
              finish(String(writing.error));
            };
          } catch (e) {
            db.close();
            finish(String(e));
          }
        };
      } catch (e) {
        finish(String(e));
      }
    }

    function readFile(path) {
      try {
        return text(FS.readFile(path));
      } catch (e) {
        return null;
      }
    }

    function setAside(from, to) {
      var name = to.substring(to.lastIndexOf('/') + 1);
      var value = text(FS.readFile(from));
      var why = put(asidePrefix + name, value);
      if (why === null) {
        rename.call(FS, from, to);
        localStorage.removeItem(key);
        report('aside', asidePrefix + name, 'local storage');
        return;
      }
      report('unkept', why);
      putInDatabase(name, value, function (failure) {
        if (failure !== null) return report('unkept', failure);
        // Removed only while it is still the file that was kept.
        if (readFile(file) === value) FS.unlink(file);
        if (localStorage.getItem(key) === value) localStorage.removeItem(key);
        report('aside', name, 'database');
      });
      throw new FS.ErrnoError(kNoSpace);
    }

    FS.mkdirTree(folder);
    // A browser that keeps no data for the site throws here: the program
    // then runs with its defaults, and the page says that nothing is kept.
    var stored = null;
    try {
      stored = localStorage.getItem(key);
    } catch (e) {
      report('blocked', String(e));
    }
    if (stored !== null) FS.writeFile(file, bytes(stored));

    var rename = FS.rename;
    FS.rename = function (from, to) {
      if (from === file && to !== file) return setAside(from, to);
      rename.call(FS, from, to);
      if (to === file) {
        var why = put(key, text(FS.readFile(file)));
        if (why === null) {
          report('committed', file);
        } else {
          report('failed', why);
        }
      }
    };
  });
}
