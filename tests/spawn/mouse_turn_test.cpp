// The hub turns with the mouse alone on a desktop: a right-click off the panels, or a click on
// the hub, turns it as the key Q does (with the falling piece's spin reaction); a click beside
// the hub, a drag that starts on it, or either click over a button, does not. A click on the
// hub is a tap: a drag that strays and comes back, or a long hold, is none.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;

struct Press {
  const char* name;
  bool right;
  Vec2 down, up;  // where the button goes down and up, in cells from the hub's centre
  bool turns;
  Vec2 via{0, 0};  // where the held button passes on the way (cells), when `strays`
  bool strays = false;
  int heldFrames = 1;  // frames (1/60 s) the button is held between down and up
};

const Press kPresses[] = {
    {"right click on the board", true, {0, 10}, {0, 10}, true},
    {"right click on the hub", true, {0, 0}, {0, 0}, true},
    {"click on the hub", false, {0, 0}, {0, 0}, true},
    {"click near the hub's edge", false, {2.3f, -2.3f}, {2.3f, -2.3f}, true},
    {"click beside the hub", false, {4, 0}, {4, 0}, false},
    {"click above the hub", false, {0, 6}, {0, 6}, false},
    {"drag from the hub", false, {0, 0}, {4, 0}, false},
    {"press on the hub released beside it", false, {0, 0}, {0, 3.2f}, false},
    {"drag that moves the piece and comes back to the hub",
     false,
     {0, 0},
     {0, 0},
     false,
     {4, 0},
     true,
     3},
    {"drag down and back to the hub", false, {0, 0}, {0, 0}, false, {0, -4}, true, 3},
    {"quick click held a little", false, {0, 0}, {0, 0}, true, {0, 0}, false, 8},
    {"still hold of two seconds on the hub", false, {0, 0}, {0, 0}, false, {0, 0}, false, 120},
};

void PrintTo(const Press& p, std::ostream* os) {
  *os << p.name;
}

class MouseTurnTest : public ::testing::TestWithParam<Press> {
 protected:
  // The screen point (pixels, y up) of a point given in cells from the hub's centre.
  Vec2 Screen(Vec2 cells) {
    Vec3 hub = g.hub()->transform().Position();
    const Camera* cam = g.engine().MainCamera();
    Vec2 p = cam->WorldToScreen(hub + Vec3{cells.x, cells.y, 0}, 1080, 1920);
    return {p.x, 1920 - p.y};
  }
  Game g{GameOptions{.touchScreen = false}};
};

TEST_P(MouseTurnTest, TurnsTheHubLikeQWhenItIsAClickOnTheHubOrARightClick) {
  const Press& p = GetParam();
  g.Step(2);
  ASSERT_NE(g.piece(), nullptr);
  g.Sounds();
  if (p.right) {
    g.next().mouse = MouseState{.rightDown = true, .position = Screen(p.down)};
  } else {
    g.next().mouse = MouseState{.down = true, .held = true, .position = Screen(p.down)};
    g.Step();
    for (int i = 0; i < p.heldFrames; ++i) {
      Vec2 at = p.strays && i == p.heldFrames / 2 ? p.via : p.up;
      g.next().mouse = MouseState{.held = true, .position = Screen(at)};
      g.Step();
    }
    g.next().mouse = MouseState{.up = true, .position = Screen(p.up)};
  }
  g.Step();
  std::vector<std::string> sounds = g.Sounds();
  bool spinSound = std::find(sounds.begin(), sounds.end(), "Music/XuanZhuan") != sounds.end();
  EXPECT_EQ(g.spawner()->plane, p.turns ? kPlaneW : kPlaneN);
  EXPECT_EQ(g.spawner()->isSpinning, p.turns);
  EXPECT_EQ(spinSound, p.turns) << "the piece answers as it answers Q";
}

INSTANTIATE_TEST_SUITE_P(Presses, MouseTurnTest, ::testing::ValuesIn(kPresses), test::CaseName());

TEST(MouseTurnTest, NeitherClickTurnsTheHubOverAButton) {
  Game g(GameOptions{.touchScreen = false});
  g.Step(2);
  // The pause button's centre: 135 px from the right and bottom edges.
  g.next().mouse = MouseState{.rightDown = true, .position = {1080 - 135, 135}};
  g.Step();
  EXPECT_EQ(g.spawner()->plane, kPlaneN);
  // While paused the backdrop covers the hub.
  g.Click("Pause");
  g.Step(30);
  Vec3 hub = g.hub()->transform().Position();
  Vec2 p = g.engine().MainCamera()->WorldToScreen(hub, 1080, 1920);
  Vec2 at{p.x, 1920 - p.y};
  g.next().mouse = MouseState{.down = true, .held = true, .position = at};
  g.Step();
  g.next().mouse = MouseState{.up = true, .position = at};
  g.Step();
  g.next().mouse = MouseState{.rightDown = true, .position = at};
  g.Step();
  EXPECT_EQ(g.spawner()->plane, kPlaneN);
}

}  // namespace
}  // namespace cw
