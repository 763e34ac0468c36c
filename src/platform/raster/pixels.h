// The rasteriser's pixels: arithmetic on 0xAABBGGRR pixels and premultiplied sources, rows
// of them blended several at a time (vectors, eight pixels with AVX2 where the processor has
// it), the atlas's texels and their bilinear samples, and the integer helpers the rest steps
// with. Internal to the rasteriser (platform/raster.h is its interface).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw_list.h"

// The vector helpers are always inlined, so wide vectors passed by value never cross a call:
// GCC's note that AVX vectors change the calling convention does not apply to them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace cw::raster {

static_assert(std::endian::native == std::endian::little,
              "a pixel read as uint32_t is 0xAABBGGRR, as PackRGBA packs colours");

constexpr uint32_t kLanes = 0x00FF00FFu;  // R and B of a pixel, or G and A shifted down 8 bits
constexpr int64_t kSub = 256;             // vertex positions snap to 1/256 pixel
constexpr int64_t kHalf = kSub / 2;       // a pixel centre, in those units
constexpr float kMaxCoord = 1 << 20;      // pixels; triangles reaching further are left out
constexpr int kMaxSide = 16384;           // pixels; larger pictures are refused
constexpr double kOne = 65536;            // 1 in the 16.16 fixed point of stepped values
constexpr int kPrefetchRows = 4;          // rows ahead that narrow primitives fetch
constexpr int kTile = 32;                 // pixels; the picture is redrawn in squares of this side

// For the few helpers called per pixel, which compilers otherwise sometimes leave as calls.
#define CW_INLINE [[gnu::always_inline]] inline

// ---- Pixel arithmetic. Pixels are 0xAABBGGRR; sources are premultiplied by their alpha.

CW_INLINE uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

CW_INLINE void Store(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

// x / 255 rounded, for x up to 255 * 255.
CW_INLINE uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Div255 on two 16-bit lanes at once.
CW_INLINE uint32_t Div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// Each channel of `p` times the matching channel of `c`, over 255.
CW_INLINE uint32_t Modulate(uint32_t p, uint32_t c) {
  return Div255((p & 255) * (c & 255)) | Div255(((p >> 8) & 255) * ((c >> 8) & 255)) << 8 |
         Div255(((p >> 16) & 255) * ((c >> 16) & 255)) << 16 | Div255((p >> 24) * (c >> 24)) << 24;
}

// Every channel of `p` times `f` (0 to 255), over 255.
CW_INLINE uint32_t Scale(uint32_t p, uint32_t f) {
  return Div255Lanes((p & kLanes) * f) | Div255Lanes(((p >> 8) & kLanes) * f) << 8;
}

CW_INLINE uint32_t Premultiply(uint32_t c) {
  uint32_t a = c >> 24;
  return (Scale(c, a) & 0x00FFFFFFu) | (a << 24);
}

// Premultiplied `src` over `dst`: each channel becomes src + dst * (1 - src alpha).
CW_INLINE uint32_t Over(uint32_t dst, uint32_t src) {
  return src + Scale(dst, 255 - (src >> 24));
}

// a to b by f / 256 (f 0 to 255), channel by channel.
CW_INLINE uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t g = 256 - f;
  uint32_t rb = (((a & kLanes) * g + (b & kLanes) * f) >> 8) & kLanes;
  uint32_t ga = ((((a >> 8) & kLanes) * g + ((b >> 8) & kLanes) * f) >> 8) & kLanes;
  return rb | (ga << 8);
}

inline uint32_t PackStraight(Color c) {
  auto byte = [](float v) -> uint32_t {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void FillPixels(uint8_t* dst, size_t n, uint32_t v);

// ---- Rows of pixels, several at a time: vectors of GCC and Clang seen as 16-bit lanes that hold
// the even bytes (R, B) or the odd bytes (G, A) of each pixel, as the single-pixel code above
// does in 32-bit words. Four pixels (16 bytes: SSE2 on x86, SIMD128 in the browser, plain code
// elsewhere) everywhere; on x86-64 the blending of rows also comes in eight pixels (AVX2), taken
// when the processor has it. Every pixel comes out the same whichever way it is worked out.

template <int kN>
struct Pixels;

template <>
struct Pixels<4> {
  using Block = uint8_t __attribute__((vector_size(16)));
  using Lanes16 = uint16_t __attribute__((vector_size(16)));
  using Lanes32 = uint32_t __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(4)));  // one byte per pixel
};

