#include "platform/atlas.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

constexpr int kAtlasSize = 256;

struct Placement {
  Sprite sprite;
  int x, y, w, h, border;
};

// Where each picture sits in the atlas (2 pixels apart so filtering never bleeds).
constexpr Placement kPlacements[] = {
    {Sprite::Block, 0, 0, 96, 96, 0},         {Sprite::RoundRect, 100, 0, 64, 64, 31},
    {Sprite::Shadow, 168, 0, 64, 64, 31},     {Sprite::Circle, 0, 100, 64, 64, 0},
    {Sprite::SoftCircle, 68, 100, 64, 64, 0}, {Sprite::Ring, 136, 100, 64, 64, 0},
    {Sprite::GradientV, 204, 100, 8, 64, 0},  {Sprite::Solid, 216, 100, 8, 8, 0},
    {Sprite::GlowFrame, 0, 168, 64, 64, 31},  {Sprite::GhostBlock, 68, 168, 64, 64, 0},
    {Sprite::Triangle, 136, 168, 48, 48, 0},  {Sprite::Dashes, 0, 236, 176, 8, 0},
};

// Signed distance from p to a rounded box of half size (hx, hy) and corner radius r.
float RoundBoxDistance(float px, float py, float hx, float hy, float r) {
  float qx = std::fabs(px) - hx + r, qy = std::fabs(py) - hy + r;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Coverage(float distance) {
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

struct Canvas {
  AtlasImage& img;
  void Put(int x, int y, float grey, float alpha) {
    size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
    auto byte = [](float v) {
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = byte(grey);
    img.rgba[i + 3] = byte(alpha);
  }
};

// A rounded square lit from above: a light rim along the top, a dark rim along the bottom,
// a soft vertical gradient between them and a faint gloss in the upper half.
void PaintBlock(Canvas& c, const Placement& p) {
  float half = p.w * 0.5f - 1.5f, radius = p.w * 0.16f;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      float px = x + 0.5f - p.w * 0.5f, py = y + 0.5f - p.h * 0.5f;
      float d = RoundBoxDistance(px, py, half, half, radius);
      float a = Coverage(d);
      if (a <= 0) {
        c.Put(p.x + x, p.y + y, 1, 0);
        continue;
      }
      float v = (py + half) / (2 * half);  // 0 at the top, 1 at the bottom
      float grey = 0.93f - 0.16f * v;
      float rim = p.w * 0.09f;  // width of the bevel
      float inside = -d;        // distance from the edge, inwards
      if (inside < rim) {
        float k = 1 - inside / rim;
        // Upper part of the rim catches the light, the lower part is in shade.
        float lit = std::clamp(-py / half, -1.0f, 1.0f);
        grey += k * (lit > 0 ? 0.10f * lit + 0.04f : 0.30f * lit);
      }
      // Gloss: a soft bright band in the upper third.
      float g = std::exp(-std::pow((v - 0.22f) / 0.12f, 2.0f)) * 0.07f;
      grey += g * std::clamp(1 - std::fabs(px) / half, 0.0f, 1.0f);
      // A thin dark outline so neighbouring blocks read as separate.
      if (inside < 1.6f) grey *= 0.72f;
      c.Put(p.x + x, p.y + y, grey, a);
    }
}

void PaintRoundRect(Canvas& c, const Placement& p, bool shadow) {
  float half = p.w * 0.5f;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      float px = x + 0.5f - half, py = y + 0.5f - half;
      float a;
      if (shadow) {
        // A blurred box: alpha falls off smoothly over the border region.
        float d = RoundBoxDistance(px, py, half - 16, half - 16, 8);
        a = std::clamp(1 - (d + 8) / 22, 0.0f, 1.0f);
        a = a * a * (3 - 2 * a) * 0.55f;
      } else {
        // The edge runs through the outermost texels, so that the drawn shape fills the
        // rectangle it is given (a button's pill is as tall as its target, not a texel less
        // on each side, which a nine-slice scales up to over a point).
        a = Coverage(RoundBoxDistance(px, py, half - 0.5f, half - 0.5f, half - 1.5f));
      }
      c.Put(p.x + x, p.y + y, shadow ? 0 : 1, a);
    }
}

void PaintRound(Canvas& c, const Placement& p) {
  float half = p.w * 0.5f;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      float px = x + 0.5f - half, py = y + 0.5f - half;
      float r = std::sqrt(px * px + py * py);
      float a = 0;
      switch (p.sprite) {
        case Sprite::Circle:
          a = Coverage(r - (half - 1));
          break;
        case Sprite::SoftCircle: {
          float t = std::clamp(1 - r / half, 0.0f, 1.0f);
          a = t * t;
          break;
        }
        case Sprite::Ring:
          a = Coverage(std::fabs(r - (half - 4)) - 2.0f);
          break;
        default:
          break;
      }
      c.Put(p.x + x, p.y + y, 1, a);
    }
}

