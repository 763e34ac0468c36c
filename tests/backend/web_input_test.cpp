// The web page's input without a browser: CSS points to pixels with y up on high-density
// screens, DOM key names, and touch identifiers to small finger ids through the tracker.
#include "backend/web_input.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace cw {
namespace {

struct PointCase {
  const char* name;
  double x, y;  // CSS pixels
  Vec2 want;
};

void PrintTo(const PointCase& c, std::ostream* os) {
  *os << c.name;
}

class CssPointTest : public testing::TestWithParam<PointCase> {};

// A 390 x 844 CSS-pixel canvas at devicePixelRatio 2: 780 x 1688 pixels.
TEST_P(CssPointTest, MapsToWholePixelsWithTheOriginBottomLeft) {
  const PointCase& c = GetParam();
  EXPECT_EQ(CssPointToPixel(c.x, c.y, 390, 844, 780, 1688), c.want);
}

INSTANTIATE_TEST_SUITE_P(Points, CssPointTest,
                         testing::Values(PointCase{"TopLeft", 0, 0, {0, 1688}},
                                         PointCase{"BottomRightEdge", 390, 844, {779, 1}},
                                         PointCase{"Middle", 195, 422, {390, 844}},
                                         PointCase{"HalfCssPixel", 10.5, 20.25, {21, 1648}},
                                         PointCase{"OutsideIsClamped", -5, 900, {0, 1}}),
                         test::CaseName());

TEST(WebKeysTest, NamesTheGameKeysAndNothingElse) {
  EXPECT_EQ(KeyFromDom("q", "KeyQ"), Key::Q);
  EXPECT_EQ(KeyFromDom("й", "KeyQ"), Key::Q) << "the key's place counts on other layouts";
  EXPECT_EQ(KeyFromDom("Escape", "Escape"), Key::Escape);
  EXPECT_EQ(KeyFromDom("ArrowLeft", "ArrowLeft"), Key::Left);
  EXPECT_EQ(KeyFromDom("ArrowRight", "ArrowRight"), Key::Right);
  EXPECT_EQ(KeyFromDom("ArrowUp", "ArrowUp"), Key::Up);
  EXPECT_EQ(KeyFromDom("ArrowDown", "ArrowDown"), Key::Down);
  EXPECT_EQ(KeyFromDom(" ", "Space"), Key::Space);
  EXPECT_EQ(KeyFromDom("Enter", "Enter"), Key::Enter);
  EXPECT_EQ(KeyFromDom("Enter", "NumpadEnter"), Key::Enter);
  EXPECT_EQ(KeyFromDom("a", "KeyA"), std::nullopt);
  EXPECT_EQ(KeyFromDom("Tab", "Tab"), std::nullopt);
}

TEST(TouchIdsTest, FirstTouchFirstWithSmallIdsWhateverTheBrowserNumbers) {
  TouchTracker tracker;
  TouchIds ids(tracker);
  ids.Down(1234567, {10, 20});
  ids.Down(-3, {30, 40});
  InputFrame f;
  tracker.Fill(f);
  ids.FrameDone(f);
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].position, (Vec2{10, 20}));
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[1].fingerId, 1);

  ids.Move(1234567, {15, 20});
  ids.Up(-3, {30, 40});
  tracker.Fill(f);
  ids.FrameDone(f);
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(f.touches[0].position, (Vec2{15, 20}));
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Ended);
  EXPECT_EQ(ids.heldCount(), 1u);
}

TEST(TouchIdsTest, AQuickTapKeepsItsIdUntilItsEndHasGoneOut) {
  TouchTracker tracker;
  TouchIds ids(tracker);
  ids.Down(7, {1, 1});
  ids.Up(7, {1, 1});
  InputFrame f;
  tracker.Fill(f);  // Began now, Ended in the next frame
  ids.FrameDone(f);
  ids.Down(8, {2, 2});
  tracker.Fill(f);
  ids.FrameDone(f);
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].fingerId, 1) << "id 0 was still on its way out";
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);

  ids.Up(8, {2, 2});
  tracker.Fill(f);
  ids.FrameDone(f);
  ids.Down(9, {3, 3});
  tracker.Fill(f);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, 0) << "free again";
}

TEST(TouchIdsTest, HidingThePageCancelsEveryHeldTouch) {
  TouchTracker tracker;
  TouchIds ids(tracker);
  ids.Down(1, {5, 5});
  InputFrame f;
  tracker.Fill(f);
  ids.FrameDone(f);
  ids.CancelAll();
  ids.Up(1, {5, 5});  // a late lift of a touch already cancelled changes nothing
  tracker.Fill(f);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(ids.heldCount(), 0u);
}

// The page's mouse is the desktop's: the right button turns the hub as a right-click there,
// the middle one does nothing, and a release without its press is not passed on.
TEST(WebMouseTest, ButtonsMeanWhatTheyMeanOnTheDesktop) {
  TouchTracker tracker;
  WebMouse mouse(tracker);
  InputFrame f;
  mouse.Handle(WebMouse::Event::Down, 2, {30, 40});
  tracker.Fill(f);
  EXPECT_TRUE(f.mouse.rightDown) << "the right button";
  EXPECT_FALSE(f.mouse.down);
  EXPECT_EQ(f.mouse.position, (Vec2{30, 40}));
  mouse.Handle(WebMouse::Event::Up, 2, {30, 40});
  mouse.Handle(WebMouse::Event::Down, 1, {30, 40});
  mouse.Handle(WebMouse::Event::Up, 1, {30, 40});
  f = InputFrame{};
  tracker.Fill(f);
  EXPECT_FALSE(f.mouse.rightDown || f.mouse.down || f.mouse.up || f.mouse.held)
      << "the middle button, and the right one's release, do nothing";
  mouse.Handle(WebMouse::Event::Down, 0, {10, 10});
  mouse.Handle(WebMouse::Event::Move, 0, {60, 10});
  f = InputFrame{};
  tracker.Fill(f);
  EXPECT_TRUE(f.mouse.down);
  EXPECT_TRUE(mouse.held());
  mouse.Release();
  f = InputFrame{};
  tracker.Fill(f);
  EXPECT_TRUE(f.mouse.up) << "hiding the page lets the held button go";
  EXPECT_FALSE(mouse.held());
}

}  // namespace
}  // namespace cw
