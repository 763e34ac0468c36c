// The browser's persistent folder, linked with --js-library (C++ side: web_storage.cpp,
// web_glue.h): IDBFS mounted and read before the game starts, written back after each save. A
// write back that fails (the quota, a private window) is told to the game once, until one
// succeeds again.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellStorage = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CWStore: {
    syncing: false,
    syncAgain: false,
    failed: null,        // {callback, arg} told when a write back fails
    told: false,         // the current run of failures has been told

    tell: function(why) {
      var stats = Module['crosswellStorage'];
      if (CWStore.told || !CWStore.failed) return;
      CWStore.told = true;
      stats.reported++;
      var len = lengthBytesUTF8(why) + 1, ptr = _malloc(len);
      stringToUTF8(why, ptr, len);
      {{{ makeDynCall('vii', 'CWStore.failed.callback') }}}(CWStore.failed.arg, ptr);
      _free(ptr);
    },

    persist: function() {
      if (CWStore.syncing) {
        CWStore.syncAgain = true;
        return;
      }
      CWStore.syncing = true;
      Module['crosswellStorage'].pending = true;
      FS.syncfs(false, function(err) {
        CWStore.syncing = false;
        if (err) {
          Module['crosswellStorage'].errors++;
          console.warn('crosswell: progress not written to the browser storage: ' + err);
          CWStore.tell(String(err && err.message ? err.message : err));
        } else {
          CWStore.told = false;
        }
        if (CWStore.syncAgain) {
          CWStore.syncAgain = false;
          CWStore.persist();
          return;
        }
        Module['crosswellStorage'].pending = false;
        Module['crosswellStorage'].writes++;
      });
    }
  },

  cw_storage_mount__deps: ['$CWStore', '$FS', '$IDBFS'],
  cw_storage_mount: function(path, ready, arg) {
    var dir = UTF8ToString(path);
    Module['crosswellStorage'] = {pending: false, writes: 0, errors: 0, reported: 0,
                                  loaded: false};
    try {
      FS.mkdir(dir);
    } catch (e) {}
    var done = function() {
      Module['crosswellStorage'].loaded = true;
      {{{ makeDynCall('vi', 'ready') }}}(arg);
    };
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('crosswell: no persistent storage, progress lasts until the page closes: ' + e);
      done();
      return;
    }
    FS.syncfs(true, function(err) {
      if (err) console.warn('crosswell: cannot read the browser storage: ' + err);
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
