// The page's side of web_main.cpp, linked with --js-library: the sounds that the sound worker
// makes while the game loads (the shell starts it, web_shell.html) go into the page's file
// system before the game reads them. Declared for C++ in web_main.cpp.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellPage = {
  // Calls ready(arg) once every clip of the sound worker is a WAV file in `dir` (or the worker
  // failed: the game then runs without those sounds, and says so in the console).
  cw_sounds_wait__deps: ['$FS'],
  cw_sounds_wait: function(dir, ready, arg) {
    var folder = UTF8ToString(dir);
    var sounds = Module['crosswellSounds'];
    var done = function() {
      var clips = sounds ? sounds.clips : {};
      try {
        FS.mkdirTree(folder);
      } catch (e) {}
      Object.keys(clips).forEach(function(name) {
        FS.writeFile(folder + '/' + name + '.wav', clips[name]);
        clips[name] = null;  // the file holds it now
      });
      {{{ makeDynCall('vi', 'ready') }}}(arg);
    };
    if (!sounds || sounds.done || sounds.failed) {
      done();
    } else {
      sounds.onDone = done;
    }
  }
};

mergeInto(LibraryManager.library, CrosswellPage);
