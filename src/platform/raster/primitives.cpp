#include "platform/raster/primitives.h"

#include <algorithm>
#include <cmath>

namespace cw::raster {

namespace {

// First pixel whose centre is at or past `edge` (1/256 pixel).
int64_t FirstCentreAt(int64_t edge) {
  return CeilDiv(edge - kHalf, kSub);
}

void SetAttributes(Primitive& p, const DrawVertex* const* v, int n, const Texels& t) {
  p.minU = p.minV = 1e30;
  p.maxU = p.maxV = -1e30;
  p.anyAlpha = false;
  for (int k = 0; k < n; ++k) {
    double u = static_cast<double>(v[k]->u) * t.width - 0.5;
    double w = static_cast<double>(v[k]->v) * t.height - 0.5;
    p.minU = std::min(p.minU, u);
    p.maxU = std::max(p.maxU, u);
    p.minV = std::min(p.minV, w);
    p.maxV = std::max(p.maxV, w);
    p.anyAlpha = p.anyAlpha || (v[k]->color >> 24) != 0;
  }
  auto hold = [](double lo, double hi, int32_t top, int32_t& a, int32_t& b) {
    a = std::clamp(ToFixed(lo), 0, top);
    b = std::clamp(ToFixed(hi), a, top);
  };
  hold(p.minU, p.maxU, t.maxU, p.bounds.minU, p.bounds.maxU);
  hold(p.minV, p.maxV, t.maxV, p.bounds.minV, p.bounds.maxV);
  p.colourVariesX = p.colourVariesY = false;
  for (const Plane& c : p.channel) {
    p.colourVariesX = p.colourVariesX || c.dx != 0;
    p.colourVariesY = p.colourVariesY || c.dy != 0;
  }
}

double TexU(const DrawVertex& v, const Texels& t) {
  return static_cast<double>(v.u) * t.width - 0.5;
}
double TexV(const DrawVertex& v, const Texels& t) {
  return static_cast<double>(v.v) * t.height - 0.5;
}
double Channel(const DrawVertex& v, int k) {
  return static_cast<double>((v.color >> (8 * k)) & 255);
}

}  // namespace

bool SetupTriangle(const DrawVertex* v0, const DrawVertex* v1, const DrawVertex* v2, int width,
                   int height, const Texels& t, Primitive& p) {
  const DrawVertex* v[3] = {v0, v1, v2};
  int64_t x[3], y[3];
  for (int k = 0; k < 3; ++k)
    if (!Snap(v[k]->x, x[k]) || !Snap(v[k]->y, y[k]) || !std::isfinite(v[k]->u) ||
        !std::isfinite(v[k]->v))
      return false;
  int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  for (int k = 0; k < 3; ++k) {
    int i = k, j = (k + 1) % 3;
    Primitive::Edge& e = p.edges[k];
    e.a = y[i] - y[j];
    e.b = x[j] - x[i];
    // Pixel centres on a left edge, or on a top edge (level, inside below), are inside.
    bool topLeft = e.a > 0 || (e.a == 0 && e.b > 0);
    e.c = -(e.a * x[i] + e.b * y[i]) - (topLeft ? 0 : 1);
  }
  auto [minX, maxX] = std::minmax({x[0], x[1], x[2]});
  auto [minY, maxY] = std::minmax({y[0], y[1], y[2]});
  p.c0 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(minX), 0, width));
  p.c1 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(maxX + 1), 0, width));
  p.r0 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(minY), 0, height));
  p.r1 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(maxY + 1), 0, height));
  if (p.c0 >= p.c1 || p.r0 >= p.r1) return false;
  p.rect = false;

  double px[3], py[3];
  for (int k = 0; k < 3; ++k) {
    px[k] = static_cast<double>(x[k]) / kSub;
    py[k] = static_cast<double>(y[k]) / kSub;
  }
  const double ex1 = px[1] - px[0], ey1 = py[1] - py[0], ex2 = px[2] - px[0], ey2 = py[2] - py[0];
  const double det = ex1 * ey2 - ex2 * ey1;
  auto plane = [&](double a0, double a1, double a2) {
    Plane q;
    q.dx = ((a1 - a0) * ey2 - (a2 - a0) * ey1) / det;
    q.dy = ((a2 - a0) * ex1 - (a1 - a0) * ex2) / det;
    q.at0 = a0 - q.dx * px[0] - q.dy * py[0];
    return q;
  };
  p.tu = plane(TexU(*v[0], t), TexU(*v[1], t), TexU(*v[2], t));
  p.tv = plane(TexV(*v[0], t), TexV(*v[1], t), TexV(*v[2], t));
  for (int k = 0; k < 4; ++k)
    p.channel[k] = plane(Channel(*v[0], k), Channel(*v[1], k), Channel(*v[2], k));
  SetAttributes(p, v, 3, t);
  return true;
}

