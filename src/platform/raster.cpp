#include "platform/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/atlas.h"

// The vector helpers are always inlined, so wide vectors passed by value never cross a call:
// GCC's note that AVX vectors change the calling convention does not apply to them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace cw {

namespace {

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

uint32_t PackStraight(Color c) {
  auto byte = [](float v) -> uint32_t {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void FillPixels(uint8_t* dst, size_t n, uint32_t v) {
  for (size_t i = 0; i < n; ++i) std::memcpy(dst + 4 * i, &v, 4);
}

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

template <int kN>
CW_INLINE void BlendConstantOf(uint8_t* dst, int n, uint32_t src) {
  using P = Pixels<kN>;
  const size_t bytes = static_cast<size_t>(n) * 4;
  size_t i = 0;
  const typename P::Block s = Splat<kN>(src);
  const typename P::Lanes16 k = typename P::Lanes16{} + static_cast<uint16_t>(255 - (src >> 24));
  for (; i + 4 * kN <= bytes; i += 4 * kN)
    StoreBlock(dst + i, ScaleBlock(LoadBlock<typename P::Block>(dst + i), k, k) + s);
  // What is left of eight pixels at a time goes four at a time before one at a time.
  if constexpr (kN > 4) return BlendConstantOf<4>(dst + i, static_cast<int>(bytes - i) / 4, src);
  for (; i < bytes; i += 4) Store(dst + i, Over(Load(dst + i), src));
}

template <int kN>
CW_INLINE void BlendSpanOf(uint8_t* dst, const uint32_t* src, int n) {
  using P = Pixels<kN>;
  const size_t bytes = static_cast<size_t>(n) * 4;
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0;
  for (; i + 4 * kN <= bytes; i += 4 * kN) {
    const auto b = LoadBlock<typename P::Block>(s + i);
    const typename P::Lanes16 k = KeepOf<kN>(b);
    StoreBlock(dst + i, ScaleBlock(LoadBlock<typename P::Block>(dst + i), k, k) + b);
  }
  if constexpr (kN > 4)
    return BlendSpanOf<4>(dst + i, src + i / 4, static_cast<int>(bytes - i) / 4);
  for (; i < bytes; i += 4) Store(dst + i, Over(Load(dst + i), Load(s + i)));
}

template <int kN>
CW_INLINE void MixRowsOf(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t f) {
  using P = Pixels<kN>;
  const typename P::Lanes16 fa = typename P::Lanes16{} + static_cast<uint16_t>(256 - f);
  const typename P::Lanes16 fb = typename P::Lanes16{} + static_cast<uint16_t>(f);
  int i = 0;
  for (; i + kN <= n; i += kN) {
    const auto x = reinterpret_cast<typename P::Lanes16>(LoadBlock<typename P::Block>(a + i));
    const auto y = reinterpret_cast<typename P::Lanes16>(LoadBlock<typename P::Block>(b + i));
    const typename P::Lanes16 even = ((x & 255) * fa + (y & 255) * fb) >> 8;
    const typename P::Lanes16 odd = ((x >> 8) * fa + (y >> 8) * fb) >> 8;
    StoreBlock(out + i, reinterpret_cast<typename P::Block>(even | (odd << 8)));
  }
  if constexpr (kN > 4) return MixRowsOf<4>(out + i, a + i, b + i, n - i, f);
  for (; i < n; ++i) out[i] = Mix(a[i], b[i], f);
}

template <int kN>
CW_INLINE void ModulateRowOf(uint32_t* out, const uint32_t* in, int n, uint32_t c) {
  using P = Pixels<kN>;
  const typename P::Lanes16 even = EvenOf<kN>(c), odd = OddOf<kN>(c);
  int i = 0;
  for (; i + kN <= n; i += kN)
    StoreBlock(out + i, ScaleBlock(LoadBlock<typename P::Block>(in + i), even, odd));
  if constexpr (kN > 4) return ModulateRowOf<4>(out + i, in + i, n - i, c);
  for (; i < n; ++i) out[i] = Modulate(in[i], c);
}

template <int kN>
CW_INLINE void BlendCoverageOf(uint8_t* dst, const uint8_t* coverage, int n, uint32_t colour) {
  using P = Pixels<kN>;
  const typename P::Block c = Splat<kN>(colour);
  const bool opaque = (colour >> 24) == 255;
  const typename P::Bytes none{}, full = none + static_cast<uint8_t>(255);
  int i = 0;
  for (; i + kN <= n; i += kN) {
    typename P::Bytes cov;
    std::memcpy(&cov, coverage + i, kN);
    if (std::memcmp(&cov, &none, kN) == 0) continue;  // the gaps between and around glyphs
    uint8_t* d = dst + 4 * i;
    if (opaque && std::memcmp(&cov, &full, kN) == 0) {
      StoreBlock(d, c);
      continue;
    }
    // Each pixel's coverage in both of its lanes.
    const auto f32 = __builtin_convertvector(cov, typename P::Lanes32);
    const auto f = reinterpret_cast<typename P::Lanes16>(f32 | (f32 << 16));
    const typename P::Block src = ScaleBlock(c, f, f);
    const typename P::Lanes16 k = KeepOf<kN>(src);
    StoreBlock(d, ScaleBlock(LoadBlock<typename P::Block>(d), k, k) + src);
  }
  if constexpr (kN > 4) return BlendCoverageOf<4>(dst + 4 * i, coverage + i, n - i, colour);
  for (; i < n; ++i)
    if (coverage[i] != 0) Store(dst + 4 * i, Over(Load(dst + 4 * i), Scale(colour, coverage[i])));
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define CW_RASTER_AVX2 1
// The same rows eight pixels at a time, for processors with AVX2.
[[gnu::target("avx2")]] void BlendConstantAvx2(uint8_t* dst, int n, uint32_t src) {
  BlendConstantOf<8>(dst, n, src);
}
[[gnu::target("avx2")]] void BlendSpanAvx2(uint8_t* dst, const uint32_t* src, int n) {
  BlendSpanOf<8>(dst, src, n);
}
[[gnu::target("avx2")]] void MixRowsAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b, int n,
                                         uint32_t f) {
  MixRowsOf<8>(out, a, b, n, f);
}
[[gnu::target("avx2")]] void ModulateRowAvx2(uint32_t* out, const uint32_t* in, int n, uint32_t c) {
  ModulateRowOf<8>(out, in, n, c);
}
[[gnu::target("avx2")]] void BlendCoverageAvx2(uint8_t* dst, const uint8_t* coverage, int n,
                                               uint32_t colour) {
  BlendCoverageOf<8>(dst, coverage, n, colour);
}
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
bool kAvx2 = HasAvx2();
// Rows shorter than this are not worth the wider vectors.
constexpr int kWideFrom = 16;
#endif

// A row of n pixels under one premultiplied colour.
void BlendConstant(uint8_t* dst, int n, uint32_t src) {
  const uint32_t alpha = src >> 24;
  if (alpha == 0) return;
  if (alpha == 255) {
    FillPixels(dst, static_cast<size_t>(n), src);
    return;
  }
#ifdef CW_RASTER_AVX2
  if (kAvx2 && n >= kWideFrom) return BlendConstantAvx2(dst, n, src);
#endif
  BlendConstantOf<4>(dst, n, src);
}

// n premultiplied source pixels over a row.
void BlendSpan(uint8_t* dst, const uint32_t* src, int n) {
#ifdef CW_RASTER_AVX2
  if (kAvx2 && n >= kWideFrom) return BlendSpanAvx2(dst, src, n);
#endif
  BlendSpanOf<4>(dst, src, n);
}

// out = a to b by f / 256 (f 0 to 255), over n pixels.
void MixRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t f) {
#ifdef CW_RASTER_AVX2
  if (kAvx2 && n >= kWideFrom) return MixRowsAvx2(out, a, b, n, f);
#endif
  MixRowsOf<4>(out, a, b, n, f);
}

// out = in times the premultiplied colour c, channel by channel, over n pixels.
void ModulateRow(uint32_t* out, const uint32_t* in, int n, uint32_t c) {
#ifdef CW_RASTER_AVX2
  if (kAvx2 && n >= kWideFrom) return ModulateRowAvx2(out, in, n, c);
#endif
  ModulateRowOf<4>(out, in, n, c);
}

// n pixels of a row under `colour` (premultiplied) by their coverage (0 to 255).
void BlendCoverage(uint8_t* dst, const uint8_t* coverage, int n, uint32_t colour) {
#ifdef CW_RASTER_AVX2
  if (kAvx2 && n >= kWideFrom) return BlendCoverageAvx2(dst, coverage, n, colour);
#endif
  BlendCoverageOf<4>(dst, coverage, n, colour);
}

// ---- The atlas, premultiplied, so that filtering never brings in the colour of clear texels.

struct Texels {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int32_t maxU = 0, maxV = 0;  // largest 16.16 sample coordinates that keep a 2 x 2 tap inside
};

const Texels& AtlasTexels() {
  static const Texels texels = [] {
    const AtlasImage& image = GetAtlasImage();
    Texels t;
    t.width = image.width;
    t.height = image.height;
    t.pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    for (size_t i = 0; i < t.pixels.size(); ++i)
      t.pixels[i] = Premultiply(Load(&image.rgba[4 * i]));
    t.maxU = ((t.width - 1) << 16) - 1;
    t.maxV = ((t.height - 1) << 16) - 1;
    return t;
  }();
  return texels;
}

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
               int32_t du, int32_t dv) {
  const uint32_t* texels = t.pixels.data();
  const auto stride = static_cast<size_t>(t.width);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes32 t00, t01, t10, t11, w00, w01, w10, w11;
    for (int k = 0; k < 4; ++k, u += du, v += dv) {
      const int32_t cu = std::clamp(u, b.minU, b.maxU), cv = std::clamp(v, b.minV, b.maxV);
      const uint32_t* q =
          texels + static_cast<size_t>(cv >> 16) * stride + static_cast<size_t>(cu >> 16);
      const auto fx = static_cast<uint32_t>((cu >> 8) & 255),
                 fy = static_cast<uint32_t>((cv >> 8) & 255);
      const uint32_t both = (fx * fy + 128) >> 8;
      t00[k] = q[0];
      t01[k] = q[1];
      t10[k] = q[stride];
      t11[k] = q[stride + 1];
      w11[k] = both;
      w01[k] = fx - both;
      w10[k] = fy - both;
      w00[k] = 256 - fx - fy + both;
    }
    // The weights in both lanes of their pixel, as Sample's.
    auto lanes = [](Lanes32 w) { return reinterpret_cast<Lanes16>(w | (w << 16)); };
    const Lanes16 a = lanes(w00), bw = lanes(w01), c = lanes(w10), d = lanes(w11);
    const auto x00 = reinterpret_cast<Lanes16>(t00), x01 = reinterpret_cast<Lanes16>(t01);
    const auto x10 = reinterpret_cast<Lanes16>(t10), x11 = reinterpret_cast<Lanes16>(t11);
    const Lanes16 even =
        ((x00 & 255) * a + (x01 & 255) * bw + (x10 & 255) * c + (x11 & 255) * d) >> 8;
    const Lanes16 odd = ((x00 >> 8) * a + (x01 >> 8) * bw + (x10 >> 8) * c + (x11 >> 8) * d) >> 8;
    StoreBlock(out + i, reinterpret_cast<Block>(even | (odd << 8)));
  }
  for (; i < n; ++i, u += du, v += dv) out[i] = Sample(t, b, u, v);
}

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
                    int32_t u, int32_t v, int32_t du, int32_t dv) {
  const uint32_t* texels = t.pixels.data();
  const auto stride = static_cast<size_t>(t.width);
  // Along v the taps are a column apart by a row, along u next to each other.
  const size_t next = along == 1 ? stride : 1;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes32 t0, t1, w;
    for (int k = 0; k < 4; ++k, u += du, v += dv) {
      size_t at0;
      uint32_t f;
      if (along == 1) {
        const int32_t cv = std::clamp(v, b.minV, b.maxV);
        at0 = static_cast<size_t>(cv >> 16) * stride + static_cast<size_t>(at);
        f = static_cast<uint32_t>((cv >> 8) & 255);
      } else {
        const int32_t cu = std::clamp(u, b.minU, b.maxU);
        at0 = static_cast<size_t>(at) * stride + static_cast<size_t>(cu >> 16);
        f = static_cast<uint32_t>((cu >> 8) & 255);
      }
      t0[k] = texels[at0];
      t1[k] = texels[at0 + next];
      w[k] = f;
    }
    const auto wb = reinterpret_cast<Lanes16>(w | (w << 16));
    const Lanes16 wa = 256 - wb;
    const auto x = reinterpret_cast<Lanes16>(t0), y = reinterpret_cast<Lanes16>(t1);
    const Lanes16 even = ((x & 255) * wa + (y & 255) * wb) >> 8;
    const Lanes16 odd = ((x >> 8) * wa + (y >> 8) * wb) >> 8;
    StoreBlock(out + i, reinterpret_cast<Block>(even | (odd << 8)));
  }
  for (; i < n; ++i, u += du, v += dv) out[i] = SampleAlong(t, b, along, at, u, v);
}

