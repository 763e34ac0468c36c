// A button's pill, as drawn, is as large as its target: on the smallest phone at one pixel a
// point (320 x 568, as a browser on a screen without high density shows it), the settings
// panel's buttons are drawn at least 44 pixels tall, the size a finger needs. Their layout
// rectangles are that tall already (scenes/screen_test.cpp); this checks the picture.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/raster.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

struct Rgb {
  int r, g, b;
};

int Distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(TargetSizeTest, TheSettingsButtonsAreDrawnAtLeast44PointsTall) {
  constexpr int kW = 320, kH = 568;
  testing::Game g(
      testing::GameOptions{.levelNum = 3, .width = kW, .height = kH, .pixelsPerPoint = 1});
  ASSERT_TRUE(g.StepUntilPiece());
  g.Click("Pause");
  g.Step(30);
  g.Click("Settings");
  g.Step(30);
  DrawList list;
  g.engine().BuildDrawList(list);
  Rasterizer raster;
  std::vector<uint8_t> rgba;
  raster.Draw(list, nullptr, rgba);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(kW) * kH * 4);
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  };
  int measured = 0;
  for (const UIElement& e : LayoutUI(g.engine(), kW, kH)) {
    const std::string& name = e.object->name();
    if (name != "Mute" && name != "Reset" && name != "CloseSettings") continue;
    ++measured;
    // A column through the pill's left part, clear of its label; the card's face lies just
    // beyond the pill's top edge.
    Vec2 c = e.toScreen.Apply({-0.4f * e.size.x, 0});
    Vec2 top = e.toScreen.Apply({-0.4f * e.size.x, e.size.y / 2});
    const float half = std::fabs(top.y - c.y);
    const int x = static_cast<int>(c.x), cy = static_cast<int>(c.y);
    const Rgb pill = at(x, cy);
    const Rgb face = at(x, static_cast<int>(c.y - half - 6));
    ASSERT_GT(Distance(pill, face), 40) << name << ": the pill stands out from the card";
    int rows = 0;
    for (int y = static_cast<int>(c.y - half - 4); y <= static_cast<int>(c.y + half + 4); ++y)
      if (Distance(at(x, y), pill) < Distance(at(x, y), face)) ++rows;
    EXPECT_GE(rows, 44) << name << " is drawn " << rows << " pixels tall";
  }
  EXPECT_EQ(measured, 3);
}

}  // namespace
}  // namespace cw
