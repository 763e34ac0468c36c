// The rasteriser's primitives: turned quads covered once, shared edges drawn once, nine-slices,
// turned panels' edges, quads cut at the picture's edge, degenerate input, and rectangles drawn
// as their two triangles would be.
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

TEST(RasterPrimitivesTest, TurnedQuadsCoverTheirInsideOnce) {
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

TEST(RasterPrimitivesTest, QuadsSharingAnEdgeDrawItOnce) {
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

TEST(RasterPrimitivesTest, NineSlicedCornersKeepTheirSize) {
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
TEST(RasterPrimitivesTest, TurnedPanelEdgesFollowTheirArtAcross) {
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

TEST(RasterPrimitivesTest, QuadsReachingOffThePictureAreCut) {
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

TEST(RasterPrimitivesTest, DegenerateInputDrawsNothing) {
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

TEST(RasterPrimitivesTest, RectanglesDrawAsTheirTwoTrianglesWould) {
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

}  // namespace
}  // namespace cw