// The two triangles `i` (six indices) as one rectangle with axis-aligned edges, when they are
// one: they share a diagonal, the texture coordinates follow x and y (or y and x) alone and the
// colours are affine over the whole, so that one set of planes fits both triangles.
bool SetupRect(const uint32_t* i, const std::vector<DrawVertex>& verts, int width, int height,
               const Texels& t, Primitive& p) {
  if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2] || i[3] == i[4] || i[4] == i[5] || i[3] == i[5])
    return false;
  uint32_t shared[2] = {0, 0}, own[2] = {0, 0};
  int sharedCount = 0;
  bool inSecond[3];
  for (int k = 0; k < 3; ++k) {
    inSecond[k] = i[k] == i[3] || i[k] == i[4] || i[k] == i[5];
    if (inSecond[k]) {
      if (sharedCount == 2) return false;
      shared[sharedCount++] = i[k];
    }
  }
  if (sharedCount != 2) return false;
  for (int k = 0; k < 3; ++k)
    if (!inSecond[k]) own[0] = i[k];
  for (int k = 3; k < 6; ++k)
    if (i[k] != shared[0] && i[k] != shared[1]) own[1] = i[k];

  const DrawVertex* v[4] = {&verts[shared[0]], &verts[shared[1]], &verts[own[0]], &verts[own[1]]};
  int64_t x[4], y[4];
  for (int k = 0; k < 4; ++k)
    if (!Snap(v[k]->x, x[k]) || !Snap(v[k]->y, y[k]) || !std::isfinite(v[k]->u) ||
        !std::isfinite(v[k]->v))
      return false;
  // The shared vertices are opposite corners, the other two the remaining corners.
  if (x[0] == x[1] || y[0] == y[1]) return false;
  bool straight = x[2] == x[0] && y[2] == y[1] && x[3] == x[1] && y[3] == y[0];
  bool crossed = x[2] == x[1] && y[2] == y[0] && x[3] == x[0] && y[3] == y[1];
  if (!straight && !crossed) return false;

  // Corners by place: top left, top right, bottom right, bottom left.
  const int64_t left = std::min(x[0], x[1]), right = std::max(x[0], x[1]);
  const int64_t top = std::min(y[0], y[1]), bottom = std::max(y[0], y[1]);
  const DrawVertex *tl = nullptr, *tr = nullptr, *br = nullptr, *bl = nullptr;
  for (int k = 0; k < 4; ++k) {
    const DrawVertex*& slot = y[k] == top ? (x[k] == left ? tl : tr) : (x[k] == left ? bl : br);
    slot = v[k];
  }
  bool alongXY = tl->u == bl->u && tr->u == br->u && tl->v == tr->v && bl->v == br->v;
  bool alongYX = tl->u == tr->u && bl->u == br->u && tl->v == bl->v && tr->v == br->v;
  if (!alongXY && !alongYX) return false;
  for (int k = 0; k < 4; ++k)
    if (Channel(*tl, k) + Channel(*br, k) != Channel(*tr, k) + Channel(*bl, k)) return false;

  p.c0 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(left), 0, width));
  p.c1 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(right), 0, width));
  p.r0 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(top), 0, height));
  p.r1 = static_cast<int>(std::clamp<int64_t>(FirstCentreAt(bottom), 0, height));
  p.rect = true;

  const double xl = static_cast<double>(left) / kSub, xr = static_cast<double>(right) / kSub;
  const double yt = static_cast<double>(top) / kSub, yb = static_cast<double>(bottom) / kSub;
  auto plane = [&](double atTL, double atTR, double atBL) {
    Plane q;
    q.dx = (atTR - atTL) / (xr - xl);
    q.dy = (atBL - atTL) / (yb - yt);
    q.at0 = atTL - q.dx * xl - q.dy * yt;
    return q;
  };
  p.tu = plane(TexU(*tl, t), TexU(*tr, t), TexU(*bl, t));
  p.tv = plane(TexV(*tl, t), TexV(*tr, t), TexV(*bl, t));
  for (int k = 0; k < 4; ++k)
    p.channel[k] = plane(Channel(*tl, k), Channel(*tr, k), Channel(*bl, k));
  SetAttributes(p, v, 4, t);
  return true;
}