AtlasImage MakeAtlas() {
  AtlasImage img;
  img.width = img.height = kAtlasSize;
  img.rgba.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  Canvas c{img};
  for (const Placement& p : kPlacements) {
    switch (p.sprite) {
      case Sprite::Block:
        PaintBlock(c, p);
        break;
      case Sprite::RoundRect:
        PaintRoundRect(c, p, false);
        break;
      case Sprite::Shadow:
        PaintRoundRect(c, p, true);
        break;
      case Sprite::Circle:
      case Sprite::SoftCircle:
      case Sprite::Ring:
        PaintRound(c, p);
        break;
      case Sprite::GlowFrame:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            float px = x + 0.5f - p.w * 0.5f, py = y + 0.5f - p.h * 0.5f;
            // Distance from the outline of a box inset by 12 pixels, corner radius 12.
            float d = std::fabs(RoundBoxDistance(px, py, p.w * 0.5f - 12, p.h * 0.5f - 12, 12));
            float core = Coverage(d - 1.5f);
            float glow = std::exp(-(d * d) / (2 * 4.5f * 4.5f)) * 0.55f;
            c.Put(p.x + x, p.y + y, 1, std::max(core, glow));
          }
        break;
      case Sprite::GhostBlock:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            float px = x + 0.5f - p.w * 0.5f, py = y + 0.5f - p.h * 0.5f;
            // As large as a block, a clear outline and a faint fill, with no bevel or gloss.
            float d = RoundBoxDistance(px, py, p.w * 0.5f - 3, p.h * 0.5f - 3, p.w * 0.16f);
            float ring = Coverage(std::fabs(d + 2.5f) - 2.5f);
            float fill = Coverage(d) * 0.16f;
            c.Put(p.x + x, p.y + y, 1, std::max(ring, fill));
          }
        break;
      case Sprite::Triangle:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            // Apex at the top centre, base along the bottom: the distance to the nearest edge.
            float px = x + 0.5f, py = y + 0.5f, w = static_cast<float>(p.w);
            float h = static_cast<float>(p.h), top = 4, bottom = h - 6, half = w * 0.5f - 4;
            float base = bottom - py;
            float slope = (bottom - top) / half;
            float side = ((py - top) / slope - std::fabs(px - w * 0.5f)) * slope /
                         std::sqrt(1 + slope * slope);
            c.Put(p.x + x, p.y + y, 1, Coverage(-std::min(base, side)));
          }
        break;
      case Sprite::Dashes:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            // Periods of 16 pixels: a dash of 8 centred in each, the gaps split at the ends.
            int k = x % 16;
            c.Put(p.x + x, p.y + y, 1, k >= 4 && k < 12 ? 1.0f : 0.0f);
          }
        break;
      case Sprite::GradientV:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x)
            c.Put(p.x + x, p.y + y, 1, 1 - (y + 0.5f) / static_cast<float>(p.h));
        break;
      case Sprite::Solid:
      case Sprite::Count:
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) c.Put(p.x + x, p.y + y, 1, 1);
        break;
    }
  }
  return img;
}

std::array<AtlasRegion, static_cast<size_t>(Sprite::Count)> MakeRegions() {
  std::array<AtlasRegion, static_cast<size_t>(Sprite::Count)> regions{};
  const auto size = static_cast<float>(kAtlasSize);
  for (const Placement& p : kPlacements) {
    // Half a texel in from the edges, so linear filtering stays inside the picture.
    float inset = p.sprite == Sprite::Solid ? 2.0f : 0.5f;
    regions[static_cast<size_t>(p.sprite)] = AtlasRegion{(p.x + inset) / size,
                                                         (p.y + inset) / size,
                                                         (p.x + p.w - inset) / size,
                                                         (p.y + p.h - inset) / size,
                                                         p.w,
                                                         p.h,
                                                         p.border};
  }
  return regions;
}

}  // namespace

const AtlasImage& GetAtlasImage() {
  static const AtlasImage image = MakeAtlas();
  return image;
}

const AtlasRegion& GetAtlasRegion(Sprite sprite) {
  static const auto regions = MakeRegions();
  return regions.at(static_cast<size_t>(sprite));
}

}  // namespace cw
