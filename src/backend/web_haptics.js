// The phone's vibration, linked with --js-library (C++ side: web_haptics.cpp, web_glue.h).
// Browsers refuse navigator.vibrate until the player has touched the page (and say so in the
// console), so it is asked only after that, and never while the page is hidden.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellHaptics = {
  $CWHaptics: {asked: 0, refused: 0},

  cw_haptics_available__deps: ['$CWHaptics'],
  cw_haptics_available: function() {
    Module['crosswellHaptics'] = function() {
      return {asked: CWHaptics.asked, refused: CWHaptics.refused};
    };
    var touch = (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window;
    return typeof navigator.vibrate === 'function' && touch ? 1 : 0;
  },

  cw_haptics_vibrate__deps: ['$CWHaptics'],
  cw_haptics_vibrate: function(ms) {
    var activation = navigator.userActivation;
    if (document.hidden || (activation && !activation.hasBeenActive)) return 0;
    ++CWHaptics.asked;
    try {
      if (!navigator.vibrate(ms)) ++CWHaptics.refused;
    } catch (e) {
      ++CWHaptics.refused;
    }
    return 1;
  }
};

mergeInto(LibraryManager.library, CrosswellHaptics);
