// Text bitmaps from SDL_ttf for the software rasteriser: a clear border, anchors by alignment,
// outlines centred on the fill, the cache across scales and frames, and screenshots that place
// text where SdlDrawer places it.
#include "backend/sdl_text.h"

#include <algorithm>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "backend/png_writer.h"
#include "backend/sdl_draw.h"
#include "support/draw_lists.h"

namespace cw {
namespace {

using test::Label;

TEST(SdlTextTest, BitmapsHaveAClearBorderAndTheirAnchor) {
  SdlTextSource source;
  ASSERT_TRUE(source.ready());
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    DrawText t = Label("Crosswell", 40, align);
    t.outlineWidth = 3;
    const TextBitmap* fill = source.Get(t, false);
    const TextBitmap* ring = source.Get(t, true);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(ring, nullptr);
    for (const TextBitmap* b : {fill, ring}) {
      ASSERT_EQ(b->coverage.size(), static_cast<size_t>(b->width * b->height));
      long inside = 0;
      for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
          uint8_t c = b->coverage[static_cast<size_t>(y * b->width + x)];
          if (x == 0 || y == 0 || x == b->width - 1 || y == b->height - 1) {
            ASSERT_EQ(c, 0) << "border at " << x << ", " << y;
          }
          inside += c > 128;
        }
      EXPECT_GT(inside, 200);
      EXPECT_FLOAT_EQ(b->anchorY, b->height / 2.0f);
    }
    const float w = static_cast<float>(fill->width - 2);
    const float want = align == TextAlign::Left     ? 1
                       : align == TextAlign::Center ? 1 + w / 2
                                                    : 1 + w;
    EXPECT_FLOAT_EQ(fill->anchorX, want);
    // The outline is wider, and centred on the fill: their middles are the same text point.
    EXPECT_GT(ring->width, fill->width + 4);
    EXPECT_FLOAT_EQ(ring->width / 2.0f - ring->anchorX, fill->width / 2.0f - fill->anchorX);
  }
  DrawText none = Label("", 40, TextAlign::Center);
  EXPECT_EQ(source.Get(none, false), nullptr);
  DrawText plain = Label("Crosswell", 40, TextAlign::Center);
  EXPECT_EQ(source.Get(plain, true), nullptr) << "no outline width, no outline";
}

TEST(SdlTextTest, BitmapsAreKeptAcrossScalesAndDroppedWhenUnused) {
  SdlTextSource source;
  for (int i = 0; i < 10; ++i) {
    float s = 0.5f + 0.1f * static_cast<float>(i);
    ASSERT_NE(source.Get(Label("Combo", 30, TextAlign::Center, Affine2::ScaleXY(s, s)), false),
              nullptr);
    source.EndFrame();
  }
  EXPECT_EQ(source.rasterCount(), 1);
  EXPECT_EQ(source.cachedTextCount(), 1u);
  for (int i = 0; i < 130; ++i) source.EndFrame();
  EXPECT_EQ(source.cachedTextCount(), 0u);
}

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

Box LitBox(const std::vector<uint8_t>& rgba, int width, int height) {
  Box box;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
      if (p[0] + p[1] + p[2] <= 96) continue;
      box.minX = std::min(box.minX, x);
      box.maxX = std::max(box.maxX, x);
      box.minY = std::min(box.minY, y);
      box.maxY = std::max(box.maxY, y);
    }
  return box;
}

std::vector<uint8_t> DrawWithSdl(const DrawList& list) {
  std::vector<uint8_t> rgba(static_cast<size_t>(list.width * list.height * 4));
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, list.width, list.height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  EXPECT_NE(renderer, nullptr);
  if (renderer) {
    {
      SdlDrawer drawer(renderer);
      drawer.Draw(list);
    }
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), list.width * 4);
    SDL_DestroyRenderer(renderer);
  }
  if (surface) SDL_FreeSurface(surface);
  return rgba;
}

TEST(SdlTextTest, ScreenshotsPlaceTextAsTheWindowDoes) {
  const Affine2 at = Affine2::Translate(200, 150);
  struct Case {
    Affine2 transform;
    TextAlign align;
    const char* what;
  } const cases[] = {
      {at, TextAlign::Left, "left"},
      {at, TextAlign::Center, "centre"},
      {at, TextAlign::Right, "right"},
      {at * Affine2::Rotate(kPi / 2) * Affine2::ScaleXY(1.5f, 1.5f), TextAlign::Center,
       "turned and scaled"},
      {at * Affine2::Rotate(-0.6f), TextAlign::Left, "turned, left"},
  };
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(400, 300, Color{0, 0, 0, 1});
    DrawText t = Label("Crosswell", 32, c.align, c.transform);
    t.outline = {1, 0, 0, 1};
    t.outlineWidth = 2;
    list.AddText(t);
    std::vector<uint8_t> ours;
    std::string error;
    ASSERT_TRUE(RenderOffscreen(list, ours, &error)) << error;
    Box got = LitBox(ours, list.width, list.height), want = LitBox(DrawWithSdl(list), 400, 300);
    ASSERT_GE(got.maxX, 0) << c.what;
    EXPECT_NEAR(got.minX, want.minX, 2) << c.what;
    EXPECT_NEAR(got.maxX, want.maxX, 2) << c.what;
    EXPECT_NEAR(got.minY, want.minY, 2) << c.what;
    EXPECT_NEAR(got.maxY, want.maxY, 2) << c.what;
  }
}

}  // namespace
}  // namespace cw
