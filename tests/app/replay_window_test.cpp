// The replay window shows the recorded screen's picture at the window's own size: scaled as a
// whole (texts rasterised at their new size), centred where the shapes differ, and drawn by the
// window's software rasteriser as well as by its GPU renderer. A recording that ends while a
// panel moves leaves its last picture settled, the game itself as recorded.
#include "app/replay_window.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "backend/sdl_backend.h"
#include "flow/game_manager.h"
#include "platform/atlas.h"
#include "platform/draw_list.h"
#include "platform/text_metrics.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

// A recorded phone screen: a dark background with a yellow square and a text at (540, 960).
DrawList Recorded() {
  DrawList list;
  list.Reset(1080, 1920, Color::Hex(0x102030));
  const Vec2 corners[4] = {{200, 400}, {400, 400}, {400, 600}, {200, 600}};
  const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
  list.AddQuad(corners, r.u0, r.v0, r.u1, r.v1, Color::Hex(0xF0E442));
  DrawText t;
  t.text = "X1.0";
  t.pixelSize = 60;
  t.outlineWidth = 4;
  t.transform = Affine2::Translate(540, 960);
  list.AddText(t);
  return list;
}

TEST(ReplayPictureTest, ARecordedScreenIsScaledWholeOntoTheWindow) {
  DrawList fitted = FitToWindow(Recorded(), 540, 960);
  EXPECT_EQ(fitted.width, 540);
  EXPECT_EQ(fitted.height, 960);
  EXPECT_EQ(fitted.commands.size(), Recorded().commands.size());
  ASSERT_EQ(fitted.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(fitted.vertices[0].x, 100);
  EXPECT_FLOAT_EQ(fitted.vertices[2].y, 300);
  ASSERT_EQ(fitted.texts.size(), 1u);
  const DrawText& t = fitted.texts[0];
  EXPECT_FLOAT_EQ(t.pixelSize, 30) << "rasterised at the size it is seen";
  EXPECT_FLOAT_EQ(t.outlineWidth, 2);
  Vec2 anchor = t.transform.Apply({0, 0});
  EXPECT_FLOAT_EQ(anchor.x, 270);
  EXPECT_FLOAT_EQ(anchor.y, 480);
  Vec2 edge = t.transform.Apply({30, 0});  // half the line's height away, at the new size
  EXPECT_FLOAT_EQ(edge.x, 300);
}

TEST(ReplayPictureTest, AnotherShapeOfWindowShowsTheWholeScreenInTheMiddle) {
  // A window wider than the recording: the picture keeps its shape, with bars at the sides.
  DrawList fitted = FitToWindow(Recorded(), 700, 960);
  EXPECT_EQ(fitted.width, 700);
  EXPECT_FLOAT_EQ(fitted.vertices[0].x, 80 + 100);
  EXPECT_FLOAT_EQ(fitted.vertices[0].y, 200);
  EXPECT_FLOAT_EQ(fitted.texts[0].transform.Apply({0, 0}).x, 350);
  // Taller: bars above and below.
  fitted = FitToWindow(Recorded(), 540, 1200);
  EXPECT_FLOAT_EQ(fitted.vertices[0].y, 120 + 200);
  // The same size: the very same list.
  fitted = FitToWindow(Recorded(), 1080, 1920);
  EXPECT_FLOAT_EQ(fitted.vertices[0].x, 200);
  EXPECT_FLOAT_EQ(fitted.texts[0].pixelSize, 60);
}

// The replay's state and keys, and its end, stand in a bar of their own under the game's
// picture, never over the game's panels or HUD, and fit the window's width.
TEST(ReplayPictureTest, TheReplaysWordsStandInABarUnderTheGame) {
  for (int width : {360, 540, 1000}) {
    SCOPED_TRACE(width);
    const int height = 960, bar = ReplayBarHeight(height);
    const std::string end = "End of the replay: close the window";
    DrawList shown = ReplayScreen(Recorded(), width, height, end, true);
    EXPECT_EQ(shown.width, width);
    EXPECT_EQ(shown.height, height);
    DrawList game = FitToWindow(Recorded(), width, height - bar);
    for (size_t i = 0; i < game.vertices.size(); ++i)
      EXPECT_LE(shown.vertices[i].y, static_cast<float>(height - bar));
    ASSERT_EQ(shown.texts.size(), 2u);
    const DrawText& words = shown.texts.back();
    EXPECT_EQ(words.text, end);
    Vec2 at = words.transform.Apply({0, 0});
    EXPECT_GT(at.y - words.pixelSize / 2, static_cast<float>(height - bar));
    EXPECT_LT(at.y + words.pixelSize / 2, static_cast<float>(height));
    EXPECT_LE(MeasureText(words.text, words.pixelSize, words.bold), 0.95f * width);
  }
}

// The window draws with our rasteriser where GL is software only (here: no GL at all), and
// that path draws nothing of a list whose size is not the window's.
TEST(ReplayPictureTest, TheSoftwareWindowDrawsTheRecordedScreen) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto window = SdlBackend::Create({.width = 540, .height = 960}, &error);
  ASSERT_NE(window, nullptr) << error;
  ASSERT_TRUE(window->rasterPath());
  InputFrame frame;
  window->PollInput(frame);
  window->Present(FitToWindow(Recorded(), window->outputWidth(), window->outputHeight()));
  ASSERT_EQ(window->presentCount(), 1);
  SDL_Surface* s = SDL_GetWindowSurface(window->window());
  auto at = [&](int x, int y) {
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return (r << 16) | (g << 8) | b;
  };
  EXPECT_EQ(at(150, 250), 0xF0E442) << "the square, at half its place";
  EXPECT_EQ(at(20, 20), 0x102030);
}

struct SettleCase {
  const char* name;
  bool resume;  // the recording ends as the pause panel shrinks away after Resume
};

void PrintTo(const SettleCase& c, std::ostream* os) {
  *os << c.name;
}

class SettleTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleTest, ARecordingThatEndsMidAnimationShowsThePanelSettled) {
  const SettleCase& c = GetParam();
  testing::Game g(testing::GameOptions{.levelNum = 3});
  ASSERT_TRUE(g.StepUntilPiece());
  g.Click("Pause");
  g.Step(c.resume ? 30 : 4);
  if (c.resume) {
    g.Click("Resume");
    g.Step(4);
  }
  GameManager& gm = *g.manager();
  ASSERT_TRUE(gm.panelsMoving()) << "the recording ends mid-animation";
  const double gameTime = g.engine().time().time();
  const Vec3 piece = g.piece()->transform().Position();

  EXPECT_GT(SettleForLastPicture(g.engine()), 0);
  EXPECT_FALSE(gm.panelsMoving());
  GameObject& panel = *gm.gamePauseObj;
  if (c.resume) {
    EXPECT_FALSE(panel.activeSelf()) << "gone, as it would have gone";
  } else {
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(panel.transform().localScale, (Vec3{1, 1, 1})) << "grown in";
    EXPECT_EQ(panel.transform().localRotation, Quat::Identity()) << "upright";
  }
  EXPECT_EQ(g.engine().time().time(), gameTime) << "the game stands as recorded";
  EXPECT_EQ(g.piece()->transform().Position(), piece);
  EXPECT_EQ(SettleForLastPicture(g.engine()), 0) << "nothing left to settle";
}

INSTANTIATE_TEST_SUITE_P(Endings, SettleTest,
                         ::testing::Values(SettleCase{"while the pause panel grows in", false},
                                           SettleCase{"while it shrinks away", true}),
                         test::CaseName());

}  // namespace
}  // namespace cw
