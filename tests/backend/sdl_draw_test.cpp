// Drawing a draw list with SDL: solid quads, vertex colours, alpha blending over the clear
// colour, and text placed by its anchor, alignment and transform, tinted and outlined, with
// its textures cached across scales and dropped once unused.
#include "backend/sdl_draw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/atlas.h"
#include "support/draw_lists.h"

namespace cw {
namespace {

using test::AddRect;
using test::Label;

// Draws small lists with SdlDrawer on a software renderer and judges the pixels that come back,
// either by probing single points or by measuring the box of the lit ones. Render makes the
// surface, renderer and drawer for one call and returns a plain Picture, so nothing is shared
// between two pictures. The texture test builds its own renderer instead, because it has to keep
// one drawer alive over many draws. Coordinates run downwards from the top left, in the lists as
// in the pixels.
struct Rgb {
  int r, g, b;
};

// Four bytes a pixel in RGBA order, rows packed without padding. At leaves alpha out and does not
// check its arguments, so probes must lie inside the picture.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgb At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// The box of the pixels that differ from black; empty (max < min) when there is none.
struct Box {
  // The limits start inside out, so the first lit pixel sets all four of them.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  long count = 0;
  bool empty() const { return count == 0; }
  // Divides by a float to keep the half: columns 10 to 13 have their centre at 11.5.
  float centreX() const { return (minX + maxX) / 2.0f; }
  float centreY() const { return (minY + maxY) / 2.0f; }
};

// The default asks for a channel sum above 96, so faint edge pixels do not widen the box: (40, 30,
// 20) adds up to 90 and is ignored. The test is a plain function pointer, so a lambda passed here
// cannot capture anything.
Box LitBox(
    const Picture& p, bool (*lit)(Rgb) = [](Rgb c) { return c.r + c.g + c.b > 96; }) {
  Box box;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (lit(p.At(x, y))) {
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
        ++box.count;
      }
  return box;
}

// Draws `list` through SdlDrawer on SDL's software renderer and reads the pixels back.
Picture Render(const DrawList& list) {
  Picture p{list.width, list.height, {}};
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, list.width, list.height, 32, SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(surface, nullptr);
  if (!surface) return p;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  EXPECT_NE(renderer, nullptr);
  if (renderer) {
    {
      // The inner block ends the drawer's life before the renderer's. Destroying a renderer also
      // destroys its textures, so a drawer that outlived it would hold dead ones.
      SdlDrawer drawer(renderer);
      drawer.Draw(list);
    }
    p.rgba.resize(static_cast<size_t>(list.width) * static_cast<size_t>(list.height) * 4);
    EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(),
                                   list.width * 4),
              0);
    // The renderer draws into the surface, so it has to go first.
    SDL_DestroyRenderer(renderer);
  }
  SDL_FreeSurface(surface);
  return p;
}

void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// The last two quads overlap between x = 40 and 60, and the probe at x = 50 depends on their
// order: black at a quarter over white gives 255 * 0.75 = 191, while white drawn last would give
// 255. Half green over blue gives 127.5 in both channels, hence the tolerance of 2.
TEST(SdlDrawTest, SolidQuadsBlendOverTheClearColourInOrder) {
  DrawList list;
  list.Reset(100, 100, Color{0, 0, 1, 1});
  AddRect(list, 10, 10, 40, 40, {1, 0, 0, 1});
  AddRect(list, 50, 10, 90, 40, {0, 1, 0, 0.5f});
  AddRect(list, 20, 50, 60, 90, {1, 1, 1, 1});
  AddRect(list, 40, 50, 80, 90, {0, 0, 0, 0.25f});
  Picture p = Render(list);

  struct Probe {
    int x, y;
    Rgb want;
    const char* what;
  } const probes[] = {
      {25, 25, {255, 0, 0}, "inside the red quad"},
      {5, 5, {0, 0, 255}, "the clear colour"},
      {45, 25, {0, 0, 255}, "between the quads"},
      {70, 25, {0, 128, 128}, "half-transparent green over blue"},
      {30, 70, {255, 255, 255}, "the white quad"},
      {50, 70, {191, 191, 191}, "a quarter of black over white"},
      {70, 70, {0, 0, 191}, "a quarter of black over blue"},
      {95, 95, {0, 0, 255}, "the clear colour again"},
  };
  for (const Probe& probe : probes) ExpectNear(p.At(probe.x, probe.y), probe.want, 2, probe.what);
}

// The colours follow the corners: top left, top right, bottom right, bottom left. The centre of
// pixel (1, 1) lies 1.5 of 64 pixels in, so each axis already mixes in about 2 percent, or 6
// levels, of a neighbour; that is why the tolerance is wider here.
TEST(SdlDrawTest, VertexColoursSpreadOverTheQuad) {
  DrawList list;
  list.Reset(64, 64, Color{0, 0, 0, 1});
  const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
  const Vec2 corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  const Color colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  list.AddQuad(corners, r.u0, r.v0, r.u1, r.v1, colors);
  Picture p = Render(list);
  ExpectNear(p.At(1, 1), {255, 0, 0}, 24, "top left is red");
  ExpectNear(p.At(62, 1), {0, 255, 0}, 24, "top right is green");
  ExpectNear(p.At(62, 62), {0, 0, 255}, 24, "bottom right is blue");
  ExpectNear(p.At(1, 62), {255, 255, 255}, 24, "bottom left is white");
}

