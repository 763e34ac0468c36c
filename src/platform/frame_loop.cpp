/*
 * Both public loops repeat one shared frame helper and differ only in when they stop; each passes
 * the same draw list to all its frames.
 */
#include "platform/frame_loop.h"

#include "platform/backend.h"
#include "platform/draw_list.h"
#include "platform/engine.h"

namespace cw {

namespace {

// One frame; returns false when the user asked to quit in it.
bool RunOneFrame(Engine& engine, Backend& backend, DrawList& list) {
  double dt = backend.BeginFrame(engine.time());
  InputFrame input;
  backend.PollInput(input);
  // Saved now because the move into the engine's frame may leave input without its values.
  bool quit = input.quit;
  for (FrameTap* tap : backend.taps) tap->BeforeFrame(engine, dt, input);
  engine.Frame(dt, std::move(input));
  for (FrameTap* tap : backend.taps) tap->AfterFrame(engine);
  if (backend.WantsDrawList()) {
    engine.BuildDrawList(list);
    backend.Present(list);
  }
  return !quit;
}

}  // namespace

long RunFrames(Engine& engine, Backend& backend, long frames) {
  DrawList list;
  long run = 0;
  while (run < frames) {
    ++run;
    if (!RunOneFrame(engine, backend, list)) break;
  }
  return run;
}

long RunUntilQuit(Engine& engine, Backend& backend) {
  DrawList list;
  // Starts at 1 because the quitting frame ends the loop before ++run: a quit in the third frame
  // returns 3.
  long run = 1;
  while (RunOneFrame(engine, backend, list)) ++run;
  return run;
}

}  // namespace cw
