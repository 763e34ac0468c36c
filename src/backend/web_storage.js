// The browser's persistent folder, linked with --js-library (C++ side: web_storage.cpp,
// web_glue.h): IDBFS mounted and read before the game starts, written back after each save.
//
// The browser may refuse to keep anything (the quota, a private window, a closed database). A
// write back that fails is told to the game once, until one succeeds again. emscripten's IDBFS
// loses the error of a refused transaction and never calls back, so each sync has a deadline
// after which it counts as failed (and the database is opened afresh for the next one). A folder
// that could not be read is never written back: the sync would delete what it failed to read.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellStorage = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CWStore: {
    dir: null,
    syncing: false,
    syncAgain: false,
    readable: true,      // false when the folder could not be read: nothing is written back
    failed: null,        // {callback, arg} told when a write back fails
    told: false,         // the current run of failures has been told

    stats: function() { return Module['crosswellStorage']; },

    tell: function(why) {
      if (CWStore.told || !CWStore.failed) return;
      CWStore.told = true;
      CWStore.stats().reported++;
      var len = lengthBytesUTF8(why) + 1, ptr = _malloc(len);
      stringToUTF8(why, ptr, len);
      {{{ makeDynCall('vii', 'CWStore.failed.callback') }}}(CWStore.failed.arg, ptr);
      _free(ptr);
    },

    // FS.syncfs with a deadline: done(error) comes once, from the sync or from the deadline.
    sync: function(populate, done) {
      var over = false;
      var finish = function(err) {
        if (over) return;
        over = true;
        clearTimeout(timer);
        if (err) delete IDBFS.dbs[CWStore.dir];  // open the database afresh next time
        done(err);
      };
      var timer = setTimeout(function() {
        finish(new Error('the browser storage did not answer'));
      }, CWStore.stats().timeoutMs);
      try {
        FS.syncfs(populate, function(err) { finish(err || null); });
      } catch (e) {
        finish(e);
      }
    },

    persist: function() {
      var stats = CWStore.stats();
      if (!CWStore.readable) {
        stats.errors++;
        CWStore.tell('the browser storage could not be read, so nothing is written to it');
        return;
      }
      if (CWStore.syncing) {
        CWStore.syncAgain = true;
        return;
      }
      CWStore.syncing = true;
      stats.pending = true;
      CWStore.sync(false, function(err) {
        CWStore.syncing = false;
        if (err) {
          stats.errors++;
          console.warn('crosswell: progress not written to the browser storage: ' + err);
          CWStore.tell(String(err && err.message ? err.message : err));
        } else {
          stats.writes++;
          CWStore.told = false;
        }
        if (CWStore.syncAgain) {
          CWStore.syncAgain = false;
          CWStore.persist();
          return;
        }
        stats.pending = false;
      });
    }
  },

  cw_storage_mount__deps: ['$CWStore', '$FS', '$IDBFS'],
  cw_storage_mount: function(path, ready, arg) {
    var dir = UTF8ToString(path);
    CWStore.dir = dir;
    // timeoutMs: how long a sync may take before it counts as failed.
    Module['crosswellStorage'] = {pending: false, writes: 0, errors: 0, reported: 0,
                                  loaded: false, readable: true, timeoutMs: 8000};
    try {
      FS.mkdir(dir);
    } catch (e) {}
    var done = function() {
      Module['crosswellStorage'].loaded = true;
      Module['crosswellStorage'].readable = CWStore.readable;
      {{{ makeDynCall('vi', 'ready') }}}(arg);
    };
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('crosswell: no persistent storage, progress lasts until the page closes: ' + e);
      CWStore.readable = false;
      done();
      return;
    }
    CWStore.sync(true, function(err) {
      if (err) {
        console.warn('crosswell: cannot read the browser storage: ' + err);
        CWStore.readable = false;
      }
      done();
    });
  },

  cw_storage_persist__deps: ['$CWStore', 'malloc', 'free'],
  cw_storage_persist: function(failed, arg) {
    CWStore.failed = {callback: failed, arg: arg};
    CWStore.persist();
  }
};

mergeInto(LibraryManager.library, CrosswellStorage);
