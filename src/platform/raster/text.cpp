#include "platform/raster/text.h"

#include <algorithm>
#include <cmath>

namespace cw::raster {

// The columns c0..c1-1 and rows r0..r1-1 of a width x height picture that `bitmap` placed by
// `pl` reaches; false when it reaches none.
bool PlacedBox(const TextBitmap& bitmap, const TextPlacement& pl, int width, int height, int& c0,
               int& c1, int& r0, int& r1) {
  const int w = bitmap.width, h = bitmap.height;
  const double ax = bitmap.anchorX, ay = bitmap.anchorY;
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
  for (int corner = 0; corner < 4; ++corner) {
    double qx = pl.sx * ((corner & 1 ? w : 0) - ax), qy = pl.sy * ((corner & 2 ? h : 0) - ay);
    double sx = pl.tx + pl.cs * qx - pl.sn * qy, sy = pl.ty + pl.sn * qx + pl.cs * qy;
    minX = std::min(minX, sx);
    maxX = std::max(maxX, sx);
    minY = std::min(minY, sy);
    maxY = std::max(maxY, sy);
  }
  if (!(maxX > 0 && minX < width && maxY > 0 && minY < height)) return false;  // also NaN
  c0 = static_cast<int>(std::max(0.0, std::floor(minX)));
  c1 = static_cast<int>(std::min<double>(width, std::ceil(maxX)));
  r0 = static_cast<int>(std::max(0.0, std::floor(minY)));
  r1 = static_cast<int>(std::min<double>(height, std::ceil(maxY)));
  return true;
}

namespace {

// Draws `bitmap` tinted by `colour` (premultiplied): each pixel whose centre falls inside the
// placed bitmap gets the bilinear coverage there. Upright text (the usual case) is filtered in
// two passes, down then across, with the taps across worked out once.
void Composite(const TextBitmap& bitmap, const TextPlacement& pl, uint32_t colour,
               const Target& target, int height, std::vector<uint8_t>& mixed) {
  const int w = bitmap.width, h = bitmap.height, width = target.width;
  if (w < 2 || h < 2 || bitmap.coverage.size() < static_cast<size_t>(w) * static_cast<size_t>(h))
    return;
  if ((colour >> 24) == 0 || !std::isfinite(bitmap.anchorX) || !std::isfinite(bitmap.anchorY))
    return;
  const double ax = bitmap.anchorX, ay = bitmap.anchorY;
  int c0, c1, r0, r1;
  if (!PlacedBox(bitmap, pl, width, height, c0, c1, r0, r1)) return;
  const int n = c1 - c0;

  // Sample coordinates (bitmap pixels, whole numbers on pixel centres) of a screen point.
  const double dudx = pl.cs / pl.sx, dudy = pl.sn / pl.sx;
  const double dvdx = -pl.sn / pl.sy, dvdy = pl.cs / pl.sy;
  const int64_t du = ToFixed64(dudx), dv = ToFixed64(dvdx);
  const int64_t maxU = (static_cast<int64_t>(w - 1) << 16) - 1;
  const int64_t maxV = (static_cast<int64_t>(h - 1) << 16) - 1;
  const uint8_t* cov = bitmap.coverage.data();
  auto* row = reinterpret_cast<uint8_t*>(target.span);  // a row of coverage

  if (pl.sn == 0 && pl.cs > 0) {
    // Upright: u follows x alone and v follows y alone.
    const int64_t u = ToFixed64(ax - 0.5 + dudx * (c0 + 0.5 - pl.tx));
    int64_t lo = 0, hi = n;
    KeepWithin(u, du, maxU, lo, hi);
    if (lo >= hi) return;
    for (int64_t k = lo; k < hi; ++k) {
      const int64_t uu = u + k * du;
      target.offsets[k] = static_cast<uint32_t>(uu >> 16);
      target.weights[k] = static_cast<uint8_t>((uu >> 8) & 255);
    }
    // The bitmap columns the taps reach. (Pointers in locals: byte stores could otherwise alias
    // them and stop the loops from being vectorised.)
    const uint32_t* offsets = target.offsets;
    const uint8_t* weights = target.weights;
    const size_t first = offsets[lo], last = offsets[hi - 1] + 1;
    const bool unit = du == (int64_t{1} << 16);
    if (mixed.size() < static_cast<size_t>(w)) mixed.resize(static_cast<size_t>(w));
    uint8_t* down = mixed.data();
    for (int j = r0; j < r1; ++j) {
      if (target.clip.RowEmpty(j)) continue;
      const int64_t v = ToFixed64(ay - 0.5 + dvdy * (j + 0.5 - pl.ty));
      if (v < 0 || v > maxV) continue;
      const uint8_t* upper = cov + (v >> 16) * w;
      const uint8_t* lower = upper + w;
      const auto fb = static_cast<uint16_t>((v >> 8) & 255), fa = static_cast<uint16_t>(256 - fb);
      uint8_t any = 0;
      for (size_t x = first; x <= last; ++x) {
        down[x] = static_cast<uint8_t>((upper[x] * fa + lower[x] * fb + 128) >> 8);
        any |= down[x];
      }
      if (any == 0) continue;  // a row above or below the glyphs: nothing to cover
      if (unit) {              // one pixel per bitmap pixel: the same weight all along
        const uint8_t* m = down + first;
        const auto f = static_cast<uint16_t>(weights[lo]), g = static_cast<uint16_t>(256 - f);
        uint8_t* out = row + lo;
        for (int64_t k = 0; k < hi - lo; ++k)
          out[k] = static_cast<uint8_t>((m[k] * g + m[k + 1] * f + 128) >> 8);
      } else {
        for (int64_t k = lo; k < hi; ++k) {
          const uint8_t* m = down + offsets[k];
          const uint32_t f = weights[k];
          row[k] = static_cast<uint8_t>((m[0] * (256 - f) + m[1] * f + 128) >> 8);
        }
      }
      target.clip.Each(j, c0 + static_cast<int>(lo), c0 + static_cast<int>(hi),
                       [&](int x0, int x1) {
                         BlendCoverage(target.Row(j, x0), row + (x0 - c0), x1 - x0, colour);
                       });
    }
    return;
  }

  for (int j = r0; j < r1; ++j) {
    if (target.clip.RowEmpty(j)) continue;
    const double x = c0 + 0.5 - pl.tx, y = j + 0.5 - pl.ty;
    const int64_t u = ToFixed64(ax - 0.5 + dudx * x + dudy * y);
    const int64_t v = ToFixed64(ay - 0.5 + dvdx * x + dvdy * y);
    // Columns (from c0) whose taps all fall inside the bitmap.
    int64_t lo = 0, hi = n;
    KeepWithin(u, du, maxU, lo, hi);
    KeepWithin(v, dv, maxV, lo, hi);
    for (int64_t k = lo; k < hi; ++k) {
      const int64_t uu = u + k * du, vv = v + k * dv;
      const uint8_t* p = cov + (vv >> 16) * w + (uu >> 16);
      const auto fx = static_cast<uint32_t>((uu >> 8) & 255);
      const auto fy = static_cast<uint32_t>((vv >> 8) & 255);
      const uint32_t upper = p[0] * (256 - fx) + p[1] * fx;
      const uint32_t lower = p[w] * (256 - fx) + p[w + 1] * fx;
      row[k] = static_cast<uint8_t>((upper * (256 - fy) + lower * fy + 32768) >> 16);
    }
    if (lo < hi)
      target.clip.Each(j, c0 + static_cast<int>(lo), c0 + static_cast<int>(hi),
                       [&](int x0, int x1) {
                         BlendCoverage(target.Row(j, x0), row + (x0 - c0), x1 - x0, colour);
                       });
  }
}

}  // namespace

bool PlaceText(const DrawText& t, TextSource& source, PlacedText& out) {
  out = {};
  if (t.text.empty()) return false;
  const Affine2& m = t.transform;
  // As SdlDrawer: the bitmap is made at a whole size and the rest of the size goes into the
  // scale; the transform is read as a turn and a scale per axis.
  const float extra = t.pixelSize / static_cast<float>(TextRasterSize(t));
  const float sx = std::hypot(m.a, m.b) * extra, sy = std::hypot(m.c, m.d) * extra;
  if (!(sx > 1e-4f && sy > 1e-4f) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
  const double angle = std::atan2(static_cast<double>(m.b), static_cast<double>(m.a));
  const bool mirrored = m.a * m.d - m.b * m.c < 0;
  out.placement = TextPlacement{
      m.tx, m.ty, std::cos(angle), std::sin(angle), sx, mirrored ? -static_cast<double>(sy) : sy};
  if (!std::isfinite(out.placement.tx) || !std::isfinite(out.placement.ty)) return false;
  out.fill = source.Get(t, false);
  if (!out.fill) return false;
  if (TextOutlinePixels(t) > 0 && t.outline.a > 0) out.ring = source.Get(t, true);
  return true;
}

void DrawPlacedText(const Target& target, int height, const DrawText& t, const PlacedText& pt,
                    std::vector<uint8_t>& mixed) {
  if (!pt.fill) return;
  if (pt.ring)
    Composite(*pt.ring, pt.placement, Premultiply(PackStraight(t.outline)), target, height, mixed);
  Composite(*pt.fill, pt.placement, Premultiply(PackStraight(t.color)), target, height, mixed);
}

}  // namespace cw::raster