TEST(SdlDrawTest, TheSameListGivesTheSameBytes) {
  DrawList list;
  list.Reset(120, 60, Color::Hex(0x1B2440));
  AddRect(list, 5, 5, 50, 30, Color::Hex(0xF0E442, 0.7f));
  DrawText t = Label("Level 3", 24, TextAlign::Center, Affine2::Translate(60, 30));
  t.outline = {0, 0, 0, 1};
  t.outlineWidth = 2;
  list.AddText(t);
  // Each call has a new drawer, so the second picture cannot profit from text textures cached by
  // the first.
  EXPECT_EQ(Render(list).rgba, Render(list).rgba);
}

TEST(SdlDrawTest, TextLandsAroundItsAnchorByAlignment) {
  struct Case {
    TextAlign align;
    const char* what;
  } const cases[] = {
      {TextAlign::Left, "left"}, {TextAlign::Center, "centre"}, {TextAlign::Right, "right"}};
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(400, 200, Color{0, 0, 0, 1});
    list.AddText(Label("Crosswell", 40, c.align, Affine2::Translate(200, 100)));
    Box box = LitBox(Render(list));
    ASSERT_FALSE(box.empty()) << c.what;
    // A 40-pixel line: glyphs within half a line of the middle, around 180 pixels long.
    EXPECT_GE(box.minY, 100 - 24) << c.what;
    EXPECT_LE(box.maxY, 100 + 24) << c.what;
    EXPECT_NEAR(box.centreY(), 100, 8) << c.what;
    EXPECT_GT(box.maxX - box.minX, 120) << c.what;
    EXPECT_LT(box.maxX - box.minX, 260) << c.what;
    // Only the edge or centre that the alignment ties to x = 200 is checked. The 6 pixels of slack
    // leave room for the blank space at the sides of the glyphs.
    switch (c.align) {
      case TextAlign::Left:
        EXPECT_NEAR(box.minX, 200, 6) << c.what;
        break;
      case TextAlign::Center:
        EXPECT_NEAR(box.centreX(), 200, 6) << c.what;
        break;
      case TextAlign::Right:
        EXPECT_NEAR(box.maxX, 200, 6) << c.what;
        break;
    }
  }
}

TEST(SdlDrawTest, RotatedAndScaledTextTurnsAboutItsAnchor) {
  DrawList list;
  list.Reset(300, 300, Color{0, 0, 0, 1});
  // Read from the right: the text is scaled and turned about its own origin, the anchor, and only
  // then moved to (150, 150). With the move on the right, the anchor itself would be turned and
  // scaled away from the centre.
  Affine2 m = Affine2::Translate(150, 150) * Affine2::Rotate(kPi / 2) * Affine2::ScaleXY(2, 2);
  list.AddText(Label("Crosswell", 20, TextAlign::Center, m));
  Box box = LitBox(Render(list));
  ASSERT_FALSE(box.empty());
  // Turned a quarter: the line runs down the screen, twice as long as at rest.
  EXPECT_GT(box.maxY - box.minY, 150);
  // A 20-pixel line at twice the size is about 40 pixels thick.
  EXPECT_LT(box.maxX - box.minX, 50);
  EXPECT_NEAR(box.centreX(), 150, 8);
  EXPECT_NEAR(box.centreY(), 150, 8);
}

TEST(SdlDrawTest, TextIsTintedAndOutlined) {
  DrawList list;
  list.Reset(300, 100, Color{0, 0, 0, 1});
  DrawText t = Label("Great", 48, TextAlign::Center, Affine2::Translate(150, 50));
  t.color = {0, 1, 0, 1};
  t.bold = true;
  t.outline = {1, 0, 0, 1};
  t.outlineWidth = 3;
  list.AddText(t);
  Picture p = Render(list);
  // Fill and outline are pure green and pure red on black, so thresholds can tell them apart. No
  // mixture of the three contains blue, so any blue pixel would mean a wrong tint.
  Box green = LitBox(p, [](Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; });
  Box red = LitBox(p, [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; });
  Box blue = LitBox(p, [](Rgb c) { return c.b > 60; });
  ASSERT_FALSE(green.empty());
  ASSERT_FALSE(red.empty());
  EXPECT_TRUE(blue.empty());
  // The outline surrounds the fill: a few pixels wider on every side.
  EXPECT_LT(red.minX, green.minX);
  EXPECT_GT(red.maxX, green.maxX);
  EXPECT_LT(red.minY, green.minY);
  EXPECT_GT(red.maxY, green.maxY);
  EXPECT_NEAR(red.centreX(), green.centreX(), 1.5);
}

TEST(SdlDrawTest, TextTexturesAreKeptAcrossScalesAndDroppedWhenUnused) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    SdlDrawer drawer(renderer);
    DrawList list;
    // The same text at ten scales from 0.5 to 1.4: one rasterisation in total shows that the scale
    // is not part of what makes a cached text distinct.
    for (int i = 0; i < 10; ++i) {
      list.Reset(200, 100, Color{0, 0, 0, 1});
      float s = 0.5f + 0.1f * static_cast<float>(i);
      list.AddText(Label("Combo", 30, TextAlign::Center,
                         Affine2::Translate(100, 50) * Affine2::ScaleXY(s, s)));
      drawer.Draw(list);
    }
    EXPECT_EQ(drawer.rasterCount(), 1);
    EXPECT_EQ(drawer.cachedTextCount(), 1u);

    list.Reset(200, 100, Color{0, 0, 0, 1});
    // Draws without the text let its texture grow old. The drawer must let go of it within these
    // 130 draws, so a longer lifetime there needs a larger count here.
    for (int i = 0; i < 130; ++i) drawer.Draw(list);
    EXPECT_EQ(drawer.cachedTextCount(), 0u);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace cw
