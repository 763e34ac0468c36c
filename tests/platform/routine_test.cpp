// Routines: the first step at once, one step a frame, waits on game and real time, waiting
// for another routine, and their life with their owner.
#include "platform/routine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace cw {
namespace {

// Adds nothing to Component: the tests need only something that can start routines, be disabled
// and be removed with its object.
class Owner : public Component {};

// Runs whole engine frames with empty input. At the default dt, n frames advance real time by n *
// 0.1 s, which is what the timed tests count on.
void Step(Engine& e, int frames = 1, double dt = 0.1) {
  for (int i = 0; i < frames; ++i) e.Frame(dt, InputFrame{});
}

// Never ends by itself. It counts before it waits, so after its start and n frames the counter
// stands at n + 1. The coroutine keeps the pointer, so the counter must outlive the last frame
// stepped.
Routine CountFrames(int* steps) {
  for (;;) {
    ++*steps;
    co_await NextFrame();
  }
}

TEST(RoutineTest, FirstStepRunsAtOnceThenOneStepPerFrame) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  int steps = 0;
  owner.StartRoutine(CountFrames(&steps));
  EXPECT_EQ(steps, 1);
  Step(e, 3);
  EXPECT_EQ(steps, 4);
}

// The "begin" entry is written before the wait, which lets a test tell a routine that is waiting
// from one that never started.
Routine WaitBoth(std::vector<std::string>* journal) {
  journal->push_back("begin");
  co_await WaitForSeconds(0.25f);
  journal->push_back("game");
}

Routine WaitReal(std::vector<std::string>* journal) {
  co_await WaitForSecondsRealtime(0.25f);
  journal->push_back("real");
}

TEST(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZeroWhileRealTimeOnesGoOn) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  std::vector<std::string> journal;
  // The scale is set before the first frame, so no game time builds up before the waits begin.
  e.time().SetTimeScale(0);
  Step(e);  // the frame whose clock the waits start from
  owner.StartRoutine(WaitBoth(&journal));
  owner.StartRoutine(WaitReal(&journal));
  // Two frames make 0.2 s of real time, short of the 0.25 s asked for, so neither wait may end
  // yet.
  Step(e, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"begin"}));
  Step(e, 1);  // 0.3 s of real time
  EXPECT_EQ(journal, (std::vector<std::string>{"begin", "real"}));
  Step(e, 10);
  EXPECT_EQ(journal.size(), 2u) << "no game time has passed";
  // The game wait still has its full 0.25 s to go, as the thirteen frames at scale zero counted
  // for nothing. Two frames bring 0.2 s, and the third brings 0.3 s and ends it.
  e.time().SetTimeScale(1);
  Step(e, 2);
  EXPECT_EQ(journal.size(), 2u);
  Step(e, 1);
  EXPECT_EQ(journal.back(), "game");
}

// Steps of 0.125 s and the wait of 0.25 s are exact in binary, so the clock lands precisely on the
// end of the wait: started at 0.125, due at 0.375. A comparison that demanded more than the due
// time would end one frame late.
TEST(RoutineTest, TimedWaitEndsInTheFirstFrameWhoseClockHasReachedIt) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  std::vector<std::string> journal;
  Step(e, 1, 0.125);
  owner.StartRoutine(WaitBoth(&journal));
  Step(e, 1, 0.125);
  EXPECT_EQ(journal.size(), 1u);
  Step(e, 1, 0.125);  // exactly 0.25 s later
  EXPECT_EQ(journal.size(), 2u);
}

TEST(RoutineTest, RunsOnWhileItsComponentIsDisabled) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  int steps = 0;
  owner.StartRoutine(CountFrames(&steps));
  // Disabling comes after the first step, so the expected 3 is that step plus one for each of the
  // two frames.
  owner.enabled = false;
  Step(e, 2);
  EXPECT_EQ(steps, 3);
}

// Counts its living instances through the pointer. As a local of a coroutine it shows whether the
// coroutine's frame still exists, which a step counter cannot tell from a routine that is merely
// no longer resumed.
struct Tracker {
  int* alive;
  explicit Tracker(int* a) : alive(a) { ++*alive; }
  ~Tracker() { --*alive; }
};

// The loop has no exit, so the tracker's destructor runs only when the suspended coroutine is
// destroyed from outside.
Routine HoldTracker(int* alive, int* steps) {
  Tracker t(alive);
  for (;;) {
    ++*steps;
    co_await NextFrame();
  }
}

