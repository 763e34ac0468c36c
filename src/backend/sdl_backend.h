// The desktop backend: a resizable portrait window at its real pixel size (sharp on high-DPI
// screens), mouse, touch and keys as input, and sound through SdlAudioDevice. Frames run at the
// game's rate on an absolute schedule of sleeps; a frame reaches the screen at most once per
// display refresh, and not at all when it looks as the last one did. Drawing goes through an
// accelerated SDL renderer, or, where the only GL draws on the CPU anyway, through our own
// rasteriser straight into the window's surface. Phones and the web page have backends of
// their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/frame_pacer.h"
#include "platform/backend.h"
#include "platform/draw_list.h"
#include "platform/math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace cw {

class Rasterizer;
class SdlDrawer;
class SdlAudioDevice;
class SdlTextSource;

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

// Whether two lists draw the same picture (the same commands, vertices and texts, bit for bit).
bool SameDrawing(const DrawList& a, const DrawList& b);

// How the window draws. Auto: Raster where OnlySoftwareGl(), else Accelerated, falling back to
// Raster when the renderer SDL gives turns out to draw on the CPU.
enum class SdlRenderPath { Auto, Raster, Accelerated };

// Whether GL here can only draw on the CPU (Mesa's llvmpipe and the like): LIBGL_ALWAYS_SOFTWARE
// is set, or, on Linux, there is no GPU device to draw with. Elsewhere: false.
bool OnlySoftwareGl();

struct SdlBackendOptions {
  int width = 540, height = 960;  // window size in points; shrunk to fit a smaller display
  std::string title = "Crosswell";
  SdlRenderPath render = SdlRenderPath::Auto;
};

class SdlBackend : public Backend {
 public:
  // The smallest window, in points: below this the game's texts and buttons would be too small
  // to use. Lowered to what fits on a smaller display.
  static constexpr int kMinWidth = 360, kMinHeight = 640;
  static constexpr int kDefaultRefreshRate = 60;  // Hz, when the display does not say

  // Opens the window, its renderer and the audio device; nullptr with `error` set when there is
  // no window. SDL_VIDEODRIVER=offscreen or dummy need no display; without them, and without a
  // display (no DISPLAY, no WAYLAND_DISPLAY), there is no window, rather than an invisible one.
  static std::unique_ptr<SdlBackend> Create(const SdlBackendOptions& options = {},
                                            std::string* error = nullptr);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Sleeps until the frame is due: 1/targetFrameRate after the last one's deadline while
  // vertical sync is off; with it on, the renderer waits for the display (at most 300 frames a
  // second, against drivers that do not wait), and without a renderer that can, frames follow
  // the display's refresh. Returns the real seconds since the previous frame start (at most
  // 0.25; 1/targetFrameRate or 1/60 for the first frame). Decides whether this frame presents.
  double BeginFrame(const Time& time) override;
  void PollInput(InputFrame& frame) override;
  // True on frames that reach the screen: at most one per display refresh.
  bool WantsDrawList() const override { return presentDue_; }
  void Present(const DrawList& list) override;
  AudioDevice* audio() override;

  int outputWidth() const { return outputW_; }  // drawing size, pixels
  int outputHeight() const { return outputH_; }
  int windowWidth() const { return windowW_; }  // window size, points
  int windowHeight() const { return windowH_; }
  // Whether the window came out smaller than asked (a display too small for it).
  bool smallerThanAsked() const { return windowW_ < askedW_ || windowH_ < askedH_; }
  float pixelsPerPoint() const;
  bool vSyncActive() const { return vSyncActive_; }  // the renderer waits for vertical blanks
  // Draws through our rasteriser into the window's surface (else through `renderer()`).
  bool rasterPath() const { return renderer_ == nullptr; }
  int refreshRate() const { return refreshRate_; }  // Hz
  long presentCount() const { return presents_; }   // pictures put on the screen
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  struct FingerSlot {
    int64_t touch, finger;  // SDL's identifiers
    int id;                 // the small id the game sees
    Vec2 position;
  };

  SdlBackend() = default;
  bool OpenWindow(const SdlBackendOptions& options, bool gl, std::string* error);
  void CloseWindow();
  void Handle(const SDL_Event& e);
  void RefreshSizes();
  void RefreshRefreshRate();
  void KeepMinimumSize();
  int FingerId(int64_t touch, int64_t finger) const;
  void LoseFocus();
  bool PresentRaster(const DrawList& list);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoStarted_ = false;
  std::unique_ptr<SdlDrawer> drawer_;
  std::unique_ptr<Rasterizer> rasterizer_;
  std::unique_ptr<SdlTextSource> texts_;
  std::vector<uint8_t> picture_;         // what the rasteriser drew last, kept for the next present
  SDL_Surface* shownSurface_ = nullptr;  // the surface the picture was last copied to
  std::unique_ptr<SdlAudioDevice> audio_;
  TouchTracker tracker_;
  std::vector<FingerSlot> fingers_;
  std::vector<int> liftedIds_;  // lifted, but still known to the tracker: not given out yet
  bool mouseHeld_ = false;
  Vec2 mouse_{};
  int windowW_ = 0, windowH_ = 0, outputW_ = 0, outputH_ = 0;
  int askedW_ = 0, askedH_ = 0;  // window size asked, points
  int vSync_ = -1;
  bool vSyncActive_ = false;
  int refreshRate_ = kDefaultRefreshRate;
  int regrowTries_ = 2;
  FramePacer pacer_;
  bool presentDue_ = true;
  bool redraw_ = true;  // the window lost its picture (shown, exposed, resized)
  DrawList shown_;      // what is on the screen
  long presents_ = 0;
};

}  // namespace cw
