// The desktop backend: a resizable portrait window drawn by an SDL renderer at its real pixel
// size (sharp on high-DPI screens), mouse, touch and keys as input, frame pacing by vertical
// sync or a timer, and SDL_mixer for sound. Phones and the web page have backends of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace cw {

class SdlDrawer;
class SdlAudioDevice;

// Input points are whole pixels with the origin at the bottom left: y = outputHeight - row,
// where row is the pixel row from the top. The top row reads outputHeight and the bottom row 1,
// so the bottom edge is 0 and outputHeight - y gives back the row a draw list would use.

// A mouse position in window points (origin top left, y down) to output pixels, y up; window
// and output sizes differ on high-DPI screens. Points outside are clamped to the edge pixels.
Vec2 WindowPointToPixel(float x, float y, int windowWidth, int windowHeight, int outputWidth,
                        int outputHeight);
// A finger position as SDL gives it (0 to 1 across the window, origin top left) to output
// pixels, y up, clamped to the screen.
Vec2 FingerToPixel(float x, float y, int outputWidth, int outputHeight);

struct SdlBackendOptions {
  int width = 540, height = 960;  // window size in points; shrunk to fit a smaller display
  std::string title = "Crosswell";
};

class SdlBackend : public Backend {
 public:
  // Opens the window, the renderer (accelerated, else software) and the audio device; nullptr
  // with `error` set when there is no window. SDL_VIDEODRIVER=offscreen or dummy need no display.
  static std::unique_ptr<SdlBackend> Create(const SdlBackendOptions& options = {},
                                            std::string* error = nullptr);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Applies time.vSyncCount, waits out 1/targetFrameRate when vertical sync is off (1/300 s
  // when it is on, against drivers that do not wait), and returns the real seconds since the
  // previous frame start (at most 0.25; 1/targetFrameRate or 1/60 for the first frame).
  double BeginFrame(const Time& time) override;
  void PollInput(InputFrame& frame) override;
  bool WantsDrawList() const override { return true; }
  void Present(const DrawList& list) override;
  AudioDevice* audio() override;

  int outputWidth() const { return outputW_; }  // renderer output, pixels
  int outputHeight() const { return outputH_; }
  bool vSyncActive() const { return vSyncActive_; }  // the renderer waits for vertical blanks
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  struct FingerSlot {
    int64_t touch, finger;  // SDL's identifiers
    int id;                 // the small id the game sees
    Vec2 position;
  };

  SdlBackend() = default;
  void Handle(const SDL_Event& e);
  void RefreshSizes();
  int FingerId(int64_t touch, int64_t finger) const;
  void LoseFocus();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoStarted_ = false;
  std::unique_ptr<SdlDrawer> drawer_;
  std::unique_ptr<SdlAudioDevice> audio_;
  TouchTracker tracker_;
  std::vector<FingerSlot> fingers_;
  std::vector<int> liftedIds_;  // lifted, but still known to the tracker: not given out yet
  bool mouseHeld_ = false;
  Vec2 mouse_{};
  int windowW_ = 0, windowH_ = 0, outputW_ = 0, outputH_ = 0;
  int vSync_ = -1;
  bool vSyncActive_ = false;
  uint64_t lastStart_ = 0;
  bool started_ = false;
};

}  // namespace cw
