/*
 * Feeds prepared input to the engine and runs the frame loop for whichever backend it is given.
 */
#include "platform/backend/headless.h"

#include "platform/draw_list.h"
#include "platform/engine.h"

namespace cw {

void HeadlessBackend::PollInput(InputFrame& frame) {
  frame = std::move(next);
  frame.screenWidth = width_;
  frame.screenHeight = height_;
  // A moved-from frame has no dependable content, so the next one starts fresh.
  next = InputFrame{};
}

long RunFrames(Engine& engine, Backend& backend, long frames) {
  DrawList list;
  long run = 0;
  while (frames <= 0 || run < frames) {
    double dt = backend.BeginFrame(engine.time());
    InputFrame input;
    backend.PollInput(input);
    // Read before `input` is moved away; the quitting frame still runs.
    bool quit = input.quit;
    engine.Frame(dt, std::move(input));
    ++run;
    if (backend.WantsDrawList()) {
      engine.BuildDrawList(list);
      backend.Present(list);
    }
    if (quit) break;
  }
  return run;
}

}  // namespace cw