// Picks how to shade `p` from what its texels look like: texels are looked at only when they
// are few next to the pixels, so that looking never costs more than sampling would.
void Classify(Primitive& p, const Texels& t) {
  p.along = 0;
  if (!p.anyAlpha) {
    p.shade = Shade::Skip;
    return;
  }
  p.shade = Shade::Sampled;
  auto separable = [&p] {
    if (p.rect && !p.colourVariesX &&
        ((p.tu.dy == 0 && p.tv.dx == 0) || (p.tu.dx == 0 && p.tv.dy == 0)))
      p.shade = Shade::Separable;
  };
  // Texels that bilinear taps reach with a weight above 0.
  auto range = [](int32_t lo, int32_t hi, int& a, int& b) {
    a = lo >> 16;
    b = (hi >> 16) + ((hi & 0xFFFF) != 0 ? 1 : 0);
  };
  int x0, x1, y0, y1;
  range(p.bounds.minU, p.bounds.maxU, x0, x1);
  range(p.bounds.minV, p.bounds.maxV, y0, y1);
  double texelCount = static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
  if (texelCount > std::max(64.0, p.PixelArea() / 2)) {
    separable();
    return;
  }

  bool clear = true, alongU = true, alongV = true;  // alongU: every texel row is uniform
  const uint32_t* firstRow = &t.pixels[static_cast<size_t>(y0) * t.width];
  // (Once none of the three can hold, the rest of the texels cannot bring one back.)
  for (int y = y0; y <= y1 && (clear || alongU || alongV); ++y) {
    const uint32_t* row = &t.pixels[static_cast<size_t>(y) * t.width];
    for (int x = x0; x <= x1; ++x) {
      uint32_t texel = row[x];
      clear = clear && texel == 0;
      alongU = alongU && texel == row[x0];
      alongV = alongV && texel == firstRow[x];
    }
  }
  if (clear) {
    p.shade = Shade::Skip;
  } else if (alongU && alongV) {
    p.shade = Shade::Flat;
    p.flatTexel = firstRow[x0];
  } else {
    if (alongU) {
      p.along = 1;
      p.alongAt = x0;
    } else if (alongV) {
      p.along = 2;
      p.alongAt = y0;
    }
    bool sameAlongX = (p.tu.dx == 0 || alongU) && (p.tv.dx == 0 || alongV);
    bool sameAlongY = (p.tu.dy == 0 || alongU) && (p.tv.dy == 0 || alongV);
    if (sameAlongX && !p.colourVariesX)
      p.shade = Shade::RowConstant;
    else if (p.rect && sameAlongY && !p.colourVariesY && p.r1 - p.r0 > 1)
      p.shade = Shade::ColumnReuse;
  }
  if (p.shade == Shade::Sampled) separable();
}

