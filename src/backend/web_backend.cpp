#include "backend/web_backend.h"

#include <algorithm>
#include <cmath>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/engine.h"
#include "platform/frame_loop.h"

namespace cw {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kLongestFrame = 0.25;       // seconds; longer gaps count as this
constexpr double kTouchMouseWindowMs = 800;  // mouse events this soon after a touch are ignored

WebBackend& Self(void* userData) {
  return *static_cast<WebBackend*>(userData);
}

EM_BOOL TouchEvent(int type, const EmscriptenTouchEvent* e, void* userData) {
  WebBackend& b = Self(userData);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    b.OnTouch(type, t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY),
              emscripten_get_now());
  }
  return EM_TRUE;  // no scrolling, zooming, going back or mouse emulation
}

EM_BOOL MouseEvent(int type, const EmscriptenMouseEvent* e, void* userData) {
  Self(userData).OnMouse(type, e->button, static_cast<double>(e->clientX),
                         static_cast<double>(e->clientY), emscripten_get_now());
  return EM_FALSE;
}

EM_BOOL KeyEvent(int, const EmscriptenKeyboardEvent* e, void* userData) {
  bool modifier = e->ctrlKey || e->altKey || e->metaKey;
  return Self(userData).OnKey(e->key, e->code, e->repeat, modifier) ? EM_TRUE : EM_FALSE;
}

EM_BOOL VisibilityEvent(int, const EmscriptenVisibilityChangeEvent* e, void* userData) {
  Self(userData).OnVisibility(e->hidden, emscripten_get_now());
  return EM_FALSE;
}

EM_BOOL AnimationFrame(double now, void* userData) {
  Self(userData).OnAnimationFrame(now);
  return EM_TRUE;
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Create(std::string* error) {
  std::unique_ptr<WebBackend> b(new WebBackend());
  if (!b->drawer_.ok()) {
    if (error) *error = "this browser offers no WebGL";
    return nullptr;
  }
  void* self = b.get();
  emscripten_set_touchstart_callback(kCanvas, self, EM_FALSE, TouchEvent);
  emscripten_set_touchmove_callback(kCanvas, self, EM_FALSE, TouchEvent);
  emscripten_set_touchend_callback(kCanvas, self, EM_FALSE, TouchEvent);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_FALSE, TouchEvent);
  emscripten_set_mousedown_callback(kCanvas, self, EM_FALSE, MouseEvent);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, MouseEvent);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, MouseEvent);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, KeyEvent);
  emscripten_set_visibilitychange_callback(self, EM_FALSE, VisibilityEvent);
  b->RefreshSize();
  return b;
}

WebBackend::~WebBackend() {
  emscripten_html5_remove_all_event_listeners();
}

void WebBackend::RefreshSize() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  double ratio = emscripten_get_device_pixel_ratio();
  if (!(ratio > 0)) ratio = 1;
  cssW_ = std::max(w, 1.0);
  cssH_ = std::max(h, 1.0);
  ratio_ = ratio;
  int pw = std::max(1, static_cast<int>(std::lround(cssW_ * ratio)));
  int ph = std::max(1, static_cast<int>(std::lround(cssH_ * ratio)));
  if (pw != outputW_ || ph != outputH_) {
    outputW_ = pw;
    outputH_ = ph;
    emscripten_set_canvas_element_size(kCanvas, pw, ph);
  }
}

Vec2 WebBackend::ToPixel(double cssX, double cssY) const {
  return CssPointToPixel(cssX, cssY, cssW_, cssH_, outputW_, outputH_);
}

void WebBackend::OnTouch(int type, int64_t identifier, double cssX, double cssY, double now) {
  lastTouchAt_ = now;
  Vec2 p = ToPixel(cssX, cssY);
  switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART:
      touches_.Down(identifier, p);
      break;
    case EMSCRIPTEN_EVENT_TOUCHMOVE:
      touches_.Move(identifier, p);
      break;
    case EMSCRIPTEN_EVENT_TOUCHEND:
      touches_.Up(identifier, p);
      break;
    case EMSCRIPTEN_EVENT_TOUCHCANCEL:
      touches_.Up(identifier, p, /*canceled=*/true);
      break;
    default:
      break;
  }
}

void WebBackend::OnMouse(int type, int button, double cssX, double cssY, double now) {
  if (now - lastTouchAt_ < kTouchMouseWindowMs) return;  // a finger's emulated mouse
  mouse_ = ToPixel(cssX, cssY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    tracker_.MouseMove(mouse_);
  } else if (button == 0 && type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    tracker_.MouseDown(mouse_);
    mouseHeld_ = true;
  } else if (button == 0 && type == EMSCRIPTEN_EVENT_MOUSEUP && mouseHeld_) {
    tracker_.MouseUp(mouse_);
    mouseHeld_ = false;
  }
}

bool WebBackend::OnKey(const char* key, const char* code, bool repeat, bool modifier) {
  if (modifier) return false;  // the browser's own shortcuts
  auto k = KeyFromDom(key, code);
  if (!k) return false;
  if (!repeat) tracker_.KeyDown(*k);
  return true;  // arrows and space would scroll the page
}

void WebBackend::OnVisibility(bool hidden, double now) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (hidden) {
    // What is held now will never be seen to lift: lift it here.
    touches_.CancelAll();
    if (mouseHeld_) tracker_.MouseUp(mouse_);
    mouseHeld_ = false;
    tracker_.Focus(false);
    audio_.SetPaused(true);
    // A hidden page gets no animation frames: run one now, so the game sees the focus go and
    // pauses itself before the player comes back.
    if (engine_) OnAnimationFrame(now);
  } else {
    tracker_.Focus(true);
    audio_.SetPaused(false);
  }
}

void WebBackend::OnAnimationFrame(double now) {
  if (lastFrameAt_ < 0)
    frameSeconds_ = 1.0 / 60;
  else
    frameSeconds_ = std::clamp((now - lastFrameAt_) / 1000.0, 0.0, kLongestFrame);
  lastFrameAt_ = now;
  if (engine_) RunFrames(*engine_, *this, 1);
}

double WebBackend::BeginFrame(const Time&) {
  return frameSeconds_;
}

void WebBackend::PollInput(InputFrame& frame) {
  RefreshSize();
  tracker_.Fill(frame);
  touches_.FrameDone(frame);
  frame.screenWidth = outputW_;
  frame.screenHeight = outputH_;
}

void WebBackend::Present(const DrawList& list) {
  drawer_.Draw(list);
}

void WebBackend::Run(Engine& engine) {
  engine_ = &engine;
  emscripten_request_animation_frame_loop(AnimationFrame, this);
}

}  // namespace cw