template <>
struct Pixels<8> {
  using Block = uint8_t __attribute__((vector_size(32)));
  using Lanes16 = uint16_t __attribute__((vector_size(32)));
  using Lanes32 = uint32_t __attribute__((vector_size(32)));
  using Bytes = uint8_t __attribute__((vector_size(8)));
};

using Block = Pixels<4>::Block;
using Lanes16 = Pixels<4>::Lanes16;
using Lanes32 = Pixels<4>::Lanes32;

template <class B>
CW_INLINE B LoadBlock(const void* p) {
  B b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

template <class B>
CW_INLINE void StoreBlock(void* p, B b) {
  std::memcpy(p, &b, sizeof b);
}

template <class L>
CW_INLINE L Div255Of(L x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Even bytes times `even`, odd bytes times `odd` (16-bit lanes, 0 to 255), over 255.
template <class B, class L>
CW_INLINE B ScaleBlock(B b, L even, L odd) {
  const auto w = reinterpret_cast<L>(b);
  return reinterpret_cast<B>(Div255Of((w & 255) * even) | (Div255Of((w >> 8) * odd) << 8));
}

// 255 minus the alpha of each pixel, in both of its lanes.
template <int kN>
CW_INLINE typename Pixels<kN>::Lanes16 KeepOf(typename Pixels<kN>::Block src) {
  using P = Pixels<kN>;
  const typename P::Lanes32 keep = 255 - (reinterpret_cast<typename P::Lanes32>(src) >> 24);
  return reinterpret_cast<typename P::Lanes16>(keep | (keep << 16));
}

// A 32-bit word in every pixel.
template <int kN>
CW_INLINE typename Pixels<kN>::Lanes32 Splat32(uint32_t v) {
  return typename Pixels<kN>::Lanes32{} + v;
}

template <int kN>
CW_INLINE typename Pixels<kN>::Block Splat(uint32_t v) {
  return reinterpret_cast<typename Pixels<kN>::Block>(Splat32<kN>(v));
}

// A pixel's R and B (even) or G and A (odd) as a lane pattern for ScaleBlock.
template <int kN>
CW_INLINE typename Pixels<kN>::Lanes16 EvenOf(uint32_t c) {
  return reinterpret_cast<typename Pixels<kN>::Lanes16>(Splat32<kN>(c & 0x00FF00FFu));
}

template <int kN>
CW_INLINE typename Pixels<kN>::Lanes16 OddOf(uint32_t c) {
  return reinterpret_cast<typename Pixels<kN>::Lanes16>(Splat32<kN>((c >> 8) & 0x00FF00FFu));
}

// The rows of pixels (pixels.cpp), the same whichever vectors work them out.

// A row of n pixels under one premultiplied colour.
void BlendConstant(uint8_t* dst, int n, uint32_t src);

// n premultiplied source pixels over a row.
void BlendSpan(uint8_t* dst, const uint32_t* src, int n);

// out = a to b by f / 256 (f 0 to 255), over n pixels.
void MixRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t f);

// out = in times the premultiplied colour c, channel by channel, over n pixels.
void ModulateRow(uint32_t* out, const uint32_t* in, int n, uint32_t c);

// n pixels of a row under `colour` (premultiplied) by their coverage (0 to 255).
void BlendCoverage(uint8_t* dst, const uint8_t* coverage, int n, uint32_t colour);

// ---- The atlas, premultiplied, so that filtering never brings in the colour of clear texels.

struct Texels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int32_t maxU = 0, maxV = 0;  // largest 16.16 sample coordinates that keep a 2 x 2 tap inside
};

const Texels& AtlasTexels();

// The 16.16 texel coordinates that a primitive's samples are held to: the texels its vertices
// reach, inside the atlas. Rounding can then never bring in a texel that Classify did not see.
struct TexelBounds {
  int32_t minU = 0, maxU = 0, minV = 0, maxV = 0;
};