namespace {

// Source pixels of a span of n pixels starting `skip` pixels after the pixel centre (x, y):
// sampled or one texel, under a colour that is constant or varies along the row. The values
// are stepped from (x, y) whatever the skip, so that a span cut short gives the same pixels.
template <bool kSample, bool kColourVaries>
void ShadeSpan(uint32_t* out, int n, const Primitive& p, const Texels& t, double x, double y,
               int skip = 0) {
  auto stepped = [skip](int32_t from, int32_t by) {
    return static_cast<int32_t>(from + static_cast<int64_t>(skip) * by);
  };
  int32_t u = 0, v = 0, du = 0, dv = 0;
  if constexpr (kSample) {
    du = ToFixed(p.tu.dx);
    dv = ToFixed(p.tv.dx);
    u = stepped(ToFixed(p.tu.At(x, y)), du);
    v = stepped(ToFixed(p.tv.At(x, y)), dv);
  }
  if constexpr (kColourVaries) {
    int32_t c[4], dc[4];
    for (int k = 0; k < 4; ++k) {
      dc[k] = ToFixed(p.channel[k].dx);
      c[k] = stepped(ToFixed(p.channel[k].At(x, y)), dc[k]);
    }
    for (int i = 0; i < n; ++i) {
      uint32_t straight = 0;
      for (int k = 0; k < 4; ++k) {
        straight |= static_cast<uint32_t>(std::clamp((c[k] + 32768) >> 16, 0, 255)) << (8 * k);
        c[k] += dc[k];
      }
      uint32_t texel = p.flatTexel;
      if constexpr (kSample) {
        texel = p.along ? SampleAlong(t, p.bounds, p.along, p.alongAt, u, v)
                        : Sample(t, p.bounds, u, v);
        u += du;
        v += dv;
      }
      out[i] = Modulate(texel, Premultiply(straight));
    }
  } else {
    if (p.along)
      SampleRowAlong(out, n, t, p.bounds, p.along, p.alongAt, u, v, du, dv);
    else
      SampleRow(out, n, t, p.bounds, u, v, du, dv);
    const uint32_t colour = Premultiply(p.ColourAt(x, y));
    if (colour != 0xFFFFFFFFu) ModulateRow(out, out, n, colour);
  }
}

}  // namespace

const Ramps::Ramp* Ramps::Find(const Primitive& p, const Texels& t, uint32_t colour) {
  const int32_t lo = p.along == 1 ? p.bounds.minV : p.bounds.minU;
  const int32_t hi = p.along == 1 ? p.bounds.maxV : p.bounds.maxU;
  ++clock_;
  for (Ramp& r : ramps_)
    if (r.along == p.along && r.at == p.alongAt && r.lo == lo && r.hi == hi && r.colour == colour) {
      r.used = clock_;
      return &r;
    }
  const int n = (hi >> 8) - (lo >> 8) + 1;
  // Worth it when the pixels are many next to the steps; memory stays a few hundred KiB.
  if (n > kMaxSteps || static_cast<double>(n) * 4 > p.PixelArea()) return nullptr;
  Ramp* slot = nullptr;
  if (ramps_.size() < kMaxRamps) {
    slot = &ramps_.emplace_back();
  } else {
    slot = &*std::min_element(ramps_.begin(), ramps_.end(),
                              [](const Ramp& a, const Ramp& b) { return a.used < b.used; });
  }
  slot->along = p.along;
  slot->at = p.alongAt;
  slot->lo = lo;
  slot->hi = hi;
  slot->colour = colour;
  slot->used = clock_;
  slot->values.resize(static_cast<size_t>(n));
  const int32_t from = (lo >> 8) << 8;  // held to lo, it falls on the same step
  if (p.along == 1)
    SampleRowAlong(slot->values.data(), n, t, p.bounds, 1, p.alongAt, 0, from, 0, 256);
  else
    SampleRowAlong(slot->values.data(), n, t, p.bounds, 2, p.alongAt, from, 0, 256, 0);
  if (colour != 0xFFFFFFFFu) ModulateRow(slot->values.data(), slot->values.data(), n, colour);
  int best = 0, bestFrom = 0;
  for (int i = 0, runFrom = 0; i < n; ++i) {
    if (slot->values[i] != slot->values[runFrom]) runFrom = i;
    if (i - runFrom + 1 > best) {
      best = i - runFrom + 1;
      bestFrom = runFrom;
    }
  }
  slot->plainLo = 1;
  slot->plainHi = 0;
  slot->plain = 0;
  if (best >= kLeastPlain) {
    const int32_t first = lo >> 8;
    slot->plainLo = (first + bestFrom) << 8;
    slot->plainHi = ((first + bestFrom + best - 1) << 8) | 255;
    slot->plain = slot->values[static_cast<size_t>(bestFrom)];
  }
  return slot;
}

