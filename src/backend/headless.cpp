/*
 * Hands the scripted input over once, then empties it so nothing repeats next frame.
 */
#include "backend/headless.h"

namespace cw {

void HeadlessBackend::PollInput(InputFrame& frame) {
  frame = std::move(next);
  frame.screenWidth = width_;
  frame.screenHeight = height_;
  frame.pixelsPerPoint = pixelsPerPoint;
  frame.safeArea = safeArea;
  next = InputFrame{};
}

}  // namespace cw
