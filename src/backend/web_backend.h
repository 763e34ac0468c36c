// The web page's backend: the frame loop on the browser's animation frames, touches (web_input.js)
// and mouse and keys (emscripten's html5.h), a full-window canvas kept at its CSS size x
// devicePixelRatio and drawn through WebGL, its safe-area insets, and Web Audio for sound. The
// game loses the focus (and so pauses itself) while the page is hidden, while it is held
// sideways behind the "turn your phone upright" screen, and while the browser has taken the
// WebGL context away. The page itself (shell, loading, the persistent folder) is the caller's.
#pragma once

#include <memory>
#include <string>

#include "backend/web_audio.h"
#include "backend/web_draw.h"
#include "backend/web_input.h"
#include "platform/backend.h"

namespace cw {

class Engine;

class WebBackend : public Backend {
 public:
  // Listens on the canvas `#canvas`, which is expected to fill the window from its top left
  // corner. nullptr with `error` set when the browser has no WebGL.
  static std::unique_ptr<WebBackend> Create(std::string* error = nullptr);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // The real seconds of the frame now starting, as the animation frames measured them (at
  // most 0.25; 1/60 for the first). The browser paces frames; Time's wishes do not apply.
  double BeginFrame(const Time& time) override;
  void PollInput(InputFrame& frame) override;
  bool WantsDrawList() const override { return true; }
  void Present(const DrawList& list) override;
  AudioDevice* audio() override { return &audio_; }

  // Runs `engine`, one frame per animation frame, from now on (returns at once; the engine
  // must outlive the page).
  void Run(Engine& engine);

  int outputWidth() const { return outputW_; }  // canvas pixels
  int outputHeight() const { return outputH_; }
  double pixelRatio() const { return ratio_; }          // canvas pixels per CSS pixel
  const Insets& safeArea() const { return safeArea_; }  // canvas pixels
  // Whether the game is held away from the player: hidden, sideways, or without its context.
  bool away() const { return away_; }

  // Input handlers, called by the html5.h callbacks (public for them only).
  // type: 1 start, 2 move, 3 end, 4 cancel (web_input.js).
  void OnTouch(int type, int64_t identifier, double cssX, double cssY, double now);
  void OnMouse(int type, int button, double cssX, double cssY, double now);
  bool OnKey(const char* key, const char* code, bool repeat, bool modifier);
  void OnVisibility(bool hidden, double now);
  void OnAnimationFrame(double now);

 private:
  WebBackend() = default;
  void RefreshSize();
  // Loses or regains the focus when the reasons to hold the game change.
  void UpdateAway();
  Vec2 ToPixel(double cssX, double cssY) const;

  WebDrawer drawer_;
  WebAudioDevice audio_;
  TouchTracker tracker_;
  TouchIds touches_{tracker_};
  Engine* engine_ = nullptr;
  WebMouse mouse_{tracker_};
  double lastTouchAt_ = -1e9;  // ms; mouse events this soon after a touch are the touch's own
  double cssW_ = 1, cssH_ = 1, ratio_ = 1;
  int outputW_ = 1, outputH_ = 1;
  Insets safeArea_;
  double lastFrameAt_ = -1;  // ms of the previous animation frame
  double frameSeconds_ = 1.0 / 60;
  bool hidden_ = false;
  bool sideways_ = false;
  bool drawLost_ = false;
  bool away_ = false;
};

}  // namespace cw