// ---- Integer helpers.

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b) {
  return -FloorDiv(-a, b);
}

// v rounded to the nearest whole number, halves away from zero, as std::llround does but
// without a library call; |v| must be well inside the range of int64_t.
int64_t RoundAway(double v) {
  return v >= 0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(0.5 - v);
}

// v held to lo..hi; NaN goes to lo.
double Hold(double v, double lo, double hi) {
  return v > lo ? (v < hi ? v : hi) : lo;
}

// 16.16 fixed point of v, held to a range that stepping along a row cannot overflow.
int32_t ToFixed(double v) {
  return static_cast<int32_t>(RoundAway(Hold(v, -16384, 16384) * kOne));
}

int64_t ToFixed64(double v) {
  return RoundAway(Hold(v, -1e9, 1e9) * kOne);
}

bool Snap(float v, int64_t& out) {
  if (!(std::fabs(v) < kMaxCoord)) return false;  // also NaN
  out = RoundAway(static_cast<double>(v) * kSub);
  return true;
}

// ---- Primitives: a triangle, or a quad found to be an axis-aligned rectangle.

// An attribute over the screen, affine in pixel coordinates.
struct Plane {
  double at0 = 0, dx = 0, dy = 0;  // value at the screen origin, change per pixel in x and y
  double At(double x, double y) const { return at0 + dx * x + dy * y; }
};

