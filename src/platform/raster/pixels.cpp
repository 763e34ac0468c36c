/*
 * Blends, mixes and samples rows of premultiplied pixels, and keeps the one premultiplied copy of
 * the atlas that the samplers read. The blending rows are written once as templates on the vector
 * width; each public function picks the width for its row at run time, and what is left over
 * passes from eight pixels to four to single ones. The single-pixel helpers of pixels.h do the
 * same arithmetic, so a pixel's value does not depend on its place in the row. The choice hangs on
 * one shared flag, which UseWideVectors can change; the samplers work four at a time and ignore
 * it.
 */
#include "platform/raster/pixels.h"

#include "platform/atlas.h"
#include "platform/raster.h"

namespace cw::raster {

// Copies through memcpy, so dst needs no particular alignment.
void FillPixels(uint8_t* dst, size_t n, uint32_t v) {
  for (size_t i = 0; i < n; ++i) std::memcpy(dst + 4 * i, &v, 4);
}

namespace {

// Here i counts bytes, not pixels: a block is 4 * kN bytes and the remainder is divided by 4
// before it is handed on.
template <int kN>
CW_INLINE void BlendConstantOf(uint8_t* dst, int n, uint32_t src) {
  using P = Pixels<kN>;
  const size_t bytes = static_cast<size_t>(n) * 4;
  size_t i = 0;
  const typename P::Block s = Splat<kN>(src);
  // One factor serves even and odd lanes, as all four channels keep the same share of dst. The
  // bytes added below cannot overflow as long as src is premultiplied: with alpha 128 a channel of
  // src is at most 128, and 255 under it is scaled by 127 to 127, which makes 255.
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
    // Unlike the constant blend, the share of dst kept is worked out anew for each pixel from its
    // own alpha.
    const typename P::Lanes16 k = KeepOf<kN>(b);
    StoreBlock(dst + i, ScaleBlock(LoadBlock<typename P::Block>(dst + i), k, k) + b);
  }
  // A row of 21 pixels goes as two blocks of eight, one of four and one single pixel. The offset
  // is in bytes for dst but in pixels for src, hence i / 4.
  if constexpr (kN > 4)
    return BlendSpanOf<4>(dst + i, src + i / 4, static_cast<int>(bytes - i) / 4);
  for (; i < bytes; i += 4) Store(dst + i, Over(Load(dst + i), Load(s + i)));
}

template <int kN>
CW_INLINE void MixRowsOf(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t f) {
  using P = Pixels<kN>;
  // The weights add up to 256, so a lane reaches at most 255 * 256 = 65280 and fits 16 bits. With
  // f = 64, 100 and 200 give (100 * 192 + 200 * 64) >> 8 = 125.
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
  // R and B have their own factors in alternate lanes of `even`, G and A in those of `odd`, so one
  // multiplication per half covers the channels.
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
    // Only a shortcut: full coverage of an opaque colour keeps nothing of dst, so the general path
    // below would store the same pixels. It needs the whole block full; a mixed block is blended.
    if (opaque && std::memcmp(&cov, &full, kN) == 0) {
      StoreBlock(d, c);
      continue;
    }
    // Each pixel's coverage in both of its lanes.
    const auto f32 = __builtin_convertvector(cov, typename P::Lanes32);
    const auto f = reinterpret_cast<typename P::Lanes16>(f32 | (f32 << 16));
    // Coverage scales the alpha too, so the share of dst kept must come from the scaled source: an
    // opaque colour at coverage 128 has alpha 128 and keeps 127 / 255 of dst.
    const typename P::Block src = ScaleBlock(c, f, f);
    const typename P::Lanes16 k = KeepOf<kN>(src);
    StoreBlock(d, ScaleBlock(LoadBlock<typename P::Block>(d), k, k) + src);
  }
  if constexpr (kN > 4) return BlendCoverageOf<4>(dst + 4 * i, coverage + i, n - i, colour);
  for (; i < n; ++i)
    if (coverage[i] != 0) Store(dst + 4 * i, Over(Load(dst + 4 * i), Scale(colour, coverage[i])));
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The target attribute lets these functions alone use AVX2 instructions, and the always-inlined
// templates are compiled into them as such. They must be called only after kAvx2 has been tested,
// since a processor without AVX2 cannot run them.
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
  // Fills in the processor data that the next call reads; kAvx2 asks for it during static
  // initialisation, before main.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
bool kAvx2 = HasAvx2();
// Rows shorter than this are not worth the wider vectors.
constexpr int kWideFrom = 16;
#endif

}  // namespace

// A row of n pixels under one premultiplied colour.
void BlendConstant(uint8_t* dst, int n, uint32_t src) {
  const uint32_t alpha = src >> 24;
  // A premultiplied colour with alpha 0 is zero in every channel and would leave the row as it
  // was.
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

const Texels& AtlasTexels() {
  // Built on the first call and kept until the program ends, so references to it stay good; the
  // language makes that first call safe between threads.
  static const Texels texels = [] {
    const AtlasImage& image = GetAtlasImage();
    Texels t;
    t.width = image.width;
    t.height = image.height;
    t.pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    for (size_t i = 0; i < t.pixels.size(); ++i)
      t.pixels[i] = Premultiply(Load(&image.rgba[4 * i]));
    // One less than the last texel's coordinate, so that the tap to the right still exists: a
    // width of 256 gives at most texel 254 with fraction 255, whose neighbour is 255.
    t.maxU = ((t.width - 1) << 16) - 1;
    t.maxV = ((t.height - 1) << 16) - 1;
    return t;
  }();
  return texels;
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
      // Only copies are clamped; u and v step on unclamped, so a row that starts outside the
      // bounds enters them at the right pixel.
      const int32_t cu = std::clamp(u, b.minU, b.maxU), cv = std::clamp(v, b.minV, b.maxV);
      const uint32_t* q =
          texels + static_cast<size_t>(cv >> 16) * stride + static_cast<size_t>(cu >> 16);
      const auto fx = static_cast<uint32_t>((cu >> 8) & 255),
                 fy = static_cast<uint32_t>((cv >> 8) & 255);
      // The other weights are derived from this rounded one, so the four add up to exactly 256 and
      // the 16-bit sums below cannot overflow. With fx = 128 and fy = 64 they are 32, 96, 32 and
      // 96.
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
      // `at` is the fixed column when along is 1, otherwise the fixed row. It is not clamped, so
      // the caller must keep it inside the atlas. At v = 2.5 the taps are rows 2 and 3 of that
      // column, with f = 128.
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
  // u and v have already been stepped past the blocks, so the last pixels carry on from there.
  for (; i < n; ++i, u += du, v += dv) out[i] = SampleAlong(t, b, along, at, u, v);
}

}  // namespace cw::raster

namespace cw {

using namespace raster;

bool UseWideVectors(bool on) {
#ifdef CW_RASTER_AVX2
  // Asks the processor again, as the flag may have been turned off before; turning it on without
  // AVX2 has no effect, and the result tells what is in use.
  kAvx2 = on && HasAvx2();
  return kAvx2;
#else
  (void)on;
  return false;
#endif
}

}  // namespace cw
