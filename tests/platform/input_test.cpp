// Input: phases built from raw events, taps and clicks that begin and end within one frame,
// the bottom-left, y-up convention, and the UI hit test with its clicks.
#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {
namespace {

InputFrame Take(TouchTracker& t) {
  InputFrame f;
  t.Fill(f);
  return f;
}

TEST(TouchTrackerTest, FingerGoesThroughItsPhasesFrameByFrame) {
  TouchTracker t;
  t.FingerDown(3, {10, 20});
  InputFrame f = Take(t);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[0].fingerId, 3);
  EXPECT_EQ(Take(t).touches[0].phase, TouchPhase::Stationary);
  t.FingerMove(3, {15, 5});
  f = Take(t);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(f.touches[0].position, (Vec2{15, 5}));
  t.FingerUp(3, {15, 5});
  EXPECT_EQ(Take(t).touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(Take(t).touches.empty());
}

TEST(TouchTrackerTest, ATapWithinOneFrameIsNotLost) {
  TouchTracker t;
  t.FingerDown(0, {5, 5});
  t.FingerUp(0, {5, 5});
  EXPECT_EQ(Take(t).touches.at(0).phase, TouchPhase::Began);
  EXPECT_EQ(Take(t).touches.at(0).phase, TouchPhase::Ended);

  t.MouseDown({1, 1});
  t.MouseUp({1, 1});
  InputFrame f = Take(t);
  EXPECT_TRUE(f.mouse.down && f.mouse.held && !f.mouse.up);
  f = Take(t);
  EXPECT_TRUE(f.mouse.up && !f.mouse.held && !f.mouse.down);
}

TEST(TouchTrackerTest, FirstTouchStaysFirstWhileASecondFingerComesAndGoes) {
  TouchTracker t;
  t.FingerDown(7, {1, 1});
  Take(t);
  t.FingerDown(2, {9, 9});
  InputFrame f = Take(t);
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 7);
  t.FingerUp(7, {1, 1}, /*canceled=*/true);
  f = Take(t);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  f = Take(t);
  EXPECT_EQ(f.touches.at(0).fingerId, 2);
  EXPECT_EQ(f.touches.at(0).phase, TouchPhase::Began);
}

// When the first finger lifts while a second is held, the second becomes the first touch: its
// gesture starts there, so its next moves are measured from where it then was, never from
// where the first finger began.
TEST(TouchTrackerTest, AFingerThatBecomesTheFirstTouchBeginsAGestureThere) {
  TouchTracker t;
  t.FingerDown(0, {100, 100});
  Take(t);
  t.FingerDown(1, {300, 300});
  Take(t);
  t.FingerUp(0, {100, 100});
  InputFrame f = Take(t);
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  f = Take(t);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, 1);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[0].position, (Vec2{300, 300}));
  t.FingerMove(1, {302, 300});
  EXPECT_EQ(Take(t).touches.at(0).phase, TouchPhase::Moved);
  t.FingerUp(1, {302, 300});
  EXPECT_EQ(Take(t).touches.at(0).phase, TouchPhase::Ended);
}

TEST(TouchTrackerTest, AFingerThatBecomesTheFirstTouchOnlyAsItLiftsMakesNoGesture) {
  TouchTracker t;
  t.FingerDown(0, {100, 100});
  t.FingerDown(1, {300, 300});
  Take(t);
  t.FingerUp(0, {100, 100});
  t.FingerMove(1, {320, 300});
  InputFrame f = Take(t);
  EXPECT_EQ(f.touches.at(0).phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches.at(1).phase, TouchPhase::Moved);
  t.FingerUp(1, {320, 300});
  f = Take(t);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_TRUE(Take(t).touches.empty());
}

