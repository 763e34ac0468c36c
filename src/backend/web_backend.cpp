/*
 * Runs the engine inside a browser page. Event callbacks receive the backend's address as user
 * data and store touches, mouse and keys as they arrive; the animation-frame loop started by Run
 * then steps the engine one frame per callback, and PollInput hands over what was collected. A
 * hidden page, a sideways screen or a lost drawer all count as being away, which cancels held
 * input and removes focus. The listeners keep a raw pointer, so the backend must stay alive while
 * they can fire.
 */
#include "backend/web_backend.h"

#include <algorithm>
#include <cmath>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "backend/web_glue.h"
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

void TouchEvent(void* userData, int type, double identifier, double cssX, double cssY, double now) {
  Self(userData).OnTouch(type, static_cast<int64_t>(identifier), cssX, cssY, now);
}

EM_BOOL MouseEvent(int type, const EmscriptenMouseEvent* e, void* userData) {
  Self(userData).OnMouse(type, e->button, static_cast<double>(e->clientX),
                         static_cast<double>(e->clientY), emscripten_get_now());
  return EM_FALSE;
}

EM_BOOL KeyEvent(int, const EmscriptenKeyboardEvent* e, void* userData) {
  bool modifier = e->ctrlKey || e->altKey || e->metaKey;
  // EM_TRUE makes Emscripten suppress the browser's default action, so keys the game does not use
  // keep their effect on the page.
  return Self(userData).OnKey(e->key, e->code, e->repeat, modifier) ? EM_TRUE : EM_FALSE;
}

EM_BOOL VisibilityEvent(int, const EmscriptenVisibilityChangeEvent* e, void* userData) {
  Self(userData).OnVisibility(e->hidden, emscripten_get_now());
  return EM_FALSE;
}

