// The software rasteriser: solid and translucent quads over the clear colour, the background
// gradient, atlas sprites, rotated quads covered once, nine-slices, clipping, degenerate input,
// its fast paths against plain triangles, text placed about its anchor from bitmaps made here,
// and pictures drawn again where they changed, byte for byte as a whole picture.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atlas.h"
#include "support/case_name.h"
#include "support/draw_lists.h"

namespace cw {
namespace {

using test::AddRect;
using test::AddSprite;

struct Rgba {
  int r, g, b, a;
  friend bool operator==(Rgba x, Rgba y) = default;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgba At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

Picture Draw(const DrawList& list, TextSource* text = nullptr) {
  Picture p{list.width, list.height, {}};
  Rasterizer rasterizer;
  rasterizer.Draw(list, text, p.rgba);
  return p;
}

int Byte(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
Rgba Opaque(Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), 255};
}

// `src` over an opaque `dst`, worked out in floating point.
Rgba Over(Rgba dst, Color src) {
  auto mix = [&](float s, int d) {
    return static_cast<int>(std::lround(s * 255 * src.a + d * (1 - src.a)));
  };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), 255};
}

void ExpectNear(Rgba got, Rgba want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
  EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

// The corners of a w x h rectangle centred on (cx, cy), turned by `radians`.
void Turned(float cx, float cy, float w, float h, float radians, Vec2 (&out)[4]) {
  const Affine2 m = Affine2::Translate(cx, cy) * Affine2::Rotate(radians);
  const Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) out[i] = m.Apply(local[i]);
}

// Every pixel is `inside` or `outside`: nothing half drawn, nothing drawn twice.
long CountTwoValued(const Picture& p, Rgba inside, Rgba outside) {
  long count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Rgba c = p.At(x, y);
      if (c == inside)
        ++count;
      else
        EXPECT_EQ(c, outside) << "pixel " << x << ", " << y;
    }
  return count;
}

TEST(RasterTest, SolidQuadsBlendOverTheClearColourInOrder) {
  DrawList list;
  list.Reset(100, 100, Color{0, 0, 1, 1});
  AddRect(list, 10, 10, 40, 40, {1, 0, 0, 1});
  AddRect(list, 50, 10, 90, 40, {0, 1, 0, 0.5f});
  AddRect(list, 20, 50, 60, 90, {1, 1, 1, 1});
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

TEST(RasterTest, TheBackgroundGradientGoesRowByRowFromTopToBottom) {
  const Color top{1, 0, 0, 1}, bottom{0, 0.5f, 1, 1}, clear{0, 1, 0, 1};
  struct Case {
    float right;  // of the gradient quad; the picture is 64 wide
    const char* what;
  } const cases[] = {{64, "over the whole picture"}, {32, "over its left half"}};
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(64, 200, clear);
    const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
    const Vec2 q[4] = {{0, 0}, {c.right, 0}, {c.right, 200}, {0, 200}};
    const Color colors[4] = {top, top, bottom, bottom};
    list.AddQuad(q, r.u0, r.v0, r.u1, r.v1, colors);
    Picture p = Draw(list);
    for (int y : {0, 100, 199}) {
      const float t = (y + 0.5f) / 200;
      ExpectNear(p.At(0, y), Opaque(Lerp(top, bottom, t)), 1, c.what);
      for (int x = 1; x < static_cast<int>(c.right); ++x)
        ASSERT_EQ(p.At(x, y), p.At(0, y)) << c.what;
      if (c.right < 64) {
        EXPECT_EQ(p.At(63, y), Opaque(clear)) << c.what;
      }
    }
  }
}

TEST(RasterTest, AtlasSpritesAreSampledAndTinted) {
  DrawList list;
  list.Reset(300, 100, Color{0, 0, 0, 1});
  AddRect(list, 0, 0, 96, 96, {1, 1, 1, 1}, Sprite::Block);
  AddRect(list, 100, 0, 196, 96, {0, 1, 0, 1}, Sprite::Circle);
  AddRect(list, 200, 0, 296, 96, {1, 1, 1, 1}, Sprite::SoftCircle);
  Picture p = Draw(list);
  // The block is lit from above: lighter high in the middle than low.
  EXPECT_GT(p.At(48, 24).r, p.At(48, 72).r + 10);
  EXPECT_GT(p.At(48, 48).r, 150);
  // The disc: green in the middle, clear in the corners, part-covered on its rim.
  EXPECT_EQ(p.At(148, 48), (Rgba{0, 255, 0, 255}));
  for (auto [x, y] : {std::pair{101, 1}, {194, 1}, {101, 94}, {194, 94}})
    EXPECT_EQ(p.At(x, y), (Rgba{0, 0, 0, 255})) << x << ", " << y;
  int rim = p.At(100, 48).g;
  EXPECT_GT(rim, 20);
  EXPECT_LT(rim, 235);
  // The glow fades out from its middle.
  EXPECT_GT(p.At(248, 48).r, 200);
  EXPECT_GT(p.At(248, 48).r, p.At(270, 48).r);
  EXPECT_GT(p.At(270, 48).r, p.At(290, 48).r);
}

