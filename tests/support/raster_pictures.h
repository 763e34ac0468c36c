// Pictures of the software rasteriser for its tests: pixels read back as 8-bit RGBA, colours
// worked out in floating point to compare with, turned rectangles, nine-slices as the engine
// slices them, and text bitmaps made here (bars anchored as SdlTextSource anchors its texts).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atlas.h"
#include "platform/raster.h"
#include "support/draw_lists.h"

namespace cw::test {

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

inline Picture Draw(const DrawList& list, TextSource* text = nullptr) {
  Picture p{list.width, list.height, {}};
  Rasterizer rasterizer;
  rasterizer.Draw(list, text, p.rgba);
  return p;
}

inline int Byte(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
inline Rgba Opaque(Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), 255};
}

// `src` over an opaque `dst`, worked out in floating point.
inline Rgba Over(Rgba dst, Color src) {
  auto mix = [&](float s, int d) {
    return static_cast<int>(std::lround(s * 255 * src.a + d * (1 - src.a)));
  };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), 255};
}

inline void ExpectNear(Rgba got, Rgba want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
  EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

// The corners of a w x h rectangle centred on (cx, cy), turned by `radians`.
inline void Turned(float cx, float cy, float w, float h, float radians, Vec2 (&out)[4]) {
  const Affine2 m = Affine2::Translate(cx, cy) * Affine2::Rotate(radians);
  const Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) out[i] = m.Apply(local[i]);
}

// Every pixel is `inside` or `outside`: nothing half drawn, nothing drawn twice.
inline long CountTwoValued(const Picture& p, Rgba inside, Rgba outside) {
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

// The quads of a sprite of w x h with corners of `corner` pixels, sliced as the engine slices
// them: the corners keep their atlas pixels, the edges and the middle stretch.
inline void AddNineSlice(DrawList& list, float x, float y, float w, float h, float corner,
                         Color color) {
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

inline Box LitBox(const Picture& p) {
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

inline DrawText Label(Affine2 transform, TextAlign align, float size = 10) {
  return Label("bar", size, align, transform);
}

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

inline Scene StartingScene() {
  Scene s;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 8; ++c)
      s.blocks.push_back({8.0f + 19.0f * static_cast<float>(c) + 0.25f * static_cast<float>(r),
                          60.0f + 19.0f * static_cast<float>(r)});
  return s;
}

}  // namespace cw::test
