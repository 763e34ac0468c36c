// The sound worker's JavaScript (--pre-js of web_sound_worker.cpp): once the module has
// started, makes every clip in order (the effects first, the music last), posts each to the page
// as {name, wav} with the WAV file's bytes, then {done: true, ms}, and closes.
// The page starts the worker as sounds.js?v=BUILD; its module is fetched with the same query, so
// that one build's worker never runs another build's module.

Module['locateFile'] = function(path, dir) { return dir + path + self.location.search; };

Module['onRuntimeInitialized'] = function() {
  var started = performance.now();
  var count = _cw_sound_count();
  for (var i = 0; i < count; ++i) {
    var name = UTF8ToString(_cw_sound_name(i));
    var size = _cw_sound_make(i);
    var ptr = _cw_sound_bytes();
    var bytes = HEAPU8.slice(ptr, ptr + size);
    postMessage({name: name, wav: bytes.buffer}, [bytes.buffer]);
  }
  postMessage({done: true, ms: performance.now() - started});
  close();
};
