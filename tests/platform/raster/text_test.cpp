// The rasteriser's texts: placed about their anchor, and tinted over their outline.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atlas.h"
#include "platform/raster.h"
#include "support/draw_lists.h"
#include "support/raster_pictures.h"

namespace cw {
namespace {

using namespace test;

TEST(RasterTextTest, TextIsPlacedAboutItsAnchor) {
  // A 40 x 10 bar anchored at (100, 50): on the anchor's right, around it, or on its left;
  // across the middle of the line; turned a quarter about the anchor; mirrored; scaled.
  const Affine2 at = Affine2::Translate(100, 50);
  struct Case {
    Affine2 transform;
    TextAlign align;
    bool topHalfOnly;
    float size;
    Box want;
    const char* what;
  } const cases[] = {
      {at, TextAlign::Left, false, 10, {100, 45, 139, 54}, "left"},
      {at, TextAlign::Center, false, 10, {80, 45, 119, 54}, "centre"},
      {at, TextAlign::Right, false, 10, {60, 45, 99, 54}, "right"},
      {at * Affine2::Rotate(kPi / 2),
       TextAlign::Center,
       false,
       10,
       {95, 30, 104, 69},
       "turned a quarter"},
      {at * Affine2::Rotate(kPi / 2),
       TextAlign::Left,
       false,
       10,
       {95, 50, 104, 89},
       "turned a quarter, left"},
      {at, TextAlign::Center, true, 10, {80, 45, 119, 49}, "upper half"},
      {at * Affine2::ScaleXY(1, -1),
       TextAlign::Center,
       true,
       10,
       {80, 50, 119, 54},
       "upper half, mirrored"},
      {at * Affine2::ScaleXY(2, 2), TextAlign::Right, false, 10, {20, 40, 99, 59}, "twice as big"},
      {at, TextAlign::Center, false, 20.8f, {79, 45, 120, 54}, "a size that is not whole"},
  };
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(200, 100, Color{0, 0, 0, 1});
    list.AddText(Label(c.transform, c.align, c.size));
    BarSource source;
    source.topHalfOnly = c.topHalfOnly;
    Picture p = Draw(list, &source);
    Box box = LitBox(p);
    EXPECT_NEAR(box.minX, c.want.minX, 1) << c.what;
    EXPECT_NEAR(box.minY, c.want.minY, 1) << c.what;
    EXPECT_NEAR(box.maxX, c.want.maxX, 1) << c.what;
    EXPECT_NEAR(box.maxY, c.want.maxY, 1) << c.what;
    EXPECT_EQ(p.At((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2),
              (Rgba{255, 255, 255, 255}))
        << c.what;
  }
}

TEST(RasterTextTest, TextIsTintedOverItsOutline) {
  DrawList list;
  list.Reset(200, 100, Color{0, 0, 0, 1});
  DrawText t = Label(Affine2::Translate(100.5f, 50.25f), TextAlign::Left);
  t.color = {0, 1, 0, 0.5f};
  t.outline = {1, 0, 0, 1};
  t.outlineWidth = 3;
  list.AddText(t);
  BarSource source;
  Picture p = Draw(list, &source);
  // The fill is drawn over the outline, which shows only around it.
  ExpectNear(p.At(120, 50), Over({255, 0, 0, 255}, t.color), 1, "fill over outline");
  ExpectNear(p.At(98, 50), {255, 0, 0, 255}, 1, "the outline beside the fill");
  ExpectNear(p.At(120, 44), {255, 0, 0, 255}, 1, "the outline above the fill");
  ExpectNear(p.At(95, 50), {0, 0, 0, 255}, 0, "past the outline");

  // No outline width, or a clear outline: the source is not asked for one.
  for (float width : {0.0f, 2.0f}) {
    source.calls = 0;
    list.texts[0].outlineWidth = width;
    list.texts[0].outline.a = width > 0 ? 0 : 1;
    Draw(list, &source);
    EXPECT_EQ(source.calls, 1);
  }
  // Without a source, texts are left out.
  EXPECT_EQ(LitBox(Draw(list)).maxX, -1);
}

}  // namespace
}  // namespace cw
