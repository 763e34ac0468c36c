// What a platform must provide to run the game: input, frame pacing, drawing a draw list and
// an audio device. One implementation per target: headless (tests, the scenario runner),
// SDL (the desktop window) and the web page. Game code never sees a backend.
#pragma once

#include <vector>

#include "platform/draw_list.h"
#include "platform/input.h"

namespace cw {

class AudioDevice;
class Engine;
class Time;

// Sees every frame that the frame loop runs through a backend: its real seconds and its input
// before the engine runs it, and the engine after it. A tap may change both: a bot adds the
// input it chose, a replay recorder writes down what it sees (and may round the time step).
class FrameTap {
 public:
  virtual ~FrameTap() = default;
  virtual void BeforeFrame(Engine& engine, double& realSeconds, InputFrame& input) = 0;
  virtual void AfterFrame(Engine& engine) { (void)engine; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Waits as the time's pacing wishes ask (target frame rate, vertical sync) and returns the
  // real seconds that the frame now starting lasts.
  virtual double BeginFrame(const Time& time) = 0;
  // Moves the input gathered since the last call into `frame`, with the screen size.
  virtual void PollInput(InputFrame& frame) = 0;
  // Whether Present wants a draw list this frame (a headless run draws only on demand).
  virtual bool WantsDrawList() const = 0;
  virtual void Present(const DrawList& list) = 0;
  virtual AudioDevice* audio() = 0;

  // The taps of the frames run through this backend, in this order (not owned).
  std::vector<FrameTap*> taps;
};

}  // namespace cw