TEST(RoutineTest, EndsWithoutFurtherStepsWhenItsObjectIsRemoved) {
  Engine e;
  GameObject& o = e.Create("O");
  auto& owner = o.AddComponent<Owner>();
  int alive = 0, steps = 0;
  owner.StartRoutine(HoldTracker(&alive, &steps));
  EXPECT_EQ(alive, 1);
  e.Destroy(o);
  Step(e);  // removal at the end of this frame; the routine had its step before it
  EXPECT_EQ(alive, 0) << "the routine's frame is gone with its owner";
  // The baseline is taken after the frame of the removal, because the routine may still step in
  // that frame.
  int before = steps;
  Step(e, 2);
  EXPECT_EQ(steps, before);
  EXPECT_EQ(e.routines().count(), 0u);
}

Routine Child(std::vector<std::string>* journal) {
  journal->push_back("child first");
  co_await NextFrame();
  journal->push_back("child second");
}

// Awaits two children in a row, so the step that ends the first child must also carry the parent
// on into the second.
Routine Parent(std::vector<std::string>* journal) {
  journal->push_back("parent first");
  co_await Child(journal);
  journal->push_back("parent after child");
  co_await Child(journal);
  journal->push_back("parent end");
}

TEST(RoutineTest, AwaitingAnotherRoutineStartsItAtOnceAndGoesOnWhenItEnds) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  std::vector<std::string> journal;
  owner.StartRoutine(Parent(&journal));
  EXPECT_EQ(journal, (std::vector<std::string>{"parent first", "child first"}));
  // One frame does four things: the child ends, the parent resumes, it starts the second child,
  // and that child runs up to its own wait. Handing over costs no extra frame.
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"parent first", "child first", "child second",
                                               "parent after child", "child first"}));
  Step(e);
  EXPECT_EQ(journal.back(), "parent end");
  EXPECT_EQ(e.routines().count(), 0u);
}

// With waits false it finishes without ever suspending, so whoever awaits it has to go on although
// no later frame will resume the leaf.
Routine Leaf(std::vector<std::string>* journal, bool waits) {
  journal->push_back("leaf");
  if (waits) co_await NextFrame();
  journal->push_back("leaf end");
}

// Puts a leaf that waits between two that do not, covering an immediate end both at the start and
// in the middle of a later frame's step.
Routine Middle(std::vector<std::string>* journal) {
  co_await Leaf(journal, false);  // ends within its first step
  co_await Leaf(journal, true);
  co_await Leaf(journal, false);
  journal->push_back("middle end");
}

Routine Outer(std::vector<std::string>* journal) {
  co_await Middle(journal);
  journal->push_back("outer after middle");
  co_await NextFrame();
  journal->push_back("outer end");
}

TEST(RoutineTest, EndingRoutinesHandOverThroughEveryLevelInTheSameStep) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  std::vector<std::string> journal;
  owner.StartRoutine(Outer(&journal));
  // The first leaf ends at once and the second stops at its wait, all within StartRoutine.
  EXPECT_EQ(journal, (std::vector<std::string>{"leaf", "leaf end", "leaf"}));
  journal.clear();
  // The waiting leaf ends, the third runs through, then Middle ends and Outer resumes up to its
  // own NextFrame. Three levels unwind in a single frame.
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"leaf end", "leaf", "leaf end", "middle end",
                                               "outer after middle"}));
  // Only Outer is still alive here, suspended at its wait.
  EXPECT_EQ(e.routines().count(), 1u);
  Step(e);
  EXPECT_EQ(journal.back(), "outer end");
  EXPECT_EQ(e.routines().count(), 0u);
}

// The co_return is what makes this function a coroutine, as it has no co_await.
Routine Immediate(int* steps) {
  ++*steps;
  co_return;
}

TEST(RoutineTest, ARoutineThatNeverWaitsEndsWithinItsStart) {
  Engine e;
  auto& owner = e.Create("O").AddComponent<Owner>();
  int steps = 0;
  owner.StartRoutine(Immediate(&steps));
  EXPECT_EQ(steps, 1);
  // No frame has been stepped, so the finished routine must be dropped by the start itself.
  EXPECT_EQ(e.routines().count(), 0u);
}

}  // namespace
}  // namespace cw