enum class Shade : uint8_t {
  Skip,         // nothing shows: clear texels or a clear colour
  Flat,         // one texel everywhere: no texture lookups
  RowConstant,  // the source is the same along each row: one sample per row
  ColumnReuse,  // (rectangles) the source is the same down each column: one row, reused
  Separable,    // (rectangles whose texture follows x and y) atlas rows filtered once, then mixed
  Sampled,      // a bilinear sample per pixel
};

struct Primitive {
  Plane tu, tv;      // texel coordinates, whole numbers on texel centres
  Plane channel[4];  // colour R, G, B, A, 0 to 255, not premultiplied
  bool colourVariesX = false, colourVariesY = false;
  double minU = 0, maxU = 0, minV = 0, maxV = 0;  // texel coordinates reached
  TexelBounds bounds;
  bool anyAlpha = false;  // some vertex colour has alpha above 0
  Shade shade = Shade::Sampled;
  uint32_t flatTexel = 0;
  // Sampled texels that change along one atlas axis only (the edges of a nine-slice): 1, along
  // v, the texels of column alongAt; 2, along u, those of row alongAt; 0 otherwise.
  uint8_t along = 0;
  int alongAt = 0;
  int c0 = 0, c1 = 0, r0 = 0,
      r1 = 0;         // pixels that may be covered: columns c0..c1-1, rows r0..r1-1
  bool rect = false;  // all of that box is covered
  // Triangles: inside where a * px + b * py + c >= 0 for all three, px, py being pixel centres
  // in 1/256 pixel. The top-left rule is folded into c, so that pixels on an edge shared by two
  // triangles are drawn once.
  struct Edge {
    int64_t a, b, c;
  } edges[3]{};

  double PixelArea() const { return static_cast<double>(c1 - c0) * static_cast<double>(r1 - r0); }

  uint32_t ColourAt(double x, double y) const {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      double v = std::clamp(channel[k].At(x, y), 0.0, 255.0);
      out |= static_cast<uint32_t>(v + 0.5) << (8 * k);
    }
    return out;
  }
};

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

// Where drawing may reach: everywhere, or, when only the changes of a picture are drawn, the
// runs of columns that changed in each band of rows.
struct Run {
  int x0, x1;
};

