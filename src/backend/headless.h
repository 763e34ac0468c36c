// The headless backend: no window, a fixed frame time, input handed in by a script, and an
// audio device that records requests (tests read them; the runner keeps only what plays).
// Frames are as repeatable as the game itself.
#pragma once

#include "platform/audio.h"
#include "platform/backend.h"

namespace cw {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int width = 1080, int height = 1920) : width_(width), height_(height) {}

  double frameSeconds = 1.0 / 60.0;  // real seconds of each frame
  InputFrame next;                   // input of the next frame (its screen size is set here)
  // What the screen is like, given to every frame: pixels per point (0: unknown), the safe
  // area's insets in pixels, and whether it is played by touch (false: mouse and keys).
  float pixelsPerPoint = 0;
  Insets safeArea;
  bool touchScreen = true;

  double BeginFrame(const Time&) override { return frameSeconds; }
  void PollInput(InputFrame& frame) override;
  bool WantsDrawList() const override { return false; }
  void Present(const DrawList&) override {}
  AudioDevice* audio() override { return &audio_; }
  RecordingAudioDevice& recording() { return audio_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The screen of the frames from now on (a replay recorded in a window that was resized).
  void SetScreen(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  int width_, height_;
  RecordingAudioDevice audio_;
};

}  // namespace cw