namespace {

// The covered columns of the rows of `p`, one after another from r0. Along a row the edge
// function at the centre of column i is 256 * a * i + k, so each edge bounds the columns by
// the floor of k over 256 * |a|; k grows by the same amount from row to row, so that floor is
// stepped as a whole quotient and a remainder instead of divided out on every row.
class SpanWalk {
 public:
  explicit SpanWalk(const Primitive& p) : p_(p) {
    if (p.rect) return;
    const int64_t py = p.r0 * kSub + kHalf;
    for (int n = 0; n < 3; ++n) {
      const Primitive::Edge& e = p.edges[n];
      Bound& b = bounds_[n];
      const int64_t k = e.a * kHalf + e.b * py + e.c, step = e.b * kSub;
      b.a = e.a;
      if (e.a == 0) {  // the edge function itself, whose sign is all that counts
        b.q = k;
        b.qs = step;
        continue;
      }
      b.d = kSub * (e.a > 0 ? e.a : -e.a);
      b.q = FloorDiv(k, b.d);
      b.r = k - b.q * b.d;
      b.qs = FloorDiv(step, b.d);
      b.rs = step - b.qs * b.d;
    }
  }

  // The columns [lo, hi) of the row reached; then on to the next row.
  void Next(int& lo, int& hi) {
    lo = p_.c0;
    hi = p_.c1;
    if (p_.rect) return;
    int64_t l = p_.c0, h = p_.c1;
    for (Bound& b : bounds_) {
      if (b.a > 0)
        l = std::max(l, -b.q);
      else if (b.a < 0)
        h = std::min(h, b.q + 1);
      else if (b.q < 0)
        h = l;
      b.q += b.qs;
      b.r += b.rs;
      if (b.d != 0 && b.r >= b.d) {
        b.r -= b.d;
        ++b.q;
      }
    }
    lo = static_cast<int>(l);
    hi = static_cast<int>(std::max(l, h));
  }