struct Clip {
  // The runs of each band of kTile rows (a constant, so that finding a row's band divides by
  // none); null: no clip.
  const std::vector<Run>* bands = nullptr;

  bool Clipped() const { return bands != nullptr; }
  const std::vector<Run>& Band(int j) const { return bands[static_cast<unsigned>(j) / kTile]; }
  bool RowEmpty(int j) const { return bands && Band(j).empty(); }
  // Whether the box of pixels x0..x1-1, y0..y1-1 (inside the picture) reaches a part that may
  // be drawn; with no clip, whatever the box.
  bool Meets(int x0, int y0, int x1, int y1) const {
    if (!bands) return true;
    if (x0 >= x1 || y0 >= y1) return false;
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
      for (const Run& r : bands[ty]) {  // left to right
        if (r.x0 >= x1) break;
        if (r.x1 > x0) return true;
      }
    return false;
  }
  // Calls fn(x0, x1) for each part of columns lo..hi-1 of row j that may be drawn.
  template <typename Fn>
  void Each(int j, int lo, int hi, Fn&& fn) const {
    if (!bands) {
      fn(lo, hi);
      return;
    }
    for (const Run& r : Band(j)) {
      const int a = std::max(lo, r.x0), b = std::min(hi, r.x1);
      if (a < b) fn(a, b);
    }
  }
};

// Texels that change along one atlas axis only (Primitive::along), under one colour, filtered
// once at every 1/256 texel step along that axis: each pixel of a turned primitive then takes
// its value from the ramp instead of filtering two taps, with the same bits as SampleAlong and
// Modulate would give. Ramps are kept from one picture to the next, since panels and buttons
// draw the same art again, turned or scaled a little more.
class Ramps {
 public:
  struct Ramp {
    uint8_t along;
    int at;
    int32_t lo, hi;  // the 16.16 coordinates along the axis that samples are held to
    uint32_t colour;
    uint64_t used;
    std::vector<uint32_t> values;  // one per 1/256 texel from lo to hi
    // The longest run of one value (a face's inside, or the clear around it), as the 16.16
    // coordinates it spans: pixels there are filled with it, not looked up one by one. None
    // when plainLo > plainHi.
    int32_t plainLo, plainHi;
    uint32_t plain;
  };