TEST(RasterTest, TurnedQuadsCoverTheirInsideOnce) {
  const Color half{1, 1, 1, 0.5f};
  const Rgba black{0, 0, 0, 255}, once = Over(black, half);
  struct Case {
    float radians;
    const char* what;
  } const cases[] = {{0.5236f, "30 degrees"},
                     {kPi / 4, "45 degrees"},
                     {2.0f, "2 radians"},
                     {0.001f, "a hair off square"}};
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(120, 120, Color{0, 0, 0, 1});
    Vec2 q[4];
    Turned(60, 60, 60, 40, c.radians, q);
    AddSprite(list, q, Sprite::Solid, half);
    Picture p = Draw(list);
    // Translucent: a gap along the diagonal would show black, a seam drawn twice a lighter grey.
    long count = CountTwoValued(p, once, black);
    EXPECT_NEAR(count, 60 * 40, 100) << c.what;
    const float cs = std::cos(c.radians), sn = std::sin(c.radians);
    for (auto [lx, ly, in] : {std::tuple{0.f, 0.f, true},
                              {27.f, 17.f, true},
                              {-27.f, -17.f, true},
                              {33.f, 0.f, false},
                              {0.f, -23.f, false},
                              {31.f, 21.f, false}}) {
      const int x = static_cast<int>(std::floor(60 + cs * lx - sn * ly));
      const int y = static_cast<int>(std::floor(60 + sn * lx + cs * ly));
      EXPECT_EQ(p.At(x, y), in ? once : black) << c.what << " at " << lx << ", " << ly;
    }
  }
}

TEST(RasterTest, QuadsSharingAnEdgeDrawItOnce) {
  // A fan of turned quads about a pixel centre, each sharing its edges with the next; the edges
  // run level, upright and diagonal, through pixel centres, where only the tie rule decides.
  DrawList list;
  list.Reset(120, 120, Color{0, 0, 0, 1});
  const Color half{1, 1, 1, 0.5f};
  const int n = 8;
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n, am = (a0 + a1) / 2;
    const Vec2 q[4] = {{60.5f, 60.5f},
                       {60.5f + 50 * std::cos(a0), 60.5f + 50 * std::sin(a0)},
                       {60.5f + 55 * std::cos(am), 60.5f + 55 * std::sin(am)},
                       {60.5f + 50 * std::cos(a1), 60.5f + 50 * std::sin(a1)}};
    AddSprite(list, q, Sprite::Solid, half);
  }
  // And a diamond cut along its upright diagonal, whose edges all pass through pixel centres.
  const Vec2 diamond[4] = {{20.5f, 2.5f}, {30.5f, 12.5f}, {20.5f, 22.5f}, {10.5f, 12.5f}};
  AddSprite(list, diamond, Sprite::Solid, half);
  Picture p = Draw(list);
  const Rgba black{0, 0, 0, 255}, once = Over(black, half);
  CountTwoValued(p, once, black);
  EXPECT_EQ(p.At(60, 60), once);
  EXPECT_EQ(p.At(20, 12), once);
}