 private:
  struct Bound {
    int64_t a = 0;
    int64_t q = 0, r = 0;    // floor(k / d) and what remains, for the row reached
    int64_t qs = 0, rs = 0;  // and their change from one row to the next
    int64_t d = 0;
  };
  const Primitive& p_;
  Bound bounds_[3];
};

// Calls fn(j, lo, hi, x0, x1) for the covered columns lo..hi-1 of each row j of `p`, with
// x0..x1-1 the part of them to draw (all of them unless the target is clipped).
template <typename Fn>
void ForEachSpan(const Primitive& p, const Target& target, Fn&& fn) {
  SpanWalk walk(p);
  for (int j = p.r0; j < p.r1; ++j) {
    int lo, hi;
    walk.Next(lo, hi);
    if (target.clip.RowEmpty(j)) continue;
    // Rows a few below are fetched ahead: a narrow primitive meets a new cache line every row.
    if (j + kPrefetchRows < p.r1) __builtin_prefetch(target.Row(j + kPrefetchRows, p.c0), 1);
    if (lo < hi) target.clip.Each(j, lo, hi, [&](int x0, int x1) { fn(j, lo, hi, x0, x1); });
  }
}

// A rectangle whose texture coordinate along the screen's x depends on x alone and the other on y
// alone (either way round). Each atlas row it reaches is filtered along x once, into one of two
// lines kept as long as the rows below need them; a screen row then only mixes two lines.
void DrawSeparable(const Primitive& p, const Texels& t, const Target& target) {
  const int n = p.c1 - p.c0;
  const bool straight = p.tu.dy == 0 && p.tv.dx == 0;
  const Plane& across = straight ? p.tu : p.tv;
  const Plane& down = straight ? p.tv : p.tu;
  const int32_t acrossMin = straight ? p.bounds.minU : p.bounds.minV;
  const int32_t acrossMax = straight ? p.bounds.maxU : p.bounds.maxV;
  const int32_t downMin = straight ? p.bounds.minV : p.bounds.minU;
  const int32_t downMax = straight ? p.bounds.maxV : p.bounds.maxU;
  const size_t acrossStride = straight ? 1 : static_cast<size_t>(t.width);
  const size_t downStride = straight ? static_cast<size_t>(t.width) : 1;

  int32_t a = ToFixed(across.At(p.c0 + 0.5, p.r0 + 0.5));
  const int32_t da = ToFixed(across.dx);
  for (int i = 0; i < n; ++i, a += da) {
    const int32_t h = std::clamp(a, acrossMin, acrossMax);
    target.offsets[i] = static_cast<uint32_t>(h >> 16) * static_cast<uint32_t>(acrossStride);
    target.weights[i] = static_cast<uint8_t>((h >> 8) & 255);
  }
  uint32_t* lines[2] = {target.lines, target.lines + target.width};
  int held[2] = {-1, -1};  // the atlas row in each line, over columns from..to-1
  int heldFrom[2] = {0, 0}, heldTo[2] = {0, 0};
  // Columns from..to-1 of the line of atlas row k, made if missing in the slot not holding row
  // `keep`. Each column on its own, so any part of a line is as a whole line would have it.
  auto line = [&](int k, int keep, int from, int to) -> const uint32_t* {
    for (int s = 0; s < 2; ++s)
      if (held[s] == k && heldFrom[s] <= from && to <= heldTo[s]) return lines[s];
    const int s = held[0] == keep ? 1 : 0;
    held[s] = k;
    heldFrom[s] = from;
    heldTo[s] = to;
    const uint32_t* row = t.pixels.data() + static_cast<size_t>(k) * downStride;
    uint32_t* out = lines[s];
    const uint32_t* offsets = target.offsets;
    const uint8_t* weights = target.weights;
    int i = from;
    for (; i + 4 <= to; i += 4) {  // four pixels: the taps gathered one by one, mixed together
      const uint32_t* q0 = row + offsets[i];
      const uint32_t* q1 = row + offsets[i + 1];
      const uint32_t* q2 = row + offsets[i + 2];
      const uint32_t* q3 = row + offsets[i + 3];
      const Lanes32 left{q0[0], q1[0], q2[0], q3[0]};
      const Lanes32 right{q0[acrossStride], q1[acrossStride], q2[acrossStride], q3[acrossStride]};
      const Lanes32 w32{weights[i], weights[i + 1], weights[i + 2], weights[i + 3]};
      const auto wb = reinterpret_cast<Lanes16>(w32 | (w32 << 16));
      const Lanes16 wa = 256 - wb;
      const auto x = reinterpret_cast<Lanes16>(left), y = reinterpret_cast<Lanes16>(right);
      const Lanes16 even = ((x & 255) * wa + (y & 255) * wb) >> 8;
      const Lanes16 odd = ((x >> 8) * wa + (y >> 8) * wb) >> 8;
      StoreBlock(out + i, reinterpret_cast<Block>(even | (odd << 8)));
    }
    for (; i < to; ++i) {
      const uint32_t* q = row + offsets[i];
      out[i] = Mix(q[0], q[acrossStride], weights[i]);
    }
    return out;
  };

  uint32_t colour = Premultiply(p.ColourAt(p.c0 + 0.5, p.r0 + 0.5));
  for (int j = p.r0; j < p.r1; ++j) {
    if (target.clip.RowEmpty(j)) continue;
    // The columns of the row to draw, a..b-1 from c0 (per column, so any part will do).
    int from = n, to = 0;
    target.clip.Each(j, p.c0, p.c1, [&](int x0, int x1) {
      from = std::min(from, x0 - p.c0);
      to = std::max(to, x1 - p.c0);
    });
    if (from >= to) continue;
    const double y = j + 0.5;
    const int32_t d = std::clamp(ToFixed(down.At(p.c0 + 0.5, y)), downMin, downMax);
    const int k = d >> 16;
    const auto f = static_cast<uint32_t>((d >> 8) & 255);
    const uint32_t* src = line(k, k + 1, from, to) + from;
    uint32_t* span = target.span + from;
    if (f != 0) {
      MixRows(span, src, line(k + 1, k, from, to) + from, to - from, f);
      src = span;
    }
    if (p.colourVariesY) colour = Premultiply(p.ColourAt(p.c0 + 0.5, y));
    if (colour != 0xFFFFFFFFu) {
      ModulateRow(span, src, to - from, colour);
      src = span;
    }
    target.clip.Each(j, p.c0 + from, p.c0 + to, [&](int x0, int x1) {
      BlendSpan(target.Row(j, x0), src + (x0 - p.c0 - from), x1 - x0);
    });
  }
}

// A primitive whose texels change along one axis, from its ramp: the coordinate along that
// axis is stepped as ShadeSpan steps it, and each pixel looks its value up.
void DrawRamp(const Primitive& p, const Ramps::Ramp& r, const Target& target) {
  const Plane& axis = p.along == 1 ? p.tv : p.tu;
  const int32_t step = ToFixed(axis.dx);
  const int32_t first = r.lo >> 8;
  const uint32_t* values = r.values.data();
  ForEachSpan(p, target, [&](int j, int lo, int, int x0, int x1) {
    auto c = static_cast<int32_t>(ToFixed(axis.At(lo + 0.5, j + 0.5)) +
                                  static_cast<int64_t>(x0 - lo) * step);
    uint32_t* out = target.span;
    const int n = x1 - x0;
    auto at = [&](int32_t v) { return values[(std::clamp(v, r.lo, r.hi) >> 8) - first]; };
    // The pixels whose coordinate stays within the ramp need no holding to it; those before
    // and after lie beyond one end each, and take its value.
    int64_t from = 0, to = n;
    KeepWithin(static_cast<int64_t>(c) - r.lo, step, static_cast<int64_t>(r.hi) - r.lo, from, to);
    const int64_t last = static_cast<int64_t>(c) + static_cast<int64_t>(n - 1) * step;
    if (from >= to || last < INT32_MIN || last > INT32_MAX) {
      for (int i = 0; i < n; ++i, c += step) out[i] = at(c);
    } else {
      const auto a = static_cast<int>(from), b = static_cast<int>(to);
      std::fill(out, out + a, at(c));
      std::fill(out + b, out + n, at(static_cast<int32_t>(last)));
      c = static_cast<int32_t>(c + static_cast<int64_t>(a) * step);
      // Of those, the pixels on the ramp's longest run take its value, and are blended as one.
      int64_t plainFrom = 0, plainTo = b - a;
      if (r.plainLo <= r.plainHi)
        KeepWithin(static_cast<int64_t>(c) - r.plainLo, step,
                   static_cast<int64_t>(r.plainHi) - r.plainLo, plainFrom, plainTo);
      else
        plainTo = plainFrom;
      if (plainFrom < plainTo) {
        const int pa = a + static_cast<int>(plainFrom), pb = a + static_cast<int>(plainTo);
        for (int i = a; i < pa; ++i, c += step) out[i] = values[(c >> 8) - first];
        c = static_cast<int32_t>(c + static_cast<int64_t>(pb - pa) * step);
        for (int i = pb; i < b; ++i, c += step) out[i] = values[(c >> 8) - first];
        uint8_t* row = target.Row(j, x0);
        BlendSpan(row, out, pa);
        BlendConstant(row + 4 * static_cast<size_t>(pa), pb - pa, r.plain);
        BlendSpan(row + 4 * static_cast<size_t>(pb), out + pb, n - pb);
        return;
      }
      for (int i = a; i < b; ++i, c += step) out[i] = values[(c >> 8) - first];
    }
    BlendSpan(target.Row(j, x0), out, n);
  });
}

}  // namespace

