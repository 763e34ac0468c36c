// Tweens: easing ends, timing on game time, sequences with offsets, yoyo loops, kill, shakes,
// adding a turn about a world axis, and tweens whose target is removed.
#include "platform/tween.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace cw {
namespace {

// Passes an empty InputFrame each time, so nothing but time moves the scene. With the default step
// a frame count reads as a time: 4 frames are 0.2 s.
void Step(Engine& e, int frames = 1, double dt = 0.05) {
  for (int i = 0; i < frames; ++i) e.Frame(dt, InputFrame{});
}

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (Ease ease :
       {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InSine, Ease::OutSine,
        Ease::InOutSine, Ease::InCubic, Ease::OutCubic, Ease::InBack, Ease::OutBack}) {
    SCOPED_TRACE(static_cast<int>(ease));
    // The ends are compared exactly, not within a tolerance, because later tests expect a finished
    // tween to stand exactly on its target. Inputs of -3 and 7 must be clamped to the ends, also
    // for the back curves.
    EXPECT_EQ(Evaluate(ease, 0), 0);
    EXPECT_EQ(Evaluate(ease, 1), 1);
    EXPECT_EQ(Evaluate(ease, -3), 0);
    EXPECT_EQ(Evaluate(ease, 7), 1);
  }
  // 1 - (1 - 0.5)² = 0.75.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutSine, 0.5f), 0.5f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "the back curve overshoots";
}

TEST(TweenTest, MoveFollowsTheDefaultCurveOnGameTimeAndCompletesOnce) {
  Engine e;
  GameObject& o = e.Create("O");
  int completed = 0;
  e.tweens().Play(MoveTween(o.transform(), {4, 0, 0},
                            TweenDef{.duration = 0.2f, .onComplete = [&] { ++completed; }}));
  // One frame is 0.05 s of 0.2 s, a quarter of the way. OutQuad gives 0.4375 there, so x is 1.75.
  // The TweenDef names no ease, which makes OutQuad the expected default.
  Step(e, 0 + 1, 0.05);  // the tween first advances in the frame after it was made
  EXPECT_NEAR(o.transform().Position().x, 4 * Evaluate(Ease::OutQuad, 0.25f), 1e-5);
  e.time().SetTimeScale(0);
  // Five frames are 0.25 s of real time, longer than the whole tween, so a tween running on real
  // time would have finished here.
  Step(e, 5);
  EXPECT_NEAR(o.transform().Position().x, 4 * Evaluate(Ease::OutQuad, 0.25f), 1e-5);
  e.time().SetTimeScale(1);
  Step(e, 3);
  EXPECT_EQ(o.transform().Position(), (Vec3{4, 0, 0}));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(e.tweens().count(), 0u);
}

TEST(TweenTest, TweenMadeDuringAFrameDoesNotAdvanceInThatFrame) {
  Engine e;
  GameObject& o = e.Create("O");
  Step(e);
  // Play alone must leave the target where it is; the one frame after it covers the whole duration
  // of 0.05 s.
  e.tweens().Play(MoveTween(o.transform(), {1, 0, 0}, TweenDef{.duration = 0.05f}));
  EXPECT_EQ(o.transform().Position().x, 0);
  Step(e);
  EXPECT_EQ(o.transform().Position().x, 1);
}

TEST(TweenTest, SequenceStartsEachTweenAtItsOffsetFromWhereTheTargetIsThen) {
  Engine e;
  GameObject& o = e.Create("Preview");
  o.transform().localScale = {0.7f, 0.7f, 0.7f};
  Sequence seq;
  // Move and scale run from 0 to 0.25 s, the tilt to 7 degrees from 0 to 0.2 s, and the turn back
  // from 0.25 to 0.30 s. No rotation runs between 0.2 and 0.25 s, so the tilt has to hold there.
  seq.Insert(0, MoveTween(o.transform(), {2, 15, 0}, {.duration = 0.25f}))
      .Insert(0, ScaleTween(o.transform(), {1, 1, 1}, {.duration = 0.25f}))
      .Insert(0, RotateTween(o.transform(), {0, 0, 7}, {.duration = 0.2f}))
      .Insert(0.25f, RotateTween(o.transform(), {0, 0, 0}, {.duration = 0.05f}));
  bool done = false;
  // Set before Play, because the sequence is moved from on the next line.
  seq.OnComplete([&] { done = true; });
  e.tweens().Play(std::move(seq));
  Step(e, 4);  // 0.2 s
  EXPECT_NEAR(o.transform().EulerAngles().z, 7, 1e-3);
  Step(e, 1);  // 0.25 s: moved and grown, still tilted
  EXPECT_EQ(o.transform().Position(), (Vec3{2, 15, 0}));
  EXPECT_EQ(o.transform().localScale, (Vec3{1, 1, 1}));
  EXPECT_NEAR(o.transform().EulerAngles().z, 7, 1e-3);
  EXPECT_FALSE(done);
  Step(e, 1);  // 0.30 s: upright
  EXPECT_NEAR(Angle(o.transform().Rotation(), Quat::Identity()), 0, 1e-3);
  EXPECT_TRUE(done);
}

