// The rasteriser's pixels: blending in order over the clear colour, the background gradient row
// by row, atlas sprites sampled and tinted, the same bytes from the same list (and into a
// caller's wider rows), whether rows are blended four or eight pixels at a time.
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

// Each probe picks a pixel where one blending or edge rule decides the colour. The expected values
// come from Over applied to the colour already beneath, so a wrong order or a wrong edge shows up
// at a named spot.
TEST(RasterPixelsTest, SolidQuadsBlendOverTheClearColourInOrder) {
  DrawList list;
  list.Reset(100, 100, Color{0, 0, 1, 1});
  // A quad from 10 to 40 owns pixels 10 to 39: their centres, 10.5 to 39.5, lie inside it, while
  // pixel 40 has its centre at 40.5. The probes at 39 and 40 hold both sides of that limit.
  AddRect(list, 10, 10, 40, 40, {1, 0, 0, 1});
  AddRect(list, 50, 10, 90, 40, {0, 1, 0, 0.5f});
  AddRect(list, 20, 50, 60, 90, {1, 1, 1, 1});
  // This overlaps the white quad only for x from 40 to 60, so the probe at x 50 sees black over
  // white and the one at x 70 black over blue. Drawn before the white quad, it would leave x 50
  // plain white.
  AddRect(list, 40, 50, 80, 90, {0, 0, 0, 0.25f});
  AddRect(list, 5, 92, 95, 98, {1, 0.5f, 0.2f, 0.8f});
  Picture p = Draw(list);

  const Rgba blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Probe {
    int x, y;
    Rgba want;
    const char* what;
  } const probes[] = {
      {25, 25, {255, 0, 0, 255}, "inside the red quad"},
      {10, 10, {255, 0, 0, 255}, "its top left pixel"},
      {39, 39, {255, 0, 0, 255}, "its bottom right pixel"},
      {40, 25, blue, "just right of it"},
      {25, 40, blue, "just below it"},
      {5, 5, blue, "the clear colour"},
      {70, 25, Over(blue, {0, 1, 0, 0.5f}), "half-transparent green over blue"},
      {30, 70, white, "the white quad"},
      {50, 70, Over(white, {0, 0, 0, 0.25f}), "a quarter of black over white"},
      {70, 70, Over(blue, {0, 0, 0, 0.25f}), "a quarter of black over blue"},
      {50, 95, Over(blue, {1, 0.5f, 0.2f, 0.8f}), "orange at 0.8 over blue"},
  };
  for (const Probe& probe : probes) ExpectNear(p.At(probe.x, probe.y), probe.want, 1, probe.what);
}

TEST(RasterPixelsTest, TheBackgroundGradientGoesRowByRowFromTopToBottom) {
  const Color top{1, 0, 0, 1}, bottom{0, 0.5f, 1, 1}, clear{0, 1, 0, 1};
  struct Case {
    float right;  // of the gradient quad; the picture is 64 wide
    const char* what;
  } const cases[] = {{64, "over the whole picture"}, {32, "over its left half"}};
  // The half-width quad leaves columns 32 to 63 to the clear colour, so a gradient spread over
  // entire rows would fail there.
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(64, 200, clear);
    const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
    const Vec2 q[4] = {{0, 0}, {c.right, 0}, {c.right, 200}, {0, 200}};
    const Color colors[4] = {top, top, bottom, bottom};
    list.AddQuad(q, r.u0, r.v0, r.u1, r.v1, colors);
    Picture p = Draw(list);
    for (int y : {0, 100, 199}) {
      // Colour is taken at the row's centre: row 0 gives t = 0.0025, row 100 gives 0.5025 and row
      // 199 gives 0.9975, so neither end colour is reached exactly.
      const float t = (y + 0.5f) / 200;
      ExpectNear(p.At(0, y), Opaque(Lerp(top, bottom, t)), 1, c.what);
      // The comparison across the row is exact, with no tolerance: the colour may depend on y
      // alone.
      for (int x = 1; x < static_cast<int>(c.right); ++x)
        ASSERT_EQ(p.At(x, y), p.At(0, y)) << c.what;
      if (c.right < 64) {
        EXPECT_EQ(p.At(63, y), Opaque(clear)) << c.what;
      }
    }
  }
}

TEST(RasterPixelsTest, AtlasSpritesAreSampledAndTinted) {
  DrawList list;
  list.Reset(300, 100, Color{0, 0, 0, 1});
  AddRect(list, 0, 0, 96, 96, {1, 1, 1, 1}, Sprite::Block);
  AddRect(list, 100, 0, 196, 96, {0, 1, 0, 1}, Sprite::Circle);
  AddRect(list, 200, 0, 296, 96, {1, 1, 1, 1}, Sprite::SoftCircle);
  Picture p = Draw(list);
  // The block is lit from above: lighter high in the middle than low.
  EXPECT_GT(p.At(48, 24).r, p.At(48, 72).r + 10);
  // Mid-height must still be bright under a white tint, so a block that is merely dark all over
  // cannot pass the comparison above.
  EXPECT_GT(p.At(48, 48).r, 150);
  // The disc: green in the middle, clear in the corners, part-covered on its rim.
  EXPECT_EQ(p.At(148, 48), (Rgba{0, 255, 0, 255}));
  // These points lie one pixel in from the corners of the quad, which spans 100 to 196 across and
  // 0 to 96 down, so they are inside the quad but outside the disc.
  for (auto [x, y] : {std::pair{101, 1}, {194, 1}, {101, 94}, {194, 94}})
    EXPECT_EQ(p.At(x, y), (Rgba{0, 0, 0, 255})) << x << ", " << y;
  // Column 100 is the quad's leftmost, where the disc's edge touches it at mid-height. With pure
  // green over black, the green value directly measures how much of the pixel is covered.
  int rim = p.At(100, 48).g;
  EXPECT_GT(rim, 20);
  EXPECT_LT(rim, 235);
  // The glow fades out from its middle.
  EXPECT_GT(p.At(248, 48).r, 200);
  // The quad's middle is x 248, so the samples lie about 0, 22 and 42 pixels out of a half-width
  // of 48.
  EXPECT_GT(p.At(248, 48).r, p.At(270, 48).r);
  EXPECT_GT(p.At(270, 48).r, p.At(290, 48).r);
}

