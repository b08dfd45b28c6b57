// The registry file's storage in the browser. The program's file system is
// in memory; its registry file is kept in the site's storage: written into
// the file system before main, and stored again at every commit (the
// rename that puts a new file in place).
//
// Each kept text (the registry file, the panel's next drink and the limit
// chosen in the page) has two copies. Local storage takes it synchronously,
// but the browser writes it to disk lazily, tens of seconds later; the
// site's database takes it in a transaction that the browser has on disk
// once it completes ('strict' durability), so that a browser killed a
// moment after a tap keeps it.
// Each copy carries the generation it was written at, and the newer wins
// at start. A local copy without its generation, or with one that is not
// of its text, was written by something else (an older build, the page's
// undo) after the last commit here: it is the newest, as an older build's
// store was read before there was a database copy. The start waits for the
// database at most kDatabasePatience; one that does not answer by then is
// not used in this page, and its copies lose to those written here, whose
// generations are never below the clock's milliseconds.
//
// The registry file's bytes are kept as they are, one character a byte. A
// stored text that is not such bytes (a character past 255, or bytes that
// are neither UTF-8 nor UTF-16 with its mark) is taken as text and read as
// UTF-8, as the desktop reads the same text saved in a file.
//
// A file that the registry sets aside as unreadable is kept under a name of
// its own, and the stored file is removed only once that copy is whole:
// in local storage when it has room for a second copy, else in the site's
// database. Until then the rename fails, so the registry leaves the file
// as it is and saves nothing over it; once the database holds the copy the
// file is removed, as another process would move it, and the registry's
// next save starts a new one. What happens is reported to the page.
if (!ENVIRONMENT_IS_PTHREAD) {
  (function () {
    var registryKey = 'tipsograph/registry.reg';
    var panelKey = 'tipsograph/panel';
    // The limit chosen in the page, in mg/L: a choice a killed browser must
    // not lose either, since the words the page gives follow it.
    var limitKey = 'tipsograph/limit';
    // The local copies' generations, by key: "generation fingerprint".
    var generationsKey = 'tipsograph/generations';
    var database = 'tipsograph';
    var databaseVersion = 2;
    var copyStore = 'copies';
    var asideStore = 'aside';
    // Long enough for a busy phone to open its database (a first start
    // makes it), short enough that a database that never answers holds the
    // start only briefly: one given up on is not used by this page at all,
    // so that a file to set aside then has nowhere to go.
    var kDatabasePatience = 10000;
    // The open database, once the start has read it; null where there is
    // none, it failed, or it did not answer in time.
    var db = null;
    var generation = 0;

    function report() {
      var to = Module['onStorage'];
      if (to) to.apply(null, arguments);
    }

    // Which text a local copy was written with: its length and a 32-bit
    // FNV-1a hash of its characters; '-' for no text.
    function fingerprint(text) {
      if (text === null) return '-';
      var hash = 0x811c9dc5;
      for (var i = 0; i < text.length; ++i) {
        hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
      }
      return text.length + '.' + (hash >>> 0).toString(16);
    }

    function localGenerations() {
      try {
        var parsed = JSON.parse(localStorage.getItem(generationsKey));
        return parsed !== null && typeof parsed === 'object' ? parsed : {};
      } catch (e) {
        return {};
      }
    }

    // The local copy, then its generation: null when it takes it, else why not.
    function putLocal(name, text, at) {
      try {
        if (text === null) {
          localStorage.removeItem(name);
        } else {
          localStorage.setItem(name, text);
        }
        var generations = localGenerations();
        generations[name] = at + ' ' + fingerprint(text);
        localStorage.setItem(generationsKey, JSON.stringify(generations));
        return null;
      } catch (e) {
        return String(e);
      }
    }

    // The database copy; done(null) once it is on disk, else done(why).
    function putCopy(name, text, at, done) {
      if (db === null) return done('no database');
      try {
        var writing = db.transaction(copyStore, 'readwrite', {durability: 'strict'});
        var copies = writing.objectStore(copyStore);
        if (text === null) {
          copies.delete(name);
        } else {
          copies.put({generation: at, text: text}, name);
        }
        writing.oncomplete = function () { done(null); };
        writing.onerror = writing.onabort = function () { done(String(writing.error)); };
        // Sent now: a page that is ending does not return to its event loop.
        if (writing.commit) writing.commit();
      } catch (e) {
        done(String(e));
      }
      return undefined;
    }

    // Keeps text (null: none) under name in both copies at a new
    // generation; returns the local copy's failure (null: kept), and calls
    // done(local failure, database failure) once the database has answered.
    function keep(name, text, done) {
      generation = Math.max(generation + 1, Date.now());
      var localWhy = putLocal(name, text, generation);
      putCopy(name, text, generation, function (databaseWhy) {
        if (done) done(localWhy, databaseWhy);
      });
      return localWhy;
    }

    // Opens the database and reads the copies of these names; calls
    // done(records by name), with {} where there is no usable database.
    function openCopies(names, done) {
      var settled = false;
      function finish(opened, records) {
        if (settled) {
          if (opened) opened.close();
          return;
        }
        settled = true;
        db = opened;
        if (db) db.onversionchange = function () { db.close(); db = null; };
        done(records);
      }
      setTimeout(function () { finish(null, {}); }, kDatabasePatience);
      try {
        var opening = indexedDB.open(database, databaseVersion);
        opening.onupgradeneeded = function () {
          var made = opening.result;
          if (!made.objectStoreNames.contains(asideStore)) made.createObjectStore(asideStore);
          if (!made.objectStoreNames.contains(copyStore)) made.createObjectStore(copyStore);
        };
        opening.onerror = function () { finish(null, {}); };
        opening.onsuccess = function () {
          var opened = opening.result;
          try {
            var reading = opened.transaction(copyStore, 'readonly');
            var records = {};
            names.forEach(function (name) {
              var asked = reading.objectStore(copyStore).get(name);
              asked.onsuccess = function () { records[name] = asked.result; };
            });
            reading.oncomplete = function () { finish(opened, records); };
            reading.onerror = reading.onabort = function () {
              opened.close();
              finish(null, {});
            };
          } catch (e) {
            opened.close();
            finish(null, {});
          }
        };
      } catch (e) {
        finish(null, {});
      }
    }

    // Puts the newer copy of name in both places; returns its text.
    function reconcile(name, record) {
      var local = localStorage.getItem(name);
      var mark = /^([0-9]+) (\S+)$/.exec(localGenerations()[name] || '');
      var ours = mark !== null && mark[2] === fingerprint(local);
      var foreign = !ours && (local !== null || mark !== null);
      var localAt = ours ? Number(mark[1]) : -1;
      var valid = record && typeof record.generation === 'number' &&
                  (typeof record.text === 'string' || record.text === null);
      var databaseText = valid ? record.text : null;
      generation = Math.max(generation, localAt, valid ? record.generation : -1);
      var newer = !foreign && valid && record.generation > localAt ? databaseText : local;
      if (foreign || newer !== local || (db !== null && newer !== databaseText)) keep(name, newer);
      return newer;
    }

    // The panel's next drink, kept for the next start in the page's own
    // storage as "time/grams/meal": it is not one of the program's settings.
    // A value that is not three 32-bit numbers is no value. Where the site
    // may keep nothing, nothing is kept.
    Module['keepPanel'] = function (time, grams, meal) {
      // No storage, or no room in it: the panel starts afresh next time.
      keep(panelKey, time + '/' + grams + '/' + meal);
    };
    Module['keepLimit'] = function (text) {
      keep(limitKey, text);
    };
    Module['keptPanel'] = function () {
      var text = null;
      try {
        text = localStorage.getItem(panelKey);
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

    function text(bytes) {
      var parts = [];
      for (var i = 0; i < bytes.length; i += 8192) {
        parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
      }
      return parts.join('');
    }
    // UTF-8 of the text's characters; a lone surrogate as its own three
    // bytes, which the registry then finds unreadable and sets aside whole.
    function utf8(value) {
      var out = [];
      for (var i = 0; i < value.length; ++i) {
        var c = value.charCodeAt(i);
        var next = i + 1 < value.length ? value.charCodeAt(i + 1) : 0;
        if (c >= 0xd800 && c < 0xdc00 && next >= 0xdc00 && next < 0xe000) {
          c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
          ++i;
        }
        if (c < 0x80) {
          out.push(c);
        } else if (c < 0x800) {
          out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
        } else if (c < 0x10000) {
          out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        } else {
          out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63),
                   0x80 | (c & 63));
        }
      }
      return new Uint8Array(out);
    }
    // The file a stored text holds: its characters as bytes where they are
    // the bytes of a file the registry reads (UTF-16 with its mark, or
    // UTF-8), else its characters in UTF-8.
    function fileBytes(value) {
      var out = new Uint8Array(value.length);
      for (var i = 0; i < value.length; ++i) {
        var c = value.charCodeAt(i);
        if (c > 0xff) return utf8(value);
        out[i] = c;
      }
      if (out[0] === 0xff && out[1] === 0xfe) return out;
      try {
        new TextDecoder('utf-8', {fatal: true}).decode(out);
        return out;
      } catch (e) {
        return utf8(value);
      }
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

    Module['preRun'] = Module['preRun'] || [];
    Module['preRun'].push(function () {
      // A program that opens no file has no file system, nor a registry.
      if (typeof FS === 'undefined') return;
      // The registry's folder for the home the browser build gives a process.
      var folder = '/home/web_user/.config/tipsograph';
      var file = folder + '/registry.reg';
      var asidePrefix = 'tipsograph/aside/';
      var kNoSpace = 51;  // ENOSPC

      // Stores value under name in the database's files set aside, then
      // calls done(null), or done(why) when it is not kept there.
      function putInDatabase(name, value, done) {
        if (db === null) return done('the site keeps no database');
        try {
          var writing = db.transaction(asideStore, 'readwrite', {durability: 'strict'});
          writing.objectStore(asideStore).put(value, name);
          writing.oncomplete = function () { done(null); };
          writing.onerror = writing.onabort = function () { done(String(writing.error)); };
        } catch (e) {
          done(String(e));
        }
        return undefined;
      }

      // The stored text and the file made from it at start: a file set
      // aside as it was loaded is kept as the text that was stored.
      var loadedText = null;
      var loadedBytes = null;
      function sameBytes(a, b) {
        if (a === null || b === null || a.length !== b.length) return false;
        for (var i = 0; i < a.length; ++i) {
          if (a[i] !== b[i]) return false;
        }
        return true;
      }
      function readFile(path) {
        try {
          return FS.readFile(path);
        } catch (e) {
          return null;
        }
      }

      function setAside(from, to) {
        var name = to.substring(to.lastIndexOf('/') + 1);
        var raw = FS.readFile(from);
        var value = sameBytes(raw, loadedBytes) ? loadedText : text(raw);
        var why = put(asidePrefix + name, value);
        if (why === null) {
          rename.call(FS, from, to);
          keep(registryKey, null);
          report('aside', asidePrefix + name, 'local storage');
          return;
        }
        report('unkept', why);
        putInDatabase(name, value, function (failure) {
          if (failure !== null) return report('unkept', failure);
          // Removed only while it is still the file that was kept.
          if (sameBytes(readFile(file), raw)) FS.unlink(file);
          if (localStorage.getItem(registryKey) === value) keep(registryKey, null);
          report('aside', name, 'database');
          return undefined;
        });
        throw new FS.ErrnoError(kNoSpace);
      }

      FS.mkdirTree(folder);
      // A browser that keeps no data for the site throws here: the program
      // then runs with its defaults, and the page says that nothing is kept.
      try {
        localStorage.getItem(registryKey);
      } catch (e) {
        report('blocked', String(e));
        return;
      }
      addRunDependency('tipsograph-store');
      openCopies([registryKey, panelKey, limitKey], function (records) {
        try {
          reconcile(panelKey, records[panelKey]);
          reconcile(limitKey, records[limitKey]);
          var stored = reconcile(registryKey, records[registryKey]);
          if (stored !== null) {
            loadedText = stored;
            loadedBytes = fileBytes(stored);
            FS.writeFile(file, loadedBytes);
          }
        } catch (e) {
          // Storage gone since the look above: the program starts afresh.
        }
        removeRunDependency('tipsograph-store');
      });

      var rename = FS.rename;
      FS.rename = function (from, to) {
        if (from === file && to !== file) return setAside(from, to);
        rename.call(FS, from, to);
        if (to === file) {
          var localWhy = keep(registryKey, text(FS.readFile(file)), function (why, databaseWhy) {
            if (why === null) {
              if (databaseWhy !== null && db !== null) report('lazy', databaseWhy);
            } else if (databaseWhy === null) {
              report('committed', file);
            } else {
              report('failed', why);
            }
          });
          if (localWhy === null) report('committed', file);
        }
        return undefined;
      };
    });
  })();
}
