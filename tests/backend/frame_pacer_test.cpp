// The window's schedule on a clock of the test's own: frames at the game's rate on absolute
// deadlines (late wake-ups do not add up, a stall is not followed by a burst), presents at most
// once per display refresh, and the absolute sleep.
#include "backend/frame_pacer.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// Runs frames for `seconds` of the test clock, each waking `late` seconds after its deadline;
// counts frames and presents.
struct Schedule {
  int frames = 0, presents = 0;
  double lastStart = 0;
};
Schedule Simulate(FramePacer& pacer, double period, double refresh, double seconds, double late,
                  double start = 100) {
  Schedule run;
  double now = start;
  pacer.Start(now, now, period);
  run.presents += pacer.TakePresent(now, refresh) ? 1 : 0;
  ++run.frames;
  while (true) {
    const double deadline = pacer.NextDeadline(period);
    now = (deadline > now ? deadline : now) + late;
    if (now >= start + seconds) break;
    pacer.Start(now, deadline, period);
    run.presents += pacer.TakePresent(now, refresh) ? 1 : 0;
    ++run.frames;
    run.lastStart = now;
  }
  return run;
}

TEST(FramePacerTest, FramesRunAtTheGameRateAndPresentsFollowTheRefresh) {
  FramePacer pacer;
  Schedule run = Simulate(pacer, 1.0 / 240, 1.0 / 60, 1.0, 0.0002);
  EXPECT_NEAR(run.frames, 240, 1) << "wake-ups 0.2 ms late do not slow the schedule down";
  EXPECT_NEAR(run.presents, 60, 1);
}

TEST(FramePacerTest, FramesSlowerThanTheRefreshAreEachPresented) {
  FramePacer pacer;
  Schedule run = Simulate(pacer, 1.0 / 50, 1.0 / 60, 1.0, 0.0001);
  EXPECT_NEAR(run.frames, 50, 1);
  EXPECT_EQ(run.presents, run.frames);
}

TEST(FramePacerTest, WithoutARefreshEveryFrameIsPresented) {
  FramePacer pacer;
  Schedule run = Simulate(pacer, 1.0 / 240, 0, 0.5, 0);
  EXPECT_EQ(run.presents, run.frames);
}

TEST(FramePacerTest, TheFirstFrameLastsNothingAndEachNextItsRealTime) {
  FramePacer pacer;
  EXPECT_EQ(pacer.Start(5, 5, 0.01), 0);
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(0.01), 5.01);
  EXPECT_NEAR(pacer.Start(5.0103, 5.01, 0.01), 0.0103, 1e-12);
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(0.01), 5.02) << "the deadline, not the late start";
}

TEST(FramePacerTest, AStallStartsTheScheduleAfreshInsteadOfCatchingUp) {
  FramePacer pacer;
  const double p = 1.0 / 240;
  pacer.Start(0, 0, p);
  EXPECT_TRUE(pacer.TakePresent(0, 1.0 / 60));
  // The next frame was due at p but starts half a second later (a window drag, a debugger).
  EXPECT_NEAR(pacer.Start(0.5, p, p), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(p), 0.5 + p);
  EXPECT_TRUE(pacer.TakePresent(0.5, 1.0 / 60));
  // Presents go on a refresh apart from there, not once a frame to make up for the stall.
  EXPECT_FALSE(pacer.TakePresent(0.5 + p, 1.0 / 60));
  EXPECT_TRUE(pacer.TakePresent(0.5 + 4 * p, 1.0 / 60));
}

TEST(FramePacerTest, WithoutAPeriodFramesDoNotWait) {
  FramePacer pacer;
  pacer.Start(1, 1, 0);
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(0), 1);
  pacer.Start(1.5, 1, 0);
  EXPECT_DOUBLE_EQ(pacer.NextDeadline(0), 1.5);
}

TEST(SleepUntilTest, WakesAtTheDeadlineAndNotBefore) {
  const double deadline = SteadyNow() + 0.003;
  SleepUntil(deadline);
  EXPECT_GE(SteadyNow(), deadline);
  const double before = SteadyNow();
  SleepUntil(before - 1);  // in the past: no wait at all
  EXPECT_LT(SteadyNow() - before, 0.5);
}

}  // namespace
}  // namespace cw
