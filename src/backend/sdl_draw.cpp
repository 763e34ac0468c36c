/*
 * Replays a DrawList through an SDL_Renderer: triangle commands become indexed geometry over one
 * atlas texture, text commands become rotated copies of white text textures tinted at draw time.
 * Draw advances drawCount first, because Text stamps that number on the entry it returns and
 * Evict, run after the last command, measures age against it. Cached texts are keyed by string,
 * raster size, weight and outline width, so colour and alignment add no textures. Impl owns the
 * textures and borrows the renderer.
 */
#include "backend/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>

#include <SDL.h>

#include "backend/sdl_fonts.h"
#include "platform/atlas.h"

namespace cw {

namespace {

// SDL reads the vertex colours as SDL_Color straight out of DrawVertex.
static_assert(sizeof(SDL_Color) == sizeof(uint32_t));
static_assert(offsetof(DrawVertex, color) % alignof(uint32_t) == 0);
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "PackRGBA gives R, G, B, A in memory only here");

// Clamping first makes out-of-range channels saturate instead of wrapping in the cast; 0.5 becomes
// 127.5 and rounds to 128.
Uint8 ToByte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Borrowed form of TextKey, so that a cache hit copies no string; the viewed text must outlive the
// lookup.
struct TextKeyView {
  std::string_view text;
  int size;
  bool bold;
  int outline;  // 0: the glyphs themselves; otherwise the outline of that width
};

struct TextKey {
  std::string text;
  int size;
  bool bold;
  int outline;
};

auto Tie(const TextKeyView& k) {
  return std::tie(k.text, k.size, k.bold, k.outline);
}
auto Tie(const TextKey& k) {
  return std::tuple<std::string_view, const int&, const bool&, const int&>(k.text, k.size, k.bold,
                                                                           k.outline);
}

// `is_transparent` lets the map's find take a TextKeyView directly. Both Tie overloads must list
// the fields in the same order, or lookups would disagree with the map's ordering.
struct TextKeyLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return Tie(a) < Tie(b);
  }
};

struct TextTexture {
  SDL_Texture* texture = nullptr;  // nullptr when the text could not be rasterised
  int width = 0, height = 0;
  long lastUsed = 0;
};

// Where a text's pictures go: the scale, rotation and mirror taken out of its transform.
struct Placement {
  float tx, ty;
  float sx, sy;  // both positive; `mirrored` holds the sign of the determinant
  double degrees;
  bool mirrored;
};

}  // namespace

struct SdlDrawer::Impl {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* atlas = nullptr;
  FontCache fonts;
  std::map<TextKey, TextTexture, TextKeyLess> texts;
  long drawCount = 0;
  long rasterCount = 0;
  bool reportedTexture = false;

  ~Impl() {
    for (auto& [key, entry] : texts)
      if (entry.texture) SDL_DestroyTexture(entry.texture);
    if (atlas) SDL_DestroyTexture(atlas);
  }

  // The white picture of a text (or of its outline), rasterised on first use.
  const TextTexture& Text(const TextKeyView& key) {
    auto it = texts.find(key);
    if (it == texts.end()) {
      TextTexture entry;
      // Tested before counting, so an unusable font leaves rasterCount alone. Render repeats the
      // same request, which finds the face already set.
      if (fonts.Get(key.size, key.bold, key.outline)) {
        ++rasterCount;
        if (SDL_Surface* surface = fonts.Render(key.text, key.size, key.bold, key.outline)) {
          entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
          entry.width = surface->w;
          entry.height = surface->h;
          SDL_FreeSurface(surface);
          if (entry.texture) {
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
          } else if (!reportedTexture) {
            reportedTexture = true;
            std::fprintf(stderr, "text: cannot upload a text texture: %s\n", SDL_GetError());
          }
        }
      }
      // Failures are stored too, with a null texture, so a text that cannot be made is not tried
      // again on each draw while its entry lasts.
      it = texts.emplace(TextKey{std::string(key.text), key.size, key.bold, key.outline}, entry)
               .first;
    }
    it->second.lastUsed = drawCount;
    return it->second;
  }