  // The ramp of `p` (along set, one colour everywhere) tinted by `colour`, made if missing and
  // worth making; null otherwise.
  const Ramp* Find(const Primitive& p, const Texels& t, uint32_t colour) {
    const int32_t lo = p.along == 1 ? p.bounds.minV : p.bounds.minU;
    const int32_t hi = p.along == 1 ? p.bounds.maxV : p.bounds.maxU;
    ++clock_;
    for (Ramp& r : ramps_)
      if (r.along == p.along && r.at == p.alongAt && r.lo == lo && r.hi == hi &&
          r.colour == colour) {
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

 private:
  static constexpr int kMaxSteps = 16384;
  static constexpr int kLeastPlain = 256;  // steps: a texel
  static constexpr size_t kMaxRamps = 16;
  std::vector<Ramp> ramps_;
  uint64_t clock_ = 0;
};

// The picture drawn into, and room for the rows a primitive is shaded in.
struct Target {
  uint8_t* pixels;
  int width;
  uint32_t* span;     // `width` source pixels
  uint32_t* lines;    // two rows of `width` pixels of the atlas, filtered along x
  uint32_t* offsets;  // `width` atlas offsets of the taps along x
  uint8_t* weights;   // and their weights
  Clip clip;
  Ramps* ramps;

  uint8_t* Row(int j, int x) const {
    return pixels +
           (static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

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

void KeepWithin(int64_t s, int64_t d, int64_t top, int64_t& lo, int64_t& hi);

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

// ---- Text.

// Where a text's bitmaps go, taken apart as SdlDrawer takes it apart for SDL: a turn about the
// anchor and a scale along each axis, the y axis flipped when the transform mirrors.
struct TextPlacement {
  double tx, ty, cs, sn, sx, sy;  // sy is negative when mirrored
};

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

struct Rasterizer::Frame {
  int width, height;
  const Texels& texels;
  Target target;
};

namespace {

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

// A text run's placement and bitmaps as DrawTextRun finds them; false when nothing shows.
struct PlacedText {
  TextPlacement placement{};
  const TextBitmap* fill = nullptr;
  const TextBitmap* ring = nullptr;  // the outline, drawn first, when there is one
};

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

// ---- What changed between two lists.

uint64_t Mix64(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

uint64_t HashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = Mix64(h, v);
  }
  uint64_t rest = 0;
  std::memcpy(&rest, p, n);
  return Mix64(h, rest ^ n);
}

// The fields of a text that its picture depends on, as floats (the string aside), so that two
// can be told apart byte by byte.
struct TextKey {
  float f[18];
};

TextKey KeyOf(const DrawText& t) {
  const Affine2& m = t.transform;
  return TextKey{{t.pixelSize, t.outlineWidth, t.color.r, t.color.g, t.color.b, t.color.a,
                  t.outline.r, t.outline.g, t.outline.b, t.outline.a, m.a, m.b, m.c, m.d, m.tx,
                  m.ty, t.bold ? 1.0f : 0.0f, static_cast<float>(t.align)}};
}

}  // namespace

struct Rasterizer::Memory {
  // A quad (the six indices of DrawList::AddQuad) or a text run of a list, in drawing order.
  struct Item {
    uint64_t hash;
    uint32_t at;  // a quad: its first index; a text: its index in texts
    bool text;
    int x0, y0, x1, y1;  // the pixels it may reach, none when x0 >= x1
  };
  DrawList list;  // the last list drawn
  std::vector<Item> items;
  const uint8_t* pixels = nullptr;  // and where
  size_t bytes = 0;
  TextSource* text = nullptr;
  bool valid = false;

  // Working room of DrawChanges.
  std::vector<Item> next;
  std::vector<PlacedText> placed;  // per text of the list being drawn
  int tilesX = 0, tilesY = 0;
  std::vector<uint8_t> dirty;  // tiles to draw again
  // The runs of each clip drawn through: the tiles to draw again, those of `under`, and the
  // first less what an opaque rectangle hides. Each frame's clip is made from its own marks
  // where the frame is made, and whether an item is drawn is asked of that same clip, so no
  // picture is ever drawn by what was worked out for another.
  std::vector<std::vector<Run>> bands, underBands, around;
  Ramps ramps;  // kept from one picture to the next
  // The picture of the first underEnd items of `items` alone, kept while the list has a quad
  // over the whole picture after its first item (a panel's backdrop): what is drawn over that
  // quad is then drawn again over a copy, without drawing again what lies under it. 0: none.
  std::vector<uint8_t> under;
  size_t underEnd = 0;
  std::vector<uint8_t> underDirty;  // tiles of `under` to draw again

  // The items of `l`, with their boxes, and the placement of its texts; false when it is not
  // made of whole quads that each keep to their own four vertices (then only a whole picture
  // is sure to come out right).
  bool Itemise(const DrawList& l, TextSource* source, std::vector<Item>& out) {
    out.clear();
    placed.assign(l.texts.size(), PlacedText{});
    bool whole = true;  // every text is placed all the same, for drawing
    uint32_t lastBase = 0;
    for (const DrawCommand& c : l.commands) {
      if (c.kind == DrawCommand::Kind::Text) {
        if (!source || c.first >= l.texts.size()) continue;  // not drawn
        const DrawText& t = l.texts[c.first];
        Item item{0, c.first, true, 0, 0, 0, 0};
        TextKey key = KeyOf(t);
        item.hash = HashBytes(HashBytes(0x7e47, &key, sizeof key), t.text.data(), t.text.size());
        PlacedText& pt = placed[c.first];
        if (PlaceText(t, *source, pt)) {
          item.x0 = l.width;
          item.y0 = l.height;
          for (const TextBitmap* b : {pt.fill, pt.ring}) {
            int c0, c1, r0, r1;
            if (b && PlacedBox(*b, pt.placement, l.width, l.height, c0, c1, r0, r1)) {
              item.x0 = std::min(item.x0, c0);
              item.x1 = std::max(item.x1, c1);
              item.y0 = std::min(item.y0, r0);
              item.y1 = std::max(item.y1, r1);
            }
          }
        }
        out.push_back(item);
        continue;
      }
      if (!whole) continue;
      if (c.count % 6 != 0 || static_cast<size_t>(c.first) + c.count > l.indices.size()) {
        whole = false;
        continue;
      }
      bool firstQuad = true;
      for (uint32_t at = c.first; at < c.first + c.count; at += 6) {
        const uint32_t* i = l.indices.data() + at;
        const uint32_t b = i[0];
        if (i[1] != b + 1 || i[2] != b + 2 || i[3] != b || i[4] != b + 2 || i[5] != b + 3 ||
            static_cast<size_t>(b) + 3 >= l.vertices.size() ||
            (!firstQuad && b < lastBase + 4 && lastBase < b + 4)) {
          // (Quads next to each other must share no vertex, so that none are taken as one.)
          whole = false;
          break;
        }
        firstQuad = false;
        lastBase = b;
        const DrawVertex* v = &l.vertices[b];
        Item item{HashBytes(0x9a4d, v, 4 * sizeof(DrawVertex)), at, false, 0, 0, 0, 0};
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int k = 0; k < 4; ++k) {
          // Vertices that Snap refuses take no part in any triangle drawn.
          if (!(std::fabs(v[k].x) < kMaxCoord) || !(std::fabs(v[k].y) < kMaxCoord)) continue;
          minX = std::min(minX, v[k].x);
          maxX = std::max(maxX, v[k].x);
          minY = std::min(minY, v[k].y);
          maxY = std::max(maxY, v[k].y);
        }
        if (minX <= maxX) {
          item.x0 = std::clamp(static_cast<int>(std::floor(minX)) - 1, 0, l.width);
          item.x1 = std::clamp(static_cast<int>(std::ceil(maxX)) + 1, 0, l.width);
          item.y0 = std::clamp(static_cast<int>(std::floor(minY)) - 1, 0, l.height);
          item.y1 = std::clamp(static_cast<int>(std::ceil(maxY)) + 1, 0, l.height);
        }
        out.push_back(item);
      }
    }
    return whole;
  }

  static bool Same(const DrawList& a, const Item& x, const DrawList& b, const Item& y) {
    if (x.hash != y.hash || x.text != y.text) return false;
    if (x.text) {
      const DrawText& s = a.texts[x.at];
      const DrawText& t = b.texts[y.at];
      TextKey ks = KeyOf(s), kt = KeyOf(t);
      return s.text == t.text && std::memcmp(&ks, &kt, sizeof ks) == 0;
    }
    return std::memcmp(&a.vertices[a.indices[x.at]], &b.vertices[b.indices[y.at]],
                       4 * sizeof(DrawVertex)) == 0;
  }

  void Mark(const Item& item, std::vector<uint8_t>& marks) const {
    if (item.x0 >= item.x1 || item.y0 >= item.y1) return;
    for (int ty = item.y0 / kTile; ty <= (item.y1 - 1) / kTile; ++ty)
      for (int tx = item.x0 / kTile; tx <= (item.x1 - 1) / kTile; ++tx)
        marks[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)] = 1;
  }

  // Marks the tiles where the first oldCount items of the last list and the first nowCount of
  // `now` (of list `l`) differ: the items that stayed are paired in order, and whatever is left
  // over, old or new, is marked.
  void Compare(const DrawList& l, size_t oldCount, size_t nowCount,
               std::vector<uint8_t>& marks) const {
    constexpr size_t kLookAhead = 48;
    size_t i = 0;
    for (size_t n = 0; n < nowCount; ++n) {
      const Item& item = next[n];
      if (i < oldCount && Same(list, items[i], l, item)) {
        ++i;
        continue;
      }
      size_t k = i + 1;
      while (k < oldCount && k < i + kLookAhead && !Same(list, items[k], l, item)) ++k;
      if (k < oldCount && k < i + kLookAhead) {
        for (; i < k; ++i) Mark(items[i], marks);
        ++i;
      } else {
        Mark(item, marks);
      }
    }
    for (; i < oldCount; ++i) Mark(items[i], marks);
  }

  // The clip of the marked tiles, its runs kept in `runs`.
  Clip ClipTo(const std::vector<uint8_t>& marks, int width,
              std::vector<std::vector<Run>>& runs) const {
    runs.resize(static_cast<size_t>(tilesY));
    for (int ty = 0; ty < tilesY; ++ty) {
      std::vector<Run>& band = runs[static_cast<size_t>(ty)];
      band.clear();
      for (int tx = 0; tx < tilesX; ++tx) {
        if (!marks[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)])
          continue;
        const int x0 = tx * kTile, x1 = std::min(width, x0 + kTile);
        if (!band.empty() && band.back().x1 == x0)
          band.back().x1 = x1;
        else
          band.push_back({x0, x1});
      }
    }
    return Clip{runs.data()};
  }

  static bool Meets(const Clip& clip, const Item& item) {
    return clip.Meets(item.x0, item.y0, item.x1, item.y1);
  }

  // Draws the items [from, to) of `next` (of list `l`) that meet the frame's clip (all of them
  // when it has none) into the frame.
  void DrawItems(const Frame& frame, const DrawList& l, size_t from, size_t to,
                 std::vector<uint8_t>& textRow) const {
    for (size_t n = from; n < to; ++n) {
      const Item& item = next[n];
      if (!Meets(frame.target.clip, item)) continue;
      if (item.text) {
        DrawPlacedText(frame.target, frame.height, l.texts[item.at], placed[item.at], textRow);
        continue;
      }
      // One quad as DrawTriangles takes it: a rectangle, or else its two triangles.
      const uint32_t* idx = l.indices.data() + item.at;
      Primitive p;
      if (SetupRect(idx, l.vertices, frame.width, frame.height, frame.texels, p)) {
        if (p.c0 < p.c1 && p.r0 < p.r1) {
          Classify(p, frame.texels);
          DrawPrimitive(p, frame.texels, frame.target);
        }
        continue;
      }
      for (int half = 0; half < 6; half += 3)
        if (SetupTriangle(&l.vertices[idx[half]], &l.vertices[idx[half + 1]],
                          &l.vertices[idx[half + 2]], frame.width, frame.height, frame.texels, p)) {
          Classify(p, frame.texels);
          DrawPrimitive(p, frame.texels, frame.target);
        }
    }
  }

  // The largest of items [from, to) of `next` (of list `l`) that meets the clip and is an
  // opaque rectangle of one colour, whose pixels come out the same whatever lies under them:
  // its index, and its pixels in `hidden`; `to` when there is none worth leaving out.
  size_t Occluder(const Frame& frame, const DrawList& l, size_t from, size_t to,
                  Rasterizer::Rect& hidden) const {
    constexpr double kLeastArea = 64 * 64;
    size_t best = to;
    double bestArea = kLeastArea;
    for (size_t n = from; n < to; ++n) {
      const Item& item = next[n];
      if (item.text || !Meets(frame.target.clip, item) ||
          static_cast<double>(item.x1 - item.x0) * (item.y1 - item.y0) <= bestArea)
        continue;
      const uint32_t* idx = l.indices.data() + item.at;
      if (!std::all_of(idx, idx + 6, [&](uint32_t k) { return l.vertices[k].color >> 24 == 255; }))
        continue;
      Primitive p;
      if (!SetupRect(idx, l.vertices, frame.width, frame.height, frame.texels, p) ||
          p.PixelArea() <= bestArea)
        continue;
      Classify(p, frame.texels);
      if (p.shade != Shade::Flat || p.colourVariesX || p.colourVariesY || p.flatTexel >> 24 != 255)
        continue;
      best = n;
      bestArea = p.PixelArea();
      hidden = {p.c0, p.r0, p.c1 - p.c0, p.r1 - p.r0};
    }
    return best;
  }

  // Where `under` ends for the items of `next`: after the last quad over the whole picture
  // that is not the first item; 0 when there is none.
  size_t UnderEnd(int width, int height) const {
    for (size_t n = next.size(); n-- > 1;) {
      const Item& item = next[n];
      if (!item.text && item.x0 <= 0 && item.y0 <= 0 && item.x1 >= width && item.y1 >= height)
        return n + 1;
    }
    return 0;
  }

  void ForgetUnder() {
    underEnd = 0;
    std::vector<uint8_t>().swap(under);
  }
};

Rasterizer::Rasterizer() : memory_(std::make_unique<Memory>()) {}
Rasterizer::~Rasterizer() = default;

const DrawList* Rasterizer::kept() const {
  return memory_->valid ? &memory_->list : nullptr;
}

void Rasterizer::Draw(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  DrawAll(list, text, rgba, true);
}

void Rasterizer::Draw(const DrawList& list, TextSource* text, uint8_t* pixels, size_t pitch) {
  const size_t rowBytes = static_cast<size_t>(std::max(list.width, 0)) * 4;
  if (!pixels || rowBytes == 0 || pitch < rowBytes) {
    if (text) text->EndFrame();
    return;
  }
  DrawAll(list, text, pitched_, false);
  for (size_t row = 0; row * rowBytes < pitched_.size(); ++row)
    std::memcpy(pixels + row * pitch, pitched_.data() + row * rowBytes, rowBytes);
}

void Rasterizer::DrawAll(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba,
                         bool keep) {
  Memory& memory = *memory_;
  memory.valid = false;
  memory.ForgetUnder();
  changed_.clear();
  if (list.width <= 0 || list.height <= 0 || list.width > kMaxSide || list.height > kMaxSide) {
    rgba.clear();
    if (text) text->EndFrame();
    return;
  }
  const size_t count = static_cast<size_t>(list.width) * static_cast<size_t>(list.height);
  rgba.resize(count * 4);
  const auto width = static_cast<size_t>(list.width);
  scratch_.resize(4 * width);
  weights_.resize(width);
  const Frame frame{list.width, list.height, AtlasTexels(),
                    Target{rgba.data(), list.width, scratch_.data(), scratch_.data() + width,
                           scratch_.data() + 3 * width, weights_.data(), Clip{}, &memory.ramps}};

  // Texts are placed first (each bitmap asked for once), then everything drawn in order.
  const bool whole = memory.Itemise(list, text, memory.items);
  if (!OpensOpaque(list, frame.texels)) FillPixels(rgba.data(), count, PackStraight(list.clear));
  for (const DrawCommand& c : list.commands) {
    if (c.kind == DrawCommand::Kind::Triangles)
      DrawTriangles(frame, list, c);
    else if (text && c.first < list.texts.size())
      DrawPlacedText(frame.target, frame.height, list.texts[c.first], memory.placed[c.first],
                     textRow_);
  }
  changed_.push_back({0, 0, list.width, list.height});
  // What DrawChanges needs to draw the next picture over this one.
  if (keep && whole) {
    memory.list = list;
    memory.pixels = rgba.data();
    memory.bytes = rgba.size();
    memory.text = text;
    memory.valid = true;
  }
  if (text) text->EndFrame();
}

void Rasterizer::DrawChanges(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  Memory& m = *memory_;
  const bool comparable = m.valid && rgba.data() == m.pixels && rgba.size() == m.bytes &&
                          text == m.text && list.width == m.list.width &&
                          list.height == m.list.height &&
                          std::memcmp(&list.clear, &m.list.clear, sizeof list.clear) == 0;
  if (!comparable || !m.Itemise(list, text, m.next)) {
    DrawAll(list, text, rgba, true);
    return;
  }

  m.tilesX = (list.width + kTile - 1) / kTile;
  m.tilesY = (list.height + kTile - 1) / kTile;
  const size_t tiles = static_cast<size_t>(m.tilesX) * static_cast<size_t>(m.tilesY);
  m.dirty.assign(tiles, 0);
  m.Compare(list, m.items.size(), m.next.size(), m.dirty);
  const size_t underEnd = m.UnderEnd(list.width, list.height);
  if (underEnd == 0) m.ForgetUnder();
  const auto width = static_cast<size_t>(list.width);
  scratch_.resize(4 * width);
  weights_.resize(width);
  // A frame drawing into `pixels` where `clip` lets it (everywhere when it has no runs).
  auto frameOf = [&](uint8_t* pixels, Clip clip) {
    return Frame{list.width, list.height, AtlasTexels(),
                 Target{pixels, list.width, scratch_.data(), scratch_.data() + width,
                        scratch_.data() + 3 * width, weights_.data(), clip, &m.ramps}};
  };
  // The clear, or the picture under, where the frame's clip lets it be drawn.
  auto start = [&](const Frame& frame, const uint8_t* from) {
    const Clip& clip = frame.target.clip;
    if (from && !clip.Clipped()) {
      std::memcpy(frame.target.pixels, from, rgba.size());
      return;
    }
    if (!from && OpensOpaque(list, frame.texels)) return;
    const uint32_t clear = PackStraight(list.clear);
    for (int j = 0; j < list.height; ++j) {
      if (clip.RowEmpty(j)) continue;
      clip.Each(j, 0, list.width, [&](int x0, int x1) {
        uint8_t* at = frame.target.Row(j, x0);
        const auto n = static_cast<size_t>(x1 - x0);
        if (from)
          std::memcpy(at, from + (at - frame.target.pixels), n * 4);
        else
          FillPixels(at, n, clear);
      });
    }
  };
  // What lies over the picture under (or everything, when there is none): over a copy of the
  // picture under, less what an opaque rectangle drawn later hides, which is drawn again only
  // from that rectangle on.
  auto drawOver = [&](const uint8_t* from, size_t first, Clip clip) {
    const Frame frame = frameOf(rgba.data(), clip);
    Rasterizer::Rect hidden;
    const size_t hiddenUntil =
        from ? m.Occluder(frame, list, first, m.next.size(), hidden) : m.next.size();
    if (hiddenUntil == m.next.size()) {
      start(frame, from);
      m.DrawItems(frame, list, first, m.next.size(), textRow_);
      return;
    }
    // The clip less the bands of tiles that the rectangle covers whole, cut around its columns.
    m.around.resize(static_cast<size_t>(m.tilesY));
    for (int ty = 0; ty < m.tilesY; ++ty) {
      std::vector<Run>& band = m.around[static_cast<size_t>(ty)];
      band.clear();
      const int y0 = ty * kTile, y1 = std::min(list.height, y0 + kTile);
      const bool covered = hidden.y <= y0 && y1 <= hidden.y + hidden.height;
      auto add = [&](int a, int b) {
        if (!covered) {
          band.push_back({a, b});
          return;
        }
        if (a < hidden.x) band.push_back({a, std::min(b, hidden.x)});
        if (b > hidden.x + hidden.width) band.push_back({std::max(a, hidden.x + hidden.width), b});
      };
      if (clip.Clipped()) {
        for (const Run& r : clip.bands[ty]) add(r.x0, r.x1);
      } else {
        add(0, list.width);
      }
    }
    Frame low = frame;
    low.target.clip = Clip{m.around.data()};
    start(low, from);
    m.DrawItems(low, list, first, hiddenUntil, textRow_);
    m.DrawItems(frame, list, hiddenUntil, m.next.size(), textRow_);
  };

  size_t dirtyTiles = 0;
  for (uint8_t d : m.dirty) dirtyTiles += d;
  // (When nothing changed at all, the picture under did not either.)
  if (underEnd != 0 && (dirtyTiles != 0 || underEnd != m.underEnd)) {
    // The picture under the backdrop first, brought up to date where it changed.
    bool underWhole = m.underEnd == 0 || m.under.size() != rgba.size();
    size_t underTiles = tiles;
    if (!underWhole) {
      m.underDirty.assign(tiles, 0);
      m.Compare(list, m.underEnd, underEnd, m.underDirty);
      underTiles = 0;
      for (size_t k = 0; k < tiles; ++k) {
        underTiles += m.underDirty[k];
        if (m.underDirty[k] && !m.dirty[k]) {
          m.dirty[k] = 1;
          ++dirtyTiles;
        }
      }
      underWhole = underTiles * 2 > tiles;
    }
    m.under.resize(rgba.size());
    if (underWhole || underTiles > 0) {
      const Frame under = frameOf(
          m.under.data(), underWhole ? Clip{} : m.ClipTo(m.underDirty, list.width, m.underBands));
      start(under, nullptr);
      m.DrawItems(under, list, 0, underEnd, textRow_);
    }
    m.underEnd = underEnd;
  }

  changed_.clear();
  const uint8_t* from = underEnd != 0 ? m.under.data() : nullptr;
  const size_t first = underEnd;
  // Most of it: drawing it all is as quick, unless only what lies over the backdrop is drawn,
  // over a copy of what lies under it, which costs by the tile.
  if (dirtyTiles * 2 > tiles && !from) {
    DrawAll(list, text, rgba, true);
    return;
  }
  if (dirtyTiles == tiles) {
    drawOver(from, first, Clip{});
    changed_.push_back({0, 0, list.width, list.height});
  } else if (dirtyTiles > 0) {
    drawOver(from, first, m.ClipTo(m.dirty, list.width, m.bands));
    // The rectangles drawn, runs of tiles joined down the bands where they line up.
    std::vector<size_t> open;  // rectangles of the band above, by their place in changed_
    for (int ty = 0; ty < m.tilesY; ++ty) {
      const int y0 = ty * kTile, y1 = std::min(list.height, y0 + kTile);
      std::vector<size_t> now;
      for (const Run& r : m.bands[static_cast<size_t>(ty)]) {
        auto same = std::find_if(open.begin(), open.end(), [&](size_t k) {
          return changed_[k].x == r.x0 && changed_[k].width == r.x1 - r.x0;
        });
        if (same != open.end()) {
          changed_[*same].height = y1 - changed_[*same].y;
          now.push_back(*same);
        } else {
          changed_.push_back({r.x0, y0, r.x1 - r.x0, y1 - y0});
          now.push_back(changed_.size() - 1);
        }
      }
      open.swap(now);
    }
  }
  m.list = list;
  m.items.swap(m.next);
  if (text) text->EndFrame();
}

void Rasterizer::DrawTriangles(const Frame& frame, const DrawList& list,
                               const DrawCommand& command) {
  const size_t first = command.first;
  if (first > list.indices.size()) return;
  const size_t end = first + std::min<size_t>(command.count - command.count % 3,
                                              (list.indices.size() - first) / 3 * 3);
  const uint32_t* idx = list.indices.data();
  const size_t vertexCount = list.vertices.size();
  auto valid = [&](size_t at, size_t n) {
    for (size_t k = at; k < at + n; ++k)
      if (idx[k] >= vertexCount) return false;
    return true;
  };
  Primitive p;
  for (size_t at = first; at < end;) {
    if (at + 6 <= end && valid(at, 6) &&
        SetupRect(idx + at, list.vertices, frame.width, frame.height, frame.texels, p)) {
      if (p.c0 < p.c1 && p.r0 < p.r1) {
        Classify(p, frame.texels);
        DrawPrimitive(p, frame.texels, frame.target);
      }
      at += 6;
      continue;
    }
    if (valid(at, 3) &&
        SetupTriangle(&list.vertices[idx[at]], &list.vertices[idx[at + 1]],
                      &list.vertices[idx[at + 2]], frame.width, frame.height, frame.texels, p)) {
      Classify(p, frame.texels);
      DrawPrimitive(p, frame.texels, frame.target);
    }
    at += 3;
  }
}

bool UseWideVectors(bool on) {
#ifdef CW_RASTER_AVX2
  kAvx2 = on && HasAvx2();
  return kAvx2;
#else
  (void)on;
  return false;
#endif
}

void Rasterize(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  thread_local Rasterizer rasterizer;
  rasterizer.Draw(list, text, rgba);
}

}  // namespace cw