// The quads of a sprite of w x h with corners of `corner` pixels, sliced as the engine slices
// them: the corners keep their atlas pixels, the edges and the middle stretch.
void AddNineSlice(DrawList& list, float x, float y, float w, float h, float corner, Color color) {
  const AtlasRegion& r = GetAtlasRegion(Sprite::RoundRect);
  const AtlasImage& atlas = GetAtlasImage();
  const float bu = static_cast<float>(r.border) / static_cast<float>(atlas.width);
  const float bv = static_cast<float>(r.border) / static_cast<float>(atlas.height);
  const float xs[4] = {x, x + corner, x + w - corner, x + w};
  const float ys[4] = {y, y + corner, y + h - corner, y + h};
  const float us[4] = {r.u0, r.u0 + bu, r.u1 - bu, r.u1};
  const float vs[4] = {r.v0, r.v0 + bv, r.v1 - bv, r.v1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const Vec2 q[4] = {
          {xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
      list.AddQuad(q, us[i], vs[j], us[i + 1], vs[j + 1], color);
    }
}

TEST(RasterTest, NineSlicedCornersKeepTheirSize) {
  DrawList list;
  list.Reset(400, 300, Color{0, 0, 0, 1});
  const Color color{1, 0.8f, 0.2f, 1};
  AddNineSlice(list, 10, 10, 80, 80, 30, color);
  AddNineSlice(list, 110, 10, 280, 130, 30, color);
  AddNineSlice(list, 10, 150, 60, 140, 30, color);
  Picture p = Draw(list);
  struct Box {
    int x, y, w, h;
  } const boxes[] = {{10, 10, 80, 80}, {110, 10, 280, 130}, {10, 150, 60, 140}};
  for (const Box& b : boxes) {
    // Each corner, seen from its own corner of the box, matches the first box's.
    for (int k = 0; k < 30; ++k)
      for (int m = 0; m < 30; ++m) {
        ASSERT_EQ(p.At(b.x + k, b.y + m), p.At(10 + k, 10 + m)) << k << ", " << m;
        ASSERT_EQ(p.At(b.x + b.w - 1 - k, b.y + b.h - 1 - m), p.At(89 - k, 89 - m))
            << k << ", " << m;
      }
    // Rounded: the very corner is clear, the middle of each edge and the centre are filled.
    EXPECT_EQ(p.At(b.x, b.y), (Rgba{0, 0, 0, 255}));
    for (auto [x, y] : {std::pair{b.x + b.w / 2, b.y + 2},
                        {b.x + 2, b.y + b.h / 2},
                        {b.x + b.w / 2, b.y + b.h / 2},
                        {b.x + b.w - 3, b.y + b.h / 2}})
      ExpectNear(p.At(x, y), Opaque(color), 1, "edges and middle");
  }
}

// A large turned panel, as one shrinking out: across each edge its pixels follow the art's
// column, filtered between texels and tinted, at every turn drawn one after the other.
TEST(RasterTest, TurnedPanelEdgesFollowTheirArtAcross) {
  const AtlasRegion& r = GetAtlasRegion(Sprite::RoundRect);
  const AtlasImage& atlas = GetAtlasImage();
  const float w = 560, corner = 60, cx = 350, cy = 350;
  const Color tint{1, 0.8f, 0.4f, 1};
  // The art across the top edge, premultiplied and tinted, at texel coordinate v (whole
  // numbers on texel centres), down the middle column of the region.
  const int column = static_cast<int>((r.u0 + r.u1) / 2 * static_cast<float>(atlas.width));
  const double vTop = static_cast<double>(r.v0) * atlas.height - 0.5;
  const double vInner = vTop + r.border;
  auto art = [&](double v, int channel) {
    v = std::clamp(v, vTop, vInner);
    const int i = static_cast<int>(std::floor(v));
    const double f = v - i;
    auto texel = [&](int y) {
      const uint8_t* t = &atlas.rgba[(static_cast<size_t>(y) * atlas.width + column) * 4];
      return t[channel] * (t[3] / 255.0);
    };
    const float tints[3] = {tint.r, tint.g, tint.b};
    return (texel(i) * (1 - f) + texel(i + 1) * f) * tints[channel];
  };
  Rasterizer rasterizer;  // one for all, as a window keeps one
  for (float turn : {0.2f, 0.23f, -0.5f, 2.0f}) {
    DrawList list;
    list.Reset(700, 700, Color{0, 0, 0, 1});
    const size_t first = list.vertices.size();
    AddNineSlice(list, cx - w / 2, cy - w / 2, w, w, corner, tint);
    const Affine2 m =
        Affine2::Translate(cx, cy) * Affine2::Rotate(turn) * Affine2::Translate(-cx, -cy);
    for (size_t k = first; k < list.vertices.size(); ++k) {
      DrawVertex& v = list.vertices[k];
      const Vec2 at = m.Apply({v.x, v.y});
      v.x = at.x;
      v.y = at.y;
    }
    Picture p{700, 700, {}};
    rasterizer.Draw(list, nullptr, p.rgba);
    const double cs = std::cos(turn), sn = std::sin(turn);
    int checked = 0;
    for (int y = 0; y < 700; ++y)
      for (int x = 0; x < 700; ++x) {
        // The pixel centre in the panel's own frame, from its top left corner.
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double lx = cs * dx + sn * dy + w / 2, ly = -sn * dx + cs * dy + w / 2;
        if (lx < corner + 2 || lx > w - corner - 2 || ly < 1.5 || ly > corner - 1.5) continue;
        const double v = vTop + ly / corner * r.border;
        const Rgba got = p.At(x, y);
        ASSERT_NEAR(got.r, art(v, 0), 2) << turn << " at " << x << ", " << y;
        ASSERT_NEAR(got.g, art(v, 1), 2) << turn << " at " << x << ", " << y;
        ASSERT_NEAR(got.b, art(v, 2), 2) << turn << " at " << x << ", " << y;
        ++checked;
      }
    EXPECT_GT(checked, 20000) << turn;
  }
}

TEST(RasterTest, QuadsReachingOffThePictureAreCut) {
  struct Case {
    float x0, y0, x1, y1;
    float turn;  // radians about the quad's centre
    const char* what;
  } const cases[] = {
      {-50, -50, 30, 30, 0, "over the top left corner"},
      {70, 70, 500, 500, 0, "over the bottom right corner"},
      {-1e5f, 40, 1e5f, 60, 0, "far past both sides"},
      {40, -1e5f, 60, 1e5f, 0, "far past top and bottom"},
      {-80, -80, 180, 180, 0.3f, "turned, over every edge"},
      {-3e5f, -3e5f, 3e5f, 3e5f, 0.7f, "turned, far out"},
  };
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(100, 100, Color{0, 0, 0, 1});
    Vec2 q[4];
    Turned((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, c.x1 - c.x0, c.y1 - c.y0, c.turn, q);
    AddSprite(list, q, Sprite::Solid, {1, 1, 1, 1});
    AddSprite(list, q, Sprite::Circle, {1, 0, 0, 0.5f});  // sampled, not flat
    Picture p = Draw(list);
    ASSERT_EQ(p.rgba.size(), 100u * 100u * 4u) << c.what;
    const int x = std::clamp(static_cast<int>((c.x0 + c.x1) / 2), 1, 98);
    const int y = std::clamp(static_cast<int>((c.y0 + c.y1) / 2), 1, 98);
    EXPECT_GT(p.At(x, y).r, 200) << c.what;
  }
}

TEST(RasterTest, DegenerateInputDrawsNothing) {
  const float nan = std::nanf("");
  struct Case {
    std::vector<Vec2> points;
    std::vector<uint32_t> indices;
    uint32_t count;
    const char* what;
  } const cases[] = {
      {{{10, 10}, {50, 50}, {90, 90}}, {0, 1, 2}, 3, "three points in a line"},
      {{{10, 10}, {10, 10}, {90, 40}}, {0, 1, 2}, 3, "a repeated point"},
      {{{10.6f, 10}, {10.9f, 10}, {10.9f, 90}}, {0, 1, 2}, 3, "a sliver between pixel centres"},
      {{{10, 20.6f}, {90, 20.6f}, {90, 20.9f}, {10, 20.9f}},
       {0, 1, 2, 0, 2, 3},
       6,
       "a flat rectangle"},
      {{{10, 10}, {90, 10}, {90, 90}}, {0, 1, 7}, 3, "an index past the vertices"},
      {{{10, 10}, {90, 10}, {90, 90}}, {0, 1}, 2, "too few indices"},
      {{{10, 10}, {50, 50}, {90, 90}}, {0, 1, 2}, 9, "a count past the indices"},
      {{{nan, 10}, {90, 10}, {90, 90}}, {0, 1, 2}, 3, "not a number"},
      {{{1e30f, 10}, {90, 10}, {90, 90}}, {0, 1, 2}, 3, "out of all reach"},
  };
  const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
  for (const Case& c : cases) {
    DrawList list;
    list.Reset(100, 100, Color{0, 0, 1, 1});
    for (Vec2 v : c.points) list.vertices.push_back({v.x, v.y, r.u0, r.v0, PackRGBA({1, 1, 1, 1})});
    list.indices = c.indices;
    list.commands.push_back({DrawCommand::Kind::Triangles, 0, c.count});
    list.commands.push_back({DrawCommand::Kind::Triangles, 50, 6});  // starts past the end
    list.commands.push_back({DrawCommand::Kind::Text, 3, 0});        // no such text
    Picture p = Draw(list);
    EXPECT_EQ(CountTwoValued(p, {1, 2, 3, 4}, {0, 0, 255, 255}), 0) << c.what;
  }
  DrawList empty;
  empty.Reset(0, 10, Color{});
  std::vector<uint8_t> rgba(40, 1);
  Rasterizer().Draw(empty, nullptr, rgba);
  EXPECT_TRUE(rgba.empty());
}

TEST(RasterTest, RectanglesDrawAsTheirTwoTrianglesWould) {
  // The same quad through the rectangle paths (one command) and as two lone triangles (one
  // command each, which no rectangle path takes).
  const Color white{1, 1, 1, 1}, teal{0.2f, 0.8f, 0.7f, 0.9f}, clearish{1, 1, 1, 0.3f};
  enum class Part { Whole, LeftEdge, TopEdge, Middle };  // of a nine-sliced sprite
  struct Case {
    Sprite sprite;
    Part part;
    float x0, y0, x1, y1;
    int turns;      // quarter turns of the texture on the quad
    bool mirrored;  // the texture flipped left to right
    Color top, bottom, left, right;
    const char* what;
  } const cases[] = {
      {Sprite::Solid, Part::Whole, 3.3f, 4.6f, 70.2f, 50.9f, 0, false, teal, teal, teal, teal,
       "flat"},
      {Sprite::Block, Part::Whole, 5, 5, 33, 33, 0, false, teal, teal, teal, teal, "a small block"},
      {Sprite::Block, Part::Whole, 2.5f, 1.5f, 150.5f, 90.5f, 0, false, white, white, white, white,
       "a large block"},
      {Sprite::Circle, Part::Whole, 10, 10, 90, 70, 1, false, teal, teal, teal, teal,
       "a turned disc"},
      {Sprite::SoftCircle, Part::Whole, 0, 0, 36, 99, 0, true, clearish, clearish, clearish,
       clearish, "a tall glow, mirrored"},
      {Sprite::GradientV, Part::Whole, 10, 10, 120, 60, 3, false, white, white, white, white,
       "a gradient turned three times"},
      {Sprite::Ring, Part::Whole, 7.7f, 3.2f, 99.1f, 80.4f, 2, true, white, teal, white, white,
       "a ring under a colour going down"},
      {Sprite::RoundRect, Part::Whole, 4, 4, 140, 60, 0, false, teal, teal, white, clearish,
       "a colour going across"},
      {Sprite::RoundRect, Part::LeftEdge, 10.5f, 3, 40.5f, 97, 0, false, teal, teal, teal, teal,
       "the left edge of a slice"},
      {Sprite::RoundRect, Part::TopEdge, 10, 10.5f, 150, 40.5f, 0, false, teal, white, teal, teal,
       "the top edge of a slice"},
      {Sprite::GlowFrame, Part::LeftEdge, 3, 3, 30, 90, 1, false, white, white, white, white,
       "the edge of a glow, turned"},
      {Sprite::RoundRect, Part::Middle, 3, 3, 150, 90, 0, false, teal, white, teal, teal,
       "the middle of a slice"},
  };
  for (const Case& c : cases) {
    AtlasRegion r = GetAtlasRegion(c.sprite);
    const float bu = static_cast<float>(r.border) / static_cast<float>(GetAtlasImage().width);
    const float bv = static_cast<float>(r.border) / static_cast<float>(GetAtlasImage().height);
    if (c.part == Part::LeftEdge) r = {r.u0, r.v0 + bv, r.u0 + bu, r.v1 - bv, 0, 0, 0};
    if (c.part == Part::TopEdge) r = {r.u0 + bu, r.v0, r.u1 - bu, r.v0 + bv, 0, 0, 0};
    if (c.part == Part::Middle) r = {r.u0 + bu, r.v0 + bv, r.u1 - bu, r.v1 - bv, 0, 0, 0};
    float us[4] = {r.u0, r.u1, r.u1, r.u0}, vs[4] = {r.v0, r.v0, r.v1, r.v1};
    if (c.mirrored) std::swap(us[0], us[1]), std::swap(us[2], us[3]);
    for (int t = 0; t < c.turns; ++t) {
      std::rotate(us, us + 1, us + 4);
      std::rotate(vs, vs + 1, vs + 4);
    }
    const Vec2 q[4] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
    // Colours affine over the quad: top to bottom plus left to right.
    auto corner = [&](bool right, bool bottom) {
      Color v = Lerp(c.top, c.bottom, bottom ? 1.0f : 0.0f);
      Color h = Lerp(c.left, c.right, right ? 1.0f : 0.0f);
      return Color{(v.r + h.r) / 2, (v.g + h.g) / 2, (v.b + h.b) / 2, (v.a + h.a) / 2};
    };
    const Color colors[4] = {corner(false, false), corner(true, false), corner(true, true),
                             corner(false, true)};
    DrawList one, two;
    for (DrawList* list : {&one, &two}) {
      list->Reset(160, 100, Color::Hex(0x203040));
      for (int i = 0; i < 4; ++i)
        list->vertices.push_back({q[i].x, q[i].y, us[i], vs[i], PackRGBA(colors[i])});
      list->indices = {0, 1, 2, 0, 2, 3};
    }
    one.commands.push_back({DrawCommand::Kind::Triangles, 0, 6});
    two.commands.push_back({DrawCommand::Kind::Triangles, 0, 3});
    two.commands.push_back({DrawCommand::Kind::Triangles, 3, 3});
    Picture a = Draw(one), b = Draw(two);
    int worst = 0;
    long drawn = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
      worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
      drawn += a.rgba[i] != a.rgba[i % 4];  // the top left pixel is the clear colour
    }
    EXPECT_LE(worst, 2) << c.what;
    EXPECT_GT(drawn, 500) << c.what;
  }
}

// Text bitmaps made here: a full bar of `width` x `height` pixels inside a clear border, its
// outline `ring` pixels larger all round, anchored by alignment as SdlTextSource anchors them.
class BarSource : public TextSource {
 public:
  int width = 40, height = 10, ring = 3;
  bool topHalfOnly = false;  // only the upper half of the bar is covered
  int calls = 0;

  const TextBitmap* Get(const DrawText& text, bool outline) override {
    ++calls;
    const int grow = outline ? ring : 0;
    TextBitmap& b = outline ? outline_ : fill_;
    b.width = width + 2 * grow + 2;
    b.height = height + 2 * grow + 2;
    b.coverage.assign(static_cast<size_t>(b.width * b.height), 0);
    const int bottom = topHalfOnly ? b.height / 2 : b.height - 1;
    for (int y = 1; y < bottom; ++y)
      for (int x = 1; x < b.width - 1; ++x) b.coverage[static_cast<size_t>(y * b.width + x)] = 255;
    const float line = text.align == TextAlign::Left     ? 0
                       : text.align == TextAlign::Center ? static_cast<float>(width) / 2
                                                         : static_cast<float>(width);
    b.anchorX = 1 + static_cast<float>(grow) + line;
    b.anchorY = static_cast<float>(b.height) / 2;
    return &b;
  }

 private:
  TextBitmap fill_, outline_;
};

// The box of the pixels that differ from black.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

Box LitBox(const Picture& p) {
  Box box;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Rgba c = p.At(x, y);
      if (c.r + c.g + c.b == 0) continue;
      box.minX = std::min(box.minX, x);
      box.maxX = std::max(box.maxX, x);
      box.minY = std::min(box.minY, y);
      box.maxY = std::max(box.maxY, y);
    }
  return box;
}