void DrawPrimitive(const Primitive& p, const Texels& t, const Target& target) {
  switch (p.shade) {
    case Shade::Skip:
      break;
    case Shade::Flat:
      if (!p.colourVariesX && !p.colourVariesY) {
        const uint32_t src = Modulate(p.flatTexel, Premultiply(p.ColourAt(p.c0 + 0.5, p.r0 + 0.5)));
        ForEachSpan(p, target, [&](int j, int, int, int x0, int x1) {
          BlendConstant(target.Row(j, x0), x1 - x0, src);
        });
      } else if (!p.colourVariesX) {
        ForEachSpan(p, target, [&](int j, int lo, int, int x0, int x1) {
          BlendConstant(target.Row(j, x0), x1 - x0,
                        Modulate(p.flatTexel, Premultiply(p.ColourAt(lo + 0.5, j + 0.5))));
        });
      } else {
        ForEachSpan(p, target, [&](int j, int lo, int, int x0, int x1) {
          ShadeSpan<false, true>(target.span, x1 - x0, p, t, lo + 0.5, j + 0.5, x0 - lo);
          BlendSpan(target.Row(j, x0), target.span, x1 - x0);
        });
      }
      break;
    case Shade::RowConstant:
      ForEachSpan(p, target, [&](int j, int lo, int, int x0, int x1) {
        const double x = lo + 0.5, y = j + 0.5;
        const uint32_t texel = Sample(t, p.bounds, ToFixed(p.tu.At(x, y)), ToFixed(p.tv.At(x, y)));
        BlendConstant(target.Row(j, x0), x1 - x0, Modulate(texel, Premultiply(p.ColourAt(x, y))));
      });
      break;
    case Shade::ColumnReuse:
      if (p.colourVariesX)
        ShadeSpan<true, true>(target.span, p.c1 - p.c0, p, t, p.c0 + 0.5, p.r0 + 0.5);
      else
        ShadeSpan<true, false>(target.span, p.c1 - p.c0, p, t, p.c0 + 0.5, p.r0 + 0.5);
      ForEachSpan(p, target, [&](int j, int, int, int x0, int x1) {
        BlendSpan(target.Row(j, x0), target.span + (x0 - p.c0), x1 - x0);
      });
      break;
    case Shade::Separable:
      DrawSeparable(p, t, target);
      break;
    case Shade::Sampled:
      if (p.along != 0 && !p.colourVariesX && !p.colourVariesY) {
        const uint32_t colour = Premultiply(p.ColourAt(p.c0 + 0.5, p.r0 + 0.5));
        if (const Ramps::Ramp* r = target.ramps->Find(p, t, colour)) {
          DrawRamp(p, *r, target);
          break;
        }
      }
      ForEachSpan(p, target, [&](int j, int lo, int, int x0, int x1) {
        if (p.colourVariesX)
          ShadeSpan<true, true>(target.span, x1 - x0, p, t, lo + 0.5, j + 0.5, x0 - lo);
        else
          ShadeSpan<true, false>(target.span, x1 - x0, p, t, lo + 0.5, j + 0.5, x0 - lo);
        BlendSpan(target.Row(j, x0), target.span, x1 - x0);
      });
      break;
  }
}