TEST(RasterPixelsTest, TheSameListGivesTheSameBytes) {
  DrawList list;
  list.Reset(120, 80, Color::Hex(0x1B2440));
  AddRect(list, 5.5f, 5.25f, 50.75f, 30, Color::Hex(0xF0E442, 0.7f), Sprite::Block);
  Vec2 q[4];
  Turned(70, 40, 50, 30, 0.4f, q);
  AddSprite(list, q, Sprite::SoftCircle, Color::Hex(0x56B4E9, 0.8f));
  list.AddText(Label(Affine2::Translate(60, 40) * Affine2::Rotate(0.2f), TextAlign::Center));
  BarSource source;
  // One rasteriser draws all three times, so anything it keeps from an earlier list could leak
  // into a later picture.
  Rasterizer reused;
  std::vector<uint8_t> first, again;
  reused.Draw(list, &source, first);
  DrawList other;
  other.Reset(300, 20, Color{});
  AddRect(other, 0, 0, 300, 20, {1, 0, 0, 0.5f});
  // This list differs in both width and height, and it also leaves the output buffer at another
  // size with other contents before the first list is drawn again.
  reused.Draw(other, &source, again);  // a wider list in between
  reused.Draw(list, &source, again);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, Draw(list, &source).rgba);
}

TEST(RasterPixelsTest, ABufferWithWiderRowsGetsTheSamePixelsAndItsPaddingIsLeftAlone) {
  DrawList list;
  for (Color clear : {Color::Hex(0x1B2440), Color{0, 0, 0, 0}}) {  // shown, or hidden by a quad
    list.Reset(37, 21, clear);
    // With a fully transparent clear colour, this quad covers all 37 by 21 pixels, so what lay in
    // the buffer beforehand must not show through.
    if (clear.a == 0) AddRect(list, 0, 0, 37, 21, Color::Hex(0x101010));
    AddRect(list, 2.5f, 3.25f, 30.75f, 18, Color::Hex(0xF0E442, 0.7f), Sprite::Block);
    Vec2 q[4];
    Turned(20, 10, 25, 12, 0.4f, q);
    AddSprite(list, q, Sprite::SoftCircle, Color::Hex(0x56B4E9, 0.8f));
    list.AddText(Label(Affine2::Translate(18, 10), TextAlign::Center));
    BarSource source;
    const Picture packed = Draw(list, &source);

    // A row holds 148 bytes of pixels and 12 of padding, 160 in all. The 0xAB fill makes any stray
    // write into the padding visible.
    const size_t pitch = 37 * 4 + 12;
    std::vector<uint8_t> wide(pitch * 21, 0xAB);
    Rasterizer rasterizer;
    rasterizer.Draw(list, &source, wide.data(), pitch);
    for (size_t row = 0; row < 21; ++row) {
      const uint8_t* got = wide.data() + row * pitch;
      EXPECT_TRUE(std::equal(got, got + 37 * 4, packed.rgba.data() + row * 37 * 4))
          << "row " << row;
      EXPECT_TRUE(std::all_of(got + 37 * 4, got + pitch, [](uint8_t b) { return b == 0xAB; }))
          << "row " << row;
    }
  }
  // Rows too short for the list, or no buffer: nothing is drawn.
  std::vector<uint8_t> narrow(36 * 4 * 21, 0xAB);
  // A row of 36 pixels is 144 bytes, short of the 148 that the 37-wide list needs. The list is the
  // one left by the loop's last pass.
  Rasterizer rasterizer;
  rasterizer.Draw(list, nullptr, narrow.data(), 36 * 4);
  EXPECT_TRUE(std::all_of(narrow.begin(), narrow.end(), [](uint8_t b) { return b == 0xAB; }));
  // Nothing can be compared here; the call only has to return without touching memory.
  rasterizer.Draw(list, nullptr, nullptr, 37 * 4);
}

TEST(RasterPixelsTest, WideAndNarrowVectorsGiveTheSameBytes) {
  KeptBarSource source;
  DrawList list;
  StartingScene().Build(list);
  std::vector<uint8_t> wide, narrow;
  // The switch outlives this test, so the returned setting is kept and put back before the
  // comparison, leaving later tests as they were.
  const bool had = UseWideVectors(true);
  // A new rasteriser for each mode keeps the second picture from reusing anything of the first.
  Rasterizer().Draw(list, &source, wide);
  UseWideVectors(false);
  Rasterizer().Draw(list, &source, narrow);
  UseWideVectors(had);
  EXPECT_EQ(wide, narrow);
}

}  // namespace
}  // namespace cw