DrawText Label(Affine2 transform, TextAlign align, float size = 10) {
  DrawText t;
  t.text = "bar";
  t.pixelSize = size;
  t.color = {1, 1, 1, 1};
  t.align = align;
  t.transform = transform;
  return t;
}

TEST(RasterTest, TextIsPlacedAboutItsAnchor) {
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

TEST(RasterTest, TextIsTintedOverItsOutline) {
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

TEST(RasterTest, TheSameListGivesTheSameBytes) {
  DrawList list;
  list.Reset(120, 80, Color::Hex(0x1B2440));
  AddRect(list, 5.5f, 5.25f, 50.75f, 30, Color::Hex(0xF0E442, 0.7f), Sprite::Block);
  Vec2 q[4];
  Turned(70, 40, 50, 30, 0.4f, q);
  AddSprite(list, q, Sprite::SoftCircle, Color::Hex(0x56B4E9, 0.8f));
  list.AddText(Label(Affine2::Translate(60, 40) * Affine2::Rotate(0.2f), TextAlign::Center));
  BarSource source;
  Rasterizer reused;
  std::vector<uint8_t> first, again;
  reused.Draw(list, &source, first);
  DrawList other;
  other.Reset(300, 20, Color{});
  AddRect(other, 0, 0, 300, 20, {1, 0, 0, 0.5f});
  reused.Draw(other, &source, again);  // a wider list in between
  reused.Draw(list, &source, again);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, Draw(list, &source).rgba);
}

TEST(RasterTest, ABufferWithWiderRowsGetsTheSamePixelsAndItsPaddingIsLeftAlone) {
  DrawList list;
  for (Color clear : {Color::Hex(0x1B2440), Color{0, 0, 0, 0}}) {  // shown, or hidden by a quad
    list.Reset(37, 21, clear);
    if (clear.a == 0) AddRect(list, 0, 0, 37, 21, Color::Hex(0x101010));
    AddRect(list, 2.5f, 3.25f, 30.75f, 18, Color::Hex(0xF0E442, 0.7f), Sprite::Block);
    Vec2 q[4];
    Turned(20, 10, 25, 12, 0.4f, q);
    AddSprite(list, q, Sprite::SoftCircle, Color::Hex(0x56B4E9, 0.8f));
    list.AddText(Label(Affine2::Translate(18, 10), TextAlign::Center));
    BarSource source;
    const Picture packed = Draw(list, &source);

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
  Rasterizer rasterizer;
  rasterizer.Draw(list, nullptr, narrow.data(), 36 * 4);
  EXPECT_TRUE(std::all_of(narrow.begin(), narrow.end(), [](uint8_t b) { return b == 0xAB; }));
  rasterizer.Draw(list, nullptr, nullptr, 37 * 4);
}

// ---- Drawing only what changed ----------------------------------------------------------------

// Bitmaps kept per alignment and outline, valid until the end of the frame, as a real source
// keeps them.
class KeptBarSource : public TextSource {
 public:
  const TextBitmap* Get(const DrawText& text, bool outline) override {
    TextBitmap& b = kept_[static_cast<int>(text.align)][outline ? 1 : 0];
    if (b.width == 0) {
      bars_.topHalfOnly = text.align == TextAlign::Right;
      b = *bars_.Get(text, outline);
    }
    return &b;
  }

 private:
  BarSource bars_;
  TextBitmap kept_[3][2];
};

// A scene like the game's: an opaque gradient under everything, a grid of tinted blocks, a
// turned glow, nine-sliced panels, a translucent veil and texts; then the changes of a frame.
struct Scene {
  std::vector<Vec2> blocks;
  Vec2 glow{60, 70};
  float turn = 0.3f;
  float veil = 0.4f;
  Color tint = Color::Hex(0x56B4E9);
  std::string label = "bar";
  Vec2 labelAt{100, 120};
  bool panel = true;
  Vec2 panelAt{30.25f, 100};
  bool veiled = true;
  bool card = false;  // an opaque card over the panel
  Vec2 cardAt{60, 40};
  bool flipOrder = false;

  void Build(DrawList& list) const {
    list.Reset(211, 173, Color::Hex(0x101020));
    const Vec2 screen[4] = {{0, 0}, {211, 0}, {211, 173}, {0, 173}};
    const Color sky[4] = {Color::Hex(0x203050), Color::Hex(0x203050), Color::Hex(0x402030),
                          Color::Hex(0x402030)};
    const AtlasRegion& solid = GetAtlasRegion(Sprite::Solid);
    list.AddQuad(screen, solid.u0, solid.v0, solid.u1, solid.v1, sky);
    auto glowQuad = [&] {
      Vec2 q[4];
      Turned(glow.x, glow.y, 70, 40, turn, q);
      AddSprite(list, q, Sprite::SoftCircle, Color::Hex(0xF0E442, 0.8f));
    };
    if (flipOrder) glowQuad();
    for (size_t i = 0; i < blocks.size(); ++i)
      AddRect(list, blocks[i].x, blocks[i].y, blocks[i].x + 17.5f, blocks[i].y + 17.5f,
              Lerp(tint, Color::Hex(0xE69F00), static_cast<float>(i % 5) / 4), Sprite::Block);
    if (!flipOrder) glowQuad();
    if (veiled) AddRect(list, 0, 0, 211, 173, Color{0, 0, 0, veil});
    if (panel) AddNineSlice(list, panelAt.x, panelAt.y, 150, 60, 12, Color::Hex(0xFFFFFF, 0.9f));
    if (card)
      AddRect(list, cardAt.x, cardAt.y, cardAt.x + 100, cardAt.y + 70, Color::Hex(0x1E2A47));
    DrawText t = Label(Affine2::Translate(labelAt.x, labelAt.y), TextAlign::Center);
    t.text = label;
    t.outline = Color{0, 0, 0, 1};
    t.outlineWidth = 2;
    list.AddText(t);
    list.AddText(Label(Affine2::Translate(20, 20) * Affine2::Rotate(0.5f), TextAlign::Right));
    list.AddText(Label(Affine2::Translate(150, 30), TextAlign::Left, 13.3f));
  }
};

struct ChangeCase {
  const char* name;
  std::function<void(Scene&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

Scene StartingScene() {
  Scene s;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 8; ++c)
      s.blocks.push_back({8.0f + 19.0f * static_cast<float>(c) + 0.25f * static_cast<float>(r),
                          60.0f + 19.0f * static_cast<float>(r)});
  return s;
}

const ChangeCase kChanges[] = {
    {"nothing", [](Scene&) {}},
    {"a block moves by a fraction of a pixel", [](Scene& s) { s.blocks[12].y += 0.3f; }},
    {"a block falls a whole row", [](Scene& s) { s.blocks[3].y += 19; }},
    {"a block goes", [](Scene& s) { s.blocks.erase(s.blocks.begin() + 20); }},
    {"a block comes",
     [](Scene& s) {
       s.blocks.push_back({100.5f, 10.25f});
     }},
    {"blocks come and go apart",
     [](Scene& s) {
       s.blocks.erase(s.blocks.begin() + 2);
       s.blocks.erase(s.blocks.begin() + 30);
       s.blocks.insert(s.blocks.begin() + 10, Vec2{180, 150});
     }},
    {"the glow turns", [](Scene& s) { s.turn += 0.05f; }},
    {"the glow goes under the blocks", [](Scene& s) { s.flipOrder = true; }},
    {"the veil darkens", [](Scene& s) { s.veil = 0.45f; }},
    {"every tint changes", [](Scene& s) { s.tint = Color::Hex(0xCC79A7); }},
    {"the panel goes", [](Scene& s) { s.panel = false; }},
    {"the veil goes", [](Scene& s) { s.veiled = false; }},
    {"an opaque card comes over the panel", [](Scene& s) { s.card = true; }},
    {"an opaque card moves over the panel",
     [](Scene& s) {
       s.card = true;
       s.cardAt.x += 9.5f;
       s.cardAt.y += 20;
     }},
    {"the panel moves as a block falls under the veil",
     [](Scene& s) {
       s.panelAt.y -= 3.5f;
       s.blocks[30].y += 6;
     }},
    {"a text changes", [](Scene& s) { s.label = "bars"; }},
    {"a text moves off the picture's edge",
     [](Scene& s) {
       s.labelAt = {205, 170};
     }},
};

// A picture kept from frame to frame, as a window keeps it.
struct KeptPicture {
  KeptBarSource source;
  Rasterizer kept;
  std::vector<uint8_t> picture;
  DrawList list;
  void Draw(const Scene& scene) {
    scene.Build(list);
    kept.DrawChanges(list, &source, picture);
  }
};

class DrawChangesTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(DrawChangesTest, GivesTheBytesOfAWholePictureAndTellsWhatItDrew) {
  KeptPicture k;
  Rasterizer& kept = k.kept;
  std::vector<uint8_t>& picture = k.picture;
  const Scene scene = StartingScene();
  k.Draw(scene);  // the first: all of it
  ASSERT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(kept.changed()[0].width, 211);
  // The change twice over (the second time it builds on the first), then back to the start.
  std::vector<Scene> frames = {scene, scene, StartingScene()};
  GetParam().change(frames[0]);
  GetParam().change(frames[1]);
  GetParam().change(frames[1]);
  for (const Scene& next : frames) {
    const std::vector<uint8_t> before = picture;
    k.Draw(next);
    std::vector<uint8_t> expected;
    Rasterizer().Draw(k.list, &k.source, expected);
    ASSERT_EQ(picture, expected);
    // Outside what it says it drew, the picture is as it was.
    std::vector<bool> drawn(picture.size() / 4, false);
    for (const Rasterizer::Rect& r : kept.changed())
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) drawn[static_cast<size_t>(y * 211 + x)] = true;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i]) continue;
      ASSERT_TRUE(std::equal(&picture[4 * i], &picture[4 * i] + 4, &before[4 * i]))
          << "pixel " << i % 211 << ", " << i / 211;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DrawChangesTest, ::testing::ValuesIn(kChanges), test::CaseName());

TEST(RasterTest, WideAndNarrowVectorsGiveTheSameBytes) {
  KeptBarSource source;
  DrawList list;
  StartingScene().Build(list);
  std::vector<uint8_t> wide, narrow;
  const bool had = UseWideVectors(true);
  Rasterizer().Draw(list, &source, wide);
  UseWideVectors(false);
  Rasterizer().Draw(list, &source, narrow);
  UseWideVectors(had);
  EXPECT_EQ(wide, narrow);
}

TEST(DrawChangesTest, DrawsLittleForALittleChangeAndNothingForNone) {
  KeptPicture k;
  Scene scene = StartingScene();
  k.Draw(scene);
  k.Draw(scene);
  EXPECT_TRUE(k.kept.changed().empty());
  scene.blocks[12].y += 1;
  k.Draw(scene);
  long area = 0;
  for (const Rasterizer::Rect& r : k.kept.changed()) area += static_cast<long>(r.width) * r.height;
  EXPECT_GT(area, 0);
  EXPECT_LE(area, 4L * 32 * 32) << "a block's own tiles, no more";
}

TEST(DrawChangesTest, DrawsItAllIntoAnotherBufferOrWithATriangleOfItsOwn) {
  KeptBarSource source;
  Rasterizer kept;
  Scene scene = StartingScene();
  DrawList list;
  scene.Build(list);
  std::vector<uint8_t> a, b;
  kept.DrawChanges(list, &source, a);
  kept.DrawChanges(list, &source, b);  // another buffer: it holds nothing of the last picture
  EXPECT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(a, b);
  // A triangle of its own (not a quad of four vertices): the whole picture every time.
  list.indices.insert(list.indices.end(), {0, 5, 9});
  list.commands.push_back(
      {DrawCommand::Kind::Triangles, static_cast<uint32_t>(list.indices.size() - 3), 3});
  kept.DrawChanges(list, &source, b);
  kept.DrawChanges(list, &source, b);
  ASSERT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(kept.changed()[0].height, 173);
  std::vector<uint8_t> expected;
  Rasterizer().Draw(list, &source, expected);
  EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace cw