TEST(TweenTest, EndlessYoyoSwingsBetweenStartAndTargetForEver) {
  Engine e;
  GameObject& o = e.Create("O");
  e.tweens().Play(ScaleTween(
      o.transform(), {1.2f, 1.2f, 1.2f},
      TweenDef{.duration = 1, .ease = Ease::InOutSine, .loops = -1, .loopType = LoopType::Yoyo}));
  // Both start beyond the far side of the range, so the first frame replaces them.
  float lo = 10, hi = 0;
  for (int i = 0; i < 80; ++i) {  // 4 s
    Step(e, 1, 0.05);
    lo = std::min(lo, o.transform().localScale.x);
    hi = std::max(hi, o.transform().localScale.x);
    // The index starts at 0, so i == 19 is the 20th frame, at 1 s, and i == 39 is at 2 s. One loop
    // is one way only; there and back takes two.
    if (i == 19) {
      EXPECT_NEAR(o.transform().localScale.x, 1.2f, 1e-4) << "peak after 1 s";
    }
    if (i == 39) {
      EXPECT_NEAR(o.transform().localScale.x, 1.0f, 1e-4) << "back after 2 s";
    }
  }
  EXPECT_GE(lo, 1.0f - 1e-5f);
  EXPECT_LE(hi, 1.2f + 1e-5f);
  EXPECT_EQ(e.tweens().count(), 1u);
}

TEST(TweenTest, KillStopsEveryTweenOfTheTargetWhereItIsWithoutCompleting) {
  Engine e;
  GameObject& o = e.Create("O");
  GameObject& other = e.Create("Other");
  bool completed = false;
  e.tweens().Play(ScaleTween(o.transform(), {2, 2, 2}, {.duration = 1, .loops = -1}));
  e.tweens().Play(MoveTween(o.transform(), {5, 0, 0},
                            {.duration = 1, .onComplete = [&] { completed = true; }}));
  e.tweens().Play(MoveTween(other.transform(), {5, 0, 0}, {.duration = 1}));
  Step(e, 4);
  // Taken 0.2 s into the tween. The 40 frames after the kill are 2 s, time enough for a surviving
  // tween to change the scale or complete the move.
  Vec3 scale = o.transform().localScale;
  // The result counts the stopped tweens: the scale and the move of this object, not the move of
  // the other, which must still arrive at 5.
  EXPECT_EQ(e.tweens().Kill(o), 2);
  Step(e, 40);
  EXPECT_EQ(o.transform().localScale, scale);
  EXPECT_FALSE(completed);
  EXPECT_EQ(other.transform().Position().x, 5);
}

TEST(TweenTest, TweenOfARemovedTargetDiesQuietly) {
  Engine e;
  GameObject& o = e.Create("O");
  bool completed = false;
  e.tweens().Play(MoveTween(o.transform(), {5, 0, 0},
                            {.duration = 0.1f, .onComplete = [&] { completed = true; }}));
  e.Destroy(o);
  // 0.25 s is well past the duration of 0.1 s, so a tween that outlived its target would have
  // called its callback by now.
  Step(e, 5);
  EXPECT_FALSE(completed);
  EXPECT_EQ(e.tweens().count(), 0u);
}

TEST(TweenTest, AddingAQuarterTurnAboutZCarriesXOntoYAndFourTurnsComeBack) {
  Engine e;
  GameObject& hub = e.Create("Hub");
  GameObject& arm = e.Create("Arm", &hub.transform());
  // The arm sits one unit from the hub, so its world position shows the turn of the hub: 90
  // degrees about z carry (1, 0, 0) to (0, 1, 0).
  arm.transform().localPosition = {1, 0, 0};
  for (int turn = 1; turn <= 4; ++turn) {
    e.tweens().Play(RotateAddTween(hub.transform(), {0, 0, 1}, 90, {.duration = 0.15f}));
    // 0.2 s for a turn of 0.15 s, so each turn has ended before the next one is added to it.
    Step(e, 4);
    Vec3 p = arm.transform().Position();
    if (turn == 1) {
      EXPECT_NEAR(p.x, 0, 1e-6);
      EXPECT_NEAR(p.y, 1, 1e-6);
    }
  }
  EXPECT_NEAR(arm.transform().Position().x, 1, 1e-5);
  EXPECT_NEAR(arm.transform().Position().y, 0, 1e-5);
}

TEST(TweenTest, ShakeStaysWithinItsStrengthAndEndsWhereItBegan) {
  Engine e;
  GameObject& cam = e.Create("Camera");
  cam.transform().localPosition = {2, 1.5f, -10};
  e.tweens().Play(
      ShakePositionTween(cam.transform(), ShakeDef{.duration = 0.3f, .strength = 0.12f}));
  bool moved = false;
  // 20 frames at 1/60 s are a third of a second, just over the 0.3 s of the shake, so the loop
  // sees all of it and its end.
  for (int i = 0; i < 20; ++i) {
    Step(e, 1, 1.0 / 60);
    Vec3 d = cam.transform().Position() - Vec3{2, 1.5f, -10};
    EXPECT_LE(Magnitude(d), 0.12f + 1e-5f);
    // Without this, a shake that never moved the camera would pass the other checks.
    moved = moved || Magnitude(d) > 0.01f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(cam.transform().Position(), (Vec3{2, 1.5f, -10}));
  EXPECT_FALSE(e.tweens().IsTweening(cam));
}

}  // namespace
}  // namespace cw
