// The frame loop's taps: each sees a frame's time and input before the engine runs it, in the
// order given, may change them, and sees the engine after the frame.
#include "platform/frame_loop.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/headless.h"
#include "platform/engine.h"

namespace cw {
namespace {

struct Tap : FrameTap {
  Tap(std::string n, std::vector<std::string>* s) : name(std::move(n)), seen(s) {}
  std::string name;
  std::vector<std::string>* seen;
  void BeforeFrame(Engine& engine, double& dt, InputFrame& input) override {
    seen->push_back(name + " before frame " + std::to_string(engine.time().frameCount() + 1) +
                    " keys " + std::to_string(input.keysDown.size()));
    dt *= 2;
    input.keysDown.push_back(Key::Q);
  }
  void AfterFrame(Engine& engine) override {
    seen->push_back(name + " after frame " + std::to_string(engine.time().frameCount()) +
                    (engine.input().GetKeyDown(Key::Q) ? " with Q" : ""));
  }
};

TEST(FrameLoopTest, TapsSeeAndMayChangeEveryFrame) {
  Engine engine;
  HeadlessBackend backend;
  backend.frameSeconds = 0.25;
  std::vector<std::string> seen;
  Tap first("first", &seen), second("second", &seen);
  backend.taps = {&first, &second};
  RunFrames(engine, backend, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "first before frame 1 keys 0", "second before frame 1 keys 1",
                      "first after frame 1 with Q", "second after frame 1 with Q"}));
  EXPECT_DOUBLE_EQ(engine.time().realtimeAsDouble(), 1.0) << "both doubled the time step";
}

}  // namespace
}  // namespace cw