// The columns k from 0 to n at which s + k d stays within 0 to top: [lo, hi), narrowed.
void KeepWithin(int64_t s, int64_t d, int64_t top, int64_t& lo, int64_t& hi) {
  if (d > 0) {
    lo = std::max(lo, CeilDiv(-s, d));
    hi = std::min(hi, FloorDiv(top - s, d) + 1);
  } else if (d < 0) {
    lo = std::max(lo, CeilDiv(s - top, -d));
    hi = std::min(hi, FloorDiv(s, -d) + 1);
  } else if (s < 0 || s > top) {
    hi = lo;
  }
}

// Whether the list opens with an opaque quad over the whole screen: then the clear never shows.
bool OpensOpaque(const DrawList& list, const Texels& texels) {
  if (list.commands.empty() || list.commands[0].kind != DrawCommand::Kind::Triangles ||
      list.commands[0].count < 6 ||
      static_cast<size_t>(list.commands[0].first) + 6 > list.indices.size())
    return false;
  const uint32_t* i = list.indices.data() + list.commands[0].first;
  if (!std::all_of(i, i + 6, [&](uint32_t k) { return k < list.vertices.size(); })) return false;
  Primitive p;
  if (!SetupRect(i, list.vertices, list.width, list.height, texels, p)) return false;
  Classify(p, texels);
  bool opaque =
      std::all_of(i, i + 6, [&](uint32_t k) { return list.vertices[k].color >> 24 == 255; });
  return opaque && p.shade == Shade::Flat && p.flatTexel >> 24 == 255 && p.c0 == 0 && p.r0 == 0 &&
         p.c1 == list.width && p.r1 == list.height;
}

}  // namespace cw::raster
