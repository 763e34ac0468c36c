/*
 * Draws a draw list with an SDL renderer: triangles from the atlas texture, and texts from white
 * pictures that are tinted when drawn. Draw takes the commands in order, so later ones cover
 * earlier ones, and ends by evicting old text pictures. A text command goes through DrawText,
 * which asks Text for a cached picture, which asks Font for an open font if it must rasterise, and
 * Blit then places the picture. The draw counter stamps each picture used, and eviction relies on
 * that stamp. The renderer is not owned and must outlive the drawer, whose textures belong to it.
 */
#include "platform/backend/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "platform/atlas.h"

namespace cw {

namespace {

// SDL reads the vertex colours as SDL_Color straight out of DrawVertex.
static_assert(sizeof(SDL_Color) == sizeof(uint32_t));
static_assert(offsetof(DrawVertex, color) % alignof(uint32_t) == 0);
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "PackRGBA gives R, G, B, A in memory only here");

constexpr long kEvictAfterDraws = 120;  // a text unused this many draws loses its texture
constexpr size_t kMaxTexts = 256;       // textures kept at most (the oldest go first)
constexpr size_t kMaxFonts = 48;        // open fonts at most (all are closed past that)
constexpr int kMaxRasterSize = 1024;    // largest font size rasterised, pixels

Uint8 ToByte(float v) {
  // Rounds to the nearest step, so 0.5 gives 127.5 and then 128; values outside 0 to 1 are clamped
  // first, as the cast would wrap them.
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// The file of a DejaVu Sans face as fontconfig knows it; empty when fontconfig offers another
// family (or none), so that the caller can try the usual path.
std::string MatchDejaVu(bool bold) {
  std::string file;
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
  if (!pattern) return file;
  // Fontconfig expects both substitutions to be done on a pattern before it is matched.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // A match is only the closest font installed, so family and weight are both checked. Without
    // the weight test a regular face could be returned for bold.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") == 0 &&
        (weight >= FC_WEIGHT_BOLD) == bold)
      file = reinterpret_cast<const char*>(path);
    // `path` and `family` point into `match`, so the file name has to be copied before this.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// The font file for a weight, looked up once per process.
const std::string& FontFile(bool bold) {
  // Index 0 is the regular face and 1 the bold one. Both are looked up on the first call, and the
  // references returned stay valid until the process ends.
  static const std::string files[2] = {
      [] {
        std::string f = MatchDejaVu(false);
        return f.empty() ? std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") : f;
      }(),
      [] {
        std::string f = MatchDejaVu(true);
        return f.empty() ? std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf") : f;
      }(),
  };
  return files[bold ? 1 : 0];
}

// Looks up a cached text without copying its string; Text makes an owning TextKey only when it
// adds an entry. The viewed text must live as long as the view.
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
// Gives the string as a view, so both key types compare by the same rules. The tuple refers to `k`
// and must not outlive it.
auto Tie(const TextKey& k) {
  return std::tuple<std::string_view, const int&, const bool&, const int&>(k.text, k.size, k.bold,
                                                                           k.outline);
}

// `is_transparent` lets the map's find accept a TextKeyView directly. Both Tie functions must list
// the fields in the same order, or lookups would miss entries.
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
  bool ttfOpen = false;
  // Holds null for a font that could not be opened, so it is not tried again at every draw.
  std::map<std::tuple<int, bool, int>, TTF_Font*> fonts;  // size, bold, outline width
  std::map<TextKey, TextTexture, TextKeyLess> texts;
  long drawCount = 0;
  long rasterCount = 0;
  bool reportedFont = false, reportedText = false;

  ~Impl() {
    // Fonts must be closed before TTF_Quit, and it runs only if SDL_ttf was started here.
    for (auto& [key, entry] : texts)
      if (entry.texture) SDL_DestroyTexture(entry.texture);
    CloseFonts();
    if (atlas) SDL_DestroyTexture(atlas);
    if (ttfOpen) TTF_Quit();
  }

  void CloseFonts() {
    for (auto& [key, font] : fonts)
      if (font) TTF_CloseFont(font);
    fonts.clear();
  }

  TTF_Font* Font(int size, bool bold, int outline) {
    auto key = std::make_tuple(size, bold, outline);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    // Runs only when a new font is needed, so no font in use is closed: Text is done with a font
    // before it asks for another. Pictures already made do not depend on their fonts and stay.
    if (fonts.size() >= kMaxFonts) CloseFonts();
    TTF_Font* font = ttfOpen ? TTF_OpenFont(FontFile(bold).c_str(), size) : nullptr;
    if (font) {
      TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
      // The outline is a setting of the open font, which is why its width is part of the key and
      // each width has a font of its own.
      if (outline > 0) TTF_SetFontOutline(font, outline);
    } else if (!reportedFont) {
      reportedFont = true;
      std::fprintf(stderr, "text: cannot open font %s: %s\n", FontFile(bold).c_str(),
                   SDL_GetError());
    }
    fonts.emplace(key, font);
    return font;
  }

  // The white picture of a text (or of its outline), rasterised on first use.
  const TextTexture& Text(const TextKeyView& key) {
    auto it = texts.find(key);
    if (it == texts.end()) {
      TextTexture entry;
      if (TTF_Font* font = Font(key.size, key.bold, key.outline)) {
        ++rasterCount;
        std::string text(key.text);
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255});
        if (surface) {
          entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
          entry.width = surface->w;
          entry.height = surface->h;
          SDL_FreeSurface(surface);
        }
        if (entry.texture) {
          SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        } else if (!reportedText) {
          reportedText = true;
          std::fprintf(stderr, "text: cannot rasterise \"%s\": %s\n", text.c_str(), SDL_GetError());
        }
      }
      // Failures are stored too, with a null texture, so a text that cannot be rasterised is not
      // tried again while it keeps being drawn.
      it = texts.emplace(TextKey{std::string(key.text), key.size, key.bold, key.outline}, entry)
               .first;
    }
    // Stamped on hits and misses alike; Evict measures age from it.
    it->second.lastUsed = drawCount;
    return it->second;
  }

  // Draws `picture` over the rectangle x0..x1, y0..y1 of the text's own space.
  void Blit(const TextTexture& picture, float x0, float y0, float x1, float y1, const Placement& p,
            Color color) {
    if (!picture.texture || color.a <= 0) return;
    SDL_SetTextureColorMod(picture.texture, ToByte(color.r), ToByte(color.g), ToByte(color.b));
    SDL_SetTextureAlphaMod(picture.texture, ToByte(color.a));
    float left = p.sx * x0;
    // When mirrored, the text's y axis runs the other way, so its y1 edge comes out on top and the
    // picture is flipped to match. For y0 = 0, y1 = 10 and a scale of 2, the top is at -20 instead
    // of 0.
    float top = p.mirrored ? -p.sy * y1 : p.sy * y0;
    SDL_FRect dst{p.tx + left, p.ty + top, p.sx * (x1 - x0), p.sy * (y1 - y0)};
    // SDL takes the pivot relative to the corner of `dst`. Negating the offset puts it at (tx,
    // ty), the text's own origin, whatever the alignment.
    SDL_FPoint centre{-left, -top};
    SDL_RenderCopyExF(renderer, picture.texture, nullptr, &dst, p.degrees, &centre,
                      p.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  }

  void DrawText(const DrawText& t) {
    if (t.text.empty()) return;
    const Affine2& m = t.transform;
    int size = std::clamp(RoundToInt(t.pixelSize), 1, kMaxRasterSize);
    // The texture is rasterised at a whole size; the rest of the size goes into the scale.
    float extra = t.pixelSize / static_cast<float>(size);
    // A negative determinant means that the transform mirrors. The rotation is taken from the x
    // axis alone, so the mirror is carried entirely by y, and any skew is lost.
    float det = m.a * m.d - m.b * m.c;
    Placement p{
        m.tx,
        m.ty,
        std::hypot(m.a, m.b) * extra,
        std::hypot(m.c, m.d) * extra,
        std::atan2(static_cast<double>(m.b), static_cast<double>(m.a)) * 180.0 / std::numbers::pi,
        det < 0};
    // Written as a negated test so that NaN scales are turned away as well as tiny ones.
    if (!(p.sx > 1e-4f && p.sy > 1e-4f)) return;

    const TextTexture& fill = Text({t.text, size, t.bold, 0});
    if (!fill.texture) return;
    auto w = static_cast<float>(fill.width), h = static_cast<float>(fill.height);
    // The origin lies at the left edge, middle or right edge of the text, and always at half its
    // height.
    float x0 = t.align == TextAlign::Left ? 0 : t.align == TextAlign::Center ? -w / 2 : -w;
    int outline = std::clamp(RoundToInt(t.outlineWidth), 0, size);
    // A thin outline, such as 0.3, would round to 0 and vanish, so it gets one pixel.
    if (t.outlineWidth > 0 && outline == 0) outline = 1;
    if (outline > 0 && t.outline.a > 0) {
      const TextTexture& ring = Text({t.text, size, t.bold, outline});
      // The outline's picture is larger than the fill's, so the two are lined up by their centres,
      // not their corners. The fill is drawn last and lies on top.
      float cx = x0 + w / 2;
      auto ow = static_cast<float>(ring.width), oh = static_cast<float>(ring.height);
      Blit(ring, cx - ow / 2, -oh / 2, cx + ow / 2, oh / 2, p, t.outline);
    }
    Blit(fill, x0, -h / 2, x0 + w, h / 2, p, t.color);
  }

  void DrawTriangles(const DrawList& list, const DrawCommand& c) {
    if (c.count < 3 || list.vertices.empty()) return;
    // Widened before adding, so that a large `first` and `count` cannot wrap and pass the test.
    if (static_cast<size_t>(c.first) + c.count > list.indices.size()) return;
    const DrawVertex* v = list.vertices.data();
    const auto stride = static_cast<int>(sizeof(DrawVertex));
    // The vertex fields are read in place, one DrawVertex apart. Indices count from the start of
    // the whole vertex array, and leftover ones are cut off: of 10, 9 are used.
    SDL_RenderGeometryRaw(
        renderer, atlas, &v->x, stride, reinterpret_cast<const SDL_Color*>(&v->color), stride,
        &v->u, stride, static_cast<int>(list.vertices.size()), list.indices.data() + c.first,
        static_cast<int>(c.count - c.count % 3), static_cast<int>(sizeof(uint32_t)));
  }

  // Drops the textures of texts not drawn lately, and the oldest ones past the cap.
  void Evict() {
    std::erase_if(texts, [&](auto& item) {
      // With the limit at 120, a text last drawn at draw 10 goes at the end of draw 130.
      if (drawCount - item.second.lastUsed < kEvictAfterDraws) return false;
      if (item.second.texture) SDL_DestroyTexture(item.second.texture);
      return true;
    });
    while (texts.size() > kMaxTexts) {
      auto oldest = std::min_element(texts.begin(), texts.end(), [](auto& x, auto& y) {
        return x.second.lastUsed < y.second.lastUsed;
      });
      // If even the oldest was used in this draw, all of them were, so the cache may stay above
      // its cap rather than rasterise them again next time.
      if (oldest->second.lastUsed == drawCount) break;  // all drawn this time: keep them
      if (oldest->second.texture) SDL_DestroyTexture(oldest->second.texture);
      texts.erase(oldest);
    }
  }
};

SdlDrawer::SdlDrawer(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
  impl_->renderer = renderer;
  // Failure is reported but not fatal: Font then returns null and texts are skipped, while
  // triangles are still drawn.
  if (TTF_Init() == 0) {
    impl_->ttfOpen = true;
  } else {
    std::fprintf(stderr, "text: SDL_ttf does not start: %s\n", TTF_GetError());
  }
  const AtlasImage& image = GetAtlasImage();
  impl_->atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                   image.width, image.height);
  if (impl_->atlas) {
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
  // Counted before any command runs, so that pictures used now carry the number Evict compares
  // with.
  ++d.drawCount;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(d.renderer, &outW, &outH);
  // The list may be laid out in other units than the output has pixels: a list 1280 wide on an
  // output 2560 wide gets a scale of 2. The scale is set back to 1 otherwise, since the renderer
  // keeps it between draws.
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
  // Comes after all commands, so no picture is destroyed while this list may still need it.
  d.Evict();
}

size_t SdlDrawer::cachedTextCount() const {
  return impl_->texts.size();
}

long SdlDrawer::rasterCount() const {
  return impl_->rasterCount;
}

}  // namespace cw