// Bilinear sample at 16.16 texel coordinates (whole numbers on texel centres), clamped to `b`.
CW_INLINE uint32_t Sample(const Texels& t, const TexelBounds& b, int32_t u, int32_t v) {
  u = std::clamp(u, b.minU, b.maxU);
  v = std::clamp(v, b.minV, b.maxV);
  const uint32_t* p = t.pixels.data() +
                      static_cast<size_t>(v >> 16) * static_cast<size_t>(t.width) +
                      static_cast<size_t>(u >> 16);
  const auto fx = static_cast<uint32_t>((u >> 8) & 255), fy = static_cast<uint32_t>((v >> 8) & 255);
  // Weights of the four taps, adding up to 256, so that each lane stays within 16 bits.
  const uint32_t w11 = (fx * fy + 128) >> 8, w01 = fx - w11, w10 = fy - w11;
  const uint32_t w00 = 256 - fx - fy + w11;
  const uint32_t t00 = p[0], t01 = p[1], t10 = p[t.width], t11 = p[t.width + 1];
  const uint32_t rb =
      ((t00 & kLanes) * w00 + (t01 & kLanes) * w01 + (t10 & kLanes) * w10 + (t11 & kLanes) * w11) >>
      8;
  const uint32_t ga = (((t00 >> 8) & kLanes) * w00 + ((t01 >> 8) & kLanes) * w01 +
                       ((t10 >> 8) & kLanes) * w10 + ((t11 >> 8) & kLanes) * w11) >>
                      8;
  return (rb & kLanes) | ((ga & kLanes) << 8);
}

// n bilinear samples from (u, v) on by (du, dv) each: the taps of four pixels are gathered one
// by one, then weighted and added four pixels at a time.
void SampleRow(uint32_t* out, int n, const Texels& t, const TexelBounds& b, int32_t u, int32_t v,
               int32_t du, int32_t dv);

// Sample for texels that change along one axis only (Primitive::along): the other axis's taps
// are equal, so the four weighted taps come to two, with the same result to the bit.
CW_INLINE uint32_t SampleAlong(const Texels& t, const TexelBounds& b, int along, int at, int32_t u,
                               int32_t v) {
  const auto stride = static_cast<size_t>(t.width);
  if (along == 1) {
    v = std::clamp(v, b.minV, b.maxV);
    const uint32_t* q =
        t.pixels.data() + static_cast<size_t>(v >> 16) * stride + static_cast<size_t>(at);
    return Mix(q[0], q[stride], static_cast<uint32_t>((v >> 8) & 255));
  }
  u = std::clamp(u, b.minU, b.maxU);
  const uint32_t* q =
      t.pixels.data() + static_cast<size_t>(at) * stride + static_cast<size_t>(u >> 16);
  return Mix(q[0], q[1], static_cast<uint32_t>((u >> 8) & 255));
}

// SampleRow for texels that change along one axis only, four pixels at a time.
void SampleRowAlong(uint32_t* out, int n, const Texels& t, const TexelBounds& b, int along, int at,
                    int32_t u, int32_t v, int32_t du, int32_t dv);

// ---- Integer helpers.

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int64_t CeilDiv(int64_t a, int64_t b) {
  return -FloorDiv(-a, b);
}

// v rounded to the nearest whole number, halves away from zero, as std::llround does but
// without a library call; |v| must be well inside the range of int64_t.
inline int64_t RoundAway(double v) {
  return v >= 0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(0.5 - v);
}

// v held to lo..hi; NaN goes to lo.
inline double Hold(double v, double lo, double hi) {
  return v > lo ? (v < hi ? v : hi) : lo;
}

// 16.16 fixed point of v, held to a range that stepping along a row cannot overflow.
inline int32_t ToFixed(double v) {
  return static_cast<int32_t>(RoundAway(Hold(v, -16384, 16384) * kOne));
}

inline int64_t ToFixed64(double v) {
  return RoundAway(Hold(v, -1e9, 1e9) * kOne);
}

inline bool Snap(float v, int64_t& out) {
  if (!(std::fabs(v) < kMaxCoord)) return false;  // also NaN
  out = RoundAway(static_cast<double>(v) * kSub);
  return true;
}

}  // namespace cw::raster
