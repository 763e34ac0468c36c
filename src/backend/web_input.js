// The page's touches and screen, linked with --js-library (C++ side: web_backend.cpp,
// web_glue.h). Touches are listened to here rather than through html5.h so that only an event
// the browser lets us cancel is cancelled: a touchcancel never is, nor a move the browser is
// already scrolling with, and cancelling those only fills the console with warnings.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellInput = {
  $CWInput: {
    types: {touchstart: 1, touchmove: 2, touchend: 3, touchcancel: 4},
    rect: null,  // the canvas's rectangle, measured once per frame
  },

  // callback(userData, type, identifier, x, y, now) for every changed touch on the canvas:
  // type 1 start, 2 move, 3 end, 4 cancel; x, y in CSS pixels from the canvas's top left.
  cw_input_listen__deps: ['$CWInput'],
  cw_input_listen: function(callback, userData) {
    var canvas = Module['canvas'];
    if (!canvas) return;
    var handler = function(e) {
      var type = CWInput.types[e.type];
      var rect = CWInput.rect || canvas.getBoundingClientRect();
      var now = performance.now();
      for (var i = 0; i < e.changedTouches.length; ++i) {
        var t = e.changedTouches[i];
        {{{ makeDynCall('viidddd', 'callback') }}}(userData, type, t.identifier,
                                                   t.clientX - rect.left, t.clientY - rect.top,
                                                   now);
      }
      // No scrolling, zooming, going back, or mouse events made up from the touch.
      if (e.cancelable) e.preventDefault();
    };
    Object.keys(CWInput.types).forEach(function(type) {
      canvas.addEventListener(type, handler, {passive: false});
    });
    // A right-click turns the hub, as on the desktop: the browser's menu stays closed.
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
  },

  // Fills out[0..7]: the canvas's CSS width and height, the device pixel ratio, the safe-area
  // insets in CSS pixels (top, right, bottom, left), and 1 when the page shows its "turn your
  // phone upright" screen (the shell's Module.crosswellSideways), else 0.
  cw_page_screen__deps: ['$CWInput'],
  cw_page_screen: function(out) {
    var canvas = Module['canvas'];
    var rect = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 1, height: 1};
    CWInput.rect = rect;
    var insets = Module['crosswellInsets'] ? Module['crosswellInsets']() : [0, 0, 0, 0];
    var values = [rect.width, rect.height, window.devicePixelRatio || 1, insets[0], insets[1],
                  insets[2], insets[3],
                  Module['crosswellSideways'] && Module['crosswellSideways']() ? 1 : 0];
    for (var i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = values[i];
  }
};

mergeInto(LibraryManager.library, CrosswellInput);