  // Draws `picture` over the rectangle x0..x1, y0..y1 of the text's own space.
  void Blit(const TextTexture& picture, float x0, float y0, float x1, float y1, const Placement& p,
            Color color) {
    if (!picture.texture || color.a <= 0) return;
    // The tint is state of the texture, which other commands may share in another colour, so it is
    // set before each copy.
    SDL_SetTextureColorMod(picture.texture, ToByte(color.r), ToByte(color.g), ToByte(color.b));
    SDL_SetTextureAlphaMod(picture.texture, ToByte(color.a));
    float left = p.sx * x0;
    // Mirroring turns y0..y1 into -y1..-y0: with sy 1, y0 -10 and y1 30, the top is -30 and the
    // bottom 10.
    float top = p.mirrored ? -p.sy * y1 : p.sy * y0;
    SDL_FRect dst{p.tx + left, p.ty + top, p.sx * (x1 - x0), p.sy * (y1 - y0)};
    // SDL measures the pivot from the corner of dst, so this puts it at (tx, ty) and the text
    // turns about its anchor.
    SDL_FPoint centre{-left, -top};
    SDL_RenderCopyExF(renderer, picture.texture, nullptr, &dst, p.degrees, &centre,
                      p.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  }

  void DrawText(const DrawText& t) {
    if (t.text.empty()) return;
    const Affine2& m = t.transform;
    int size = TextRasterSize(t);
    // The texture is rasterised at a whole size; the rest of the size goes into the scale.
    float extra = t.pixelSize / static_cast<float>(size);
    float det = m.a * m.d - m.b * m.c;
    // Column lengths give the scales and the first column's direction the angle; shear is lost.
    // With extra 1, a=0, b=2, c=-2, d=0 gives scales of 2, 90 degrees and det 4, so no mirror.
    Placement p{
        m.tx,
        m.ty,
        std::hypot(m.a, m.b) * extra,
        std::hypot(m.c, m.d) * extra,
        std::atan2(static_cast<double>(m.b), static_cast<double>(m.a)) * 180.0 / std::numbers::pi,
        det < 0};
    // The negated form rejects NaN scales as well as tiny ones.
    if (!(p.sx > 1e-4f && p.sy > 1e-4f)) return;

    const TextTexture& fill = Text({t.text, size, t.bold, 0});
    if (!fill.texture) return;
    auto w = static_cast<float>(fill.width), h = static_cast<float>(fill.height);
    float x0 = t.align == TextAlign::Left ? 0 : t.align == TextAlign::Center ? -w / 2 : -w;
    int outline = TextOutlinePixels(t);
    if (outline > 0 && t.outline.a > 0) {
      // `fill` stays valid across this insertion: std::map does not move its nodes, and eviction
      // waits for the end of Draw.
      const TextTexture& ring = Text({t.text, size, t.bold, outline});
      // The ring is centred on the fill, not aligned by its own width: a left-aligned fill 40 wide
      // with a ring 46 wide puts the ring at -3..43.
      float cx = x0 + w / 2;
      auto ow = static_cast<float>(ring.width), oh = static_cast<float>(ring.height);
      Blit(ring, cx - ow / 2, -oh / 2, cx + ow / 2, oh / 2, p, t.outline);
    }
    Blit(fill, x0, -h / 2, x0 + w, h / 2, p, t.color);
  }

  void DrawTriangles(const DrawList& list, const DrawCommand& c) {
    if (c.count < 3 || list.vertices.empty()) return;
    if (static_cast<size_t>(c.first) + c.count > list.indices.size()) return;
    const DrawVertex* v = list.vertices.data();
    const auto stride = static_cast<int>(sizeof(DrawVertex));
    // Indices count from the start of the list's vertices, so only the index pointer is offset by
    // `first`. SDL refuses counts that are not multiples of three, hence the trim: 8 indices draw
    // 6.
    SDL_RenderGeometryRaw(
        renderer, atlas, &v->x, stride, reinterpret_cast<const SDL_Color*>(&v->color), stride,
        &v->u, stride, static_cast<int>(list.vertices.size()), list.indices.data() + c.first,
        static_cast<int>(c.count - c.count % 3), static_cast<int>(sizeof(uint32_t)));
  }

  // Drops the textures of texts not drawn lately, and the oldest ones past the cap.
  void Evict() {
    EvictUnusedTexts(texts, drawCount, [](TextTexture& entry) {
      if (entry.texture) SDL_DestroyTexture(entry.texture);
    });
  }
};

SdlDrawer::SdlDrawer(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
  impl_->renderer = renderer;
  const AtlasImage& image = GetAtlasImage();
  impl_->atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                   image.width, image.height);
  if (impl_->atlas) {
    // RGBA32 means R, G, B, A in memory order on either endianness, so the rows are uploaded as
    // they are, four bytes to a pixel.
    SDL_UpdateTexture(impl_->atlas, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(impl_->atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(impl_->atlas, SDL_ScaleModeLinear);
  } else {
    std::fprintf(stderr, "draw: cannot upload the atlas: %s\n", SDL_GetError());
  }
}

SdlDrawer::~SdlDrawer() = default;

void SdlDrawer::Draw(const DrawList& list) {
  Impl& d = *impl_;
  ++d.drawCount;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(d.renderer, &outW, &outH);
  // An 800x600 list on a 1600x1200 output gets scale 2 on both axes. The other branch resets the
  // scale because the renderer keeps it between calls.
  if (list.width > 0 && list.height > 0 && (outW != list.width || outH != list.height))
    SDL_RenderSetScale(d.renderer, static_cast<float>(outW) / static_cast<float>(list.width),
                       static_cast<float>(outH) / static_cast<float>(list.height));
  else
    SDL_RenderSetScale(d.renderer, 1, 1);

  SDL_SetRenderDrawColor(d.renderer, ToByte(list.clear.r), ToByte(list.clear.g),
                         ToByte(list.clear.b), ToByte(list.clear.a));
  SDL_RenderClear(d.renderer);
  for (const DrawCommand& c : list.commands) {
    if (c.kind == DrawCommand::Kind::Triangles) {
      d.DrawTriangles(list, c);
    } else if (c.first < list.texts.size()) {
      d.DrawText(list.texts[c.first]);
    }
  }
  d.Evict();
}

size_t SdlDrawer::cachedTextCount() const {
  return impl_->texts.size();
}

long SdlDrawer::rasterCount() const {
  return impl_->rasterCount;
}

}  // namespace cw