EM_BOOL AnimationFrame(double now, void* userData) {
  Self(userData).OnAnimationFrame(now);
  // EM_TRUE asks for another frame, so the loop does not end itself.
  return EM_TRUE;
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Create(std::string* error) {
  std::unique_ptr<WebBackend> b(new WebBackend());
  // Tested before any listener is registered, as the failure path frees the object they would
  // point to.
  if (!b->drawer_.ok()) {
    if (error) *error = "this browser offers no WebGL";
    return nullptr;
  }
  void* self = b.get();
  cw_input_listen(TouchEvent, self);
  emscripten_set_mousedown_callback(kCanvas, self, EM_FALSE, MouseEvent);
  // Moves and releases are heard on the window, so a drag that starts on the canvas is still
  // followed outside it.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, MouseEvent);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, MouseEvent);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, KeyEvent);
  emscripten_set_visibilitychange_callback(self, EM_FALSE, VisibilityEvent);
  // Event positions are converted with these sizes, and an event can arrive before the first
  // frame.
  b->RefreshSize();
  return b;
}

WebBackend::~WebBackend() {
  emscripten_html5_remove_all_event_listeners();
}

void WebBackend::RefreshSize() {
  // Slots as used below: CSS width, CSS height, pixel ratio, then the top, right, bottom and left
  // insets, then the sideways flag.
  double screen[8] = {};
  cw_page_screen(screen);
  double ratio = screen[2];
  // Written as a negation so that NaN also falls back to 1.
  if (!(ratio > 0)) ratio = 1;
  cssW_ = std::max(screen[0], 1.0);
  cssH_ = std::max(screen[1], 1.0);
  ratio_ = ratio;
  int pw = std::max(1, static_cast<int>(std::lround(cssW_ * ratio)));
  int ph = std::max(1, static_cast<int>(std::lround(cssH_ * ratio)));
  // Setting a canvas's size clears it even when the size is the same, so this happens on a change
  // alone.
  if (pw != outputW_ || ph != outputH_) {
    outputW_ = pw;
    outputH_ = ph;
    emscripten_set_canvas_element_size(kCanvas, pw, ph);
  }
  // Insets come in CSS pixels; the canvas has outputW_ / cssW_ pixels to each of them.
  auto px = [](double css, double scale) {
    return static_cast<float>(std::clamp(css, 0.0, 1e5) * scale);
  };
  // Taken from the rounded size, not from `ratio`: 393 CSS pixels at 2.75 make 1080.75, stored as
  // 1081, so the scale is about 2.7506.
  double sx = outputW_ / cssW_, sy = outputH_ / cssH_;
  safeArea_ = Insets{.left = px(screen[6], sx),
                     .right = px(screen[4], sx),
                     .top = px(screen[3], sy),
                     .bottom = px(screen[5], sy)};
  sideways_ = screen[7] != 0;
}

void WebBackend::UpdateAway() {
  // The reasons combine, so a page that becomes visible while still sideways stays away and focus
  // does not return yet.
  bool away = hidden_ || sideways_ || drawLost_;
  if (away == away_) return;
  away_ = away;
  if (away) {
    // What is held now will never be seen to lift: lift it here, as cancelled.
    touches_.CancelAll();
    mouse_.Release();
    tracker_.Focus(false);
  } else {
    tracker_.Focus(true);
  }
}

Vec2 WebBackend::ToPixel(double cssX, double cssY) const {
  return CssPointToPixel(cssX, cssY, cssW_, cssH_, outputW_, outputH_);
}

void WebBackend::OnTouch(int type, int64_t identifier, double cssX, double cssY, double now) {
  lastTouchAt_ = now;
  Vec2 p = ToPixel(cssX, cssY);
  switch (type) {
    case 1:
      if (!away_) touches_.Down(identifier, p);  // a held game takes no new touches
      break;
    case 2:
      touches_.Move(identifier, p);
      break;
    case 3:
      touches_.Up(identifier, p);
      break;
    case 4:
      touches_.Up(identifier, p, /*canceled=*/true);
      break;
    default:
      break;
  }
}

void WebBackend::OnMouse(int type, int button, double cssX, double cssY, double now) {
  // With the last touch event at 1000 ms, a mouse event at 1799 is dropped and one at 1800 counts.
  if (now - lastTouchAt_ < kTouchMouseWindowMs) return;  // a finger's emulated mouse
  WebMouse::Event event = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WebMouse::Event::Down
                          : type == EMSCRIPTEN_EVENT_MOUSEUP ? WebMouse::Event::Up
                                                             : WebMouse::Event::Move;
  mouse_.Handle(event, button, ToPixel(cssX, cssY));
}

bool WebBackend::OnKey(const char* key, const char* code, bool repeat, bool modifier) {
  if (modifier) return false;  // the browser's own shortcuts
  auto k = KeyFromDom(key, code);
  if (!k) return false;
  // Auto-repeat is claimed from the browser but not recorded, so holding a key counts as one
  // press.
  if (!repeat) tracker_.KeyDown(*k);
  return true;  // arrows and space would scroll the page
}

void WebBackend::OnVisibility(bool hidden, double now) {
  // Repeated reports of the same state stop here, so the extra frame below runs once per hiding.
  if (hidden == hidden_) return;
  hidden_ = hidden;
  UpdateAway();
  audio_.SetPaused(hidden);
  // A hidden page gets no animation frames: run one now, so the game sees the focus go and
  // pauses itself before the player comes back.
  if (hidden && engine_) OnAnimationFrame(now);
}

void WebBackend::OnAnimationFrame(double now) {
  // A negative lastFrameAt_ means no frame has run yet, so a sixtieth of a second is assumed.
  // Later gaps are clamped: 5 seconds count as 0.25, and a timestamp that runs backwards counts as
  // 0.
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
  // The order matters: the refreshed sideways flag and the drawer's state feed UpdateAway, which
  // must run before Fill so that a loss of focus shows in this same frame.
  RefreshSize();
  drawLost_ = drawer_.lost();
  UpdateAway();
  tracker_.Fill(frame);
  touches_.FrameDone(frame);
  frame.screenWidth = outputW_;
  frame.screenHeight = outputH_;
  frame.pixelsPerPoint = static_cast<float>(outputW_ / cssW_);
  frame.safeArea = safeArea_;
}

void WebBackend::Present(const DrawList& list) {
  drawer_.Draw(list);
}

// Returns at once, as the browser drives the loop from here on; the engine is kept by address and
// must outlive the frames.
void WebBackend::Run(Engine& engine) {
  engine_ = &engine;
  emscripten_request_animation_frame_loop(AnimationFrame, this);
}

}  // namespace cw