// A canvas with one button in the bottom-left corner of the reference screen.
struct UIFixture {
  Engine engine;
  int clicks = 0;
  UIFixture() {
    GameObject& canvas = engine.Create("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& b = engine.Create("Pause", &canvas.transform());
    auto& r = b.AddComponent<UIRect>();
    r.anchor = {0, 0};
    r.size = {200, 200};
    b.AddComponent<Image>();
    b.AddComponent<Button>().AddListener([this] { ++clicks; });
  }
  void Frame(InputFrame f) { engine.Frame(1.0 / 60, std::move(f)); }
};

InputFrame TouchAt(float x, float y, TouchPhase phase) {
  InputFrame f;
  f.touches.push_back(Touch{.fingerId = 0, .position = {x, y}, .phase = phase});
  return f;
}

TEST(UIInputTest, PointsCountFromTheBottomLeftWithYUp) {
  UIFixture ui;
  // The button spans x -100..100 and y -100..100 around the bottom-left corner.
  ui.Frame(TouchAt(50, 50, TouchPhase::Began));
  EXPECT_TRUE(ui.engine.input().IsPointerOverUI(0));
  ui.Frame(TouchAt(50, 1870, TouchPhase::Moved));  // near the top-left corner
  EXPECT_FALSE(ui.engine.input().IsPointerOverUI(0));
  EXPECT_FALSE(ui.engine.input().IsPointerOverUI(5)) << "no such finger";
}

TEST(UIInputTest, ATouchThatBeginsAndEndsOnAButtonClicksIt) {
  UIFixture ui;
  ui.Frame(TouchAt(50, 50, TouchPhase::Began));
  ui.Frame(TouchAt(60, 40, TouchPhase::Ended));
  EXPECT_EQ(ui.clicks, 1);
  ui.Frame(TouchAt(50, 50, TouchPhase::Began));
  ui.Frame(TouchAt(800, 800, TouchPhase::Ended));  // slid off the button
  EXPECT_EQ(ui.clicks, 1);
  InputFrame down, up;
  down.mouse = {.down = true, .held = true, .position = {20, 20}};
  up.mouse = {.up = true, .position = {20, 20}};
  ui.Frame(down);
  ui.Frame(up);
  EXPECT_EQ(ui.clicks, 2);
}

TEST(UIInputTest, ClicksByNameReachOnlyShownButtons) {
  UIFixture ui;
  InputFrame f;
  f.clicks = {"Pause"};
  ui.Frame(f);
  EXPECT_EQ(ui.clicks, 1);
  ui.engine.Find("Pause")->SetActive(false);
  ui.Frame(f);
  EXPECT_EQ(ui.clicks, 1);
}

TEST(UIInputTest, ButtonsFollowThePanelScaleOnAWideScreen) {
  UIFixture ui;
  InputFrame f = TouchAt(1230, 1, TouchPhase::Began);  // far right, off the 1080-wide layout
  f.screenWidth = 2560;
  f.screenHeight = 1440;
  ui.Frame(f);
  EXPECT_FALSE(ui.engine.input().IsPointerOverUI(0));
  f = TouchAt(30, 30, TouchPhase::Began);
  f.screenWidth = 2560;
  f.screenHeight = 1440;
  ui.Frame(f);  // scale 0.75: the button is 150 px, centred on the corner
  EXPECT_TRUE(ui.engine.input().IsPointerOverUI(0));
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

TEST(TouchTrackerTest, APressReportsWhereItWentDownAndItsMotionFollows) {
  TouchTracker t;
  t.FingerDown(0, {100, 100});
  t.FingerMove(0, {40, 100});
  InputFrame f = Take(t);
  EXPECT_EQ(f.touches.at(0).phase, TouchPhase::Began);
  EXPECT_EQ(f.touches.at(0).position, (Vec2{100, 100}));
  f = Take(t);
  EXPECT_EQ(f.touches.at(0).phase, TouchPhase::Moved);
  EXPECT_EQ(f.touches.at(0).position, (Vec2{40, 100}));

  t.MouseDown({500, 500});
  t.MouseMove({420, 500});
  f = Take(t);
  EXPECT_TRUE(f.mouse.down);
  EXPECT_EQ(f.mouse.position, (Vec2{500, 500}));
  f = Take(t);
  EXPECT_TRUE(f.mouse.held && !f.mouse.down);
  EXPECT_EQ(f.mouse.position, (Vec2{420, 500}));
}

}  // namespace
}  // namespace cw
