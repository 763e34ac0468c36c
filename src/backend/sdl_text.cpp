#include "backend/sdl_text.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include <SDL.h>

#include "backend/sdl_fonts.h"

namespace cw {

namespace {

struct KeyView {
  std::string_view text;
  int size;
  bool bold;
  int outline;  // 0: the glyphs themselves; otherwise the outline of that width
  TextAlign align;
};

struct Key {
  std::string text;
  int size;
  bool bold;
  int outline;
  TextAlign align;
};

auto Tie(const KeyView& k) {
  return std::tie(k.text, k.size, k.bold, k.outline, k.align);
}
auto Tie(const Key& k) {
  return std::tuple<std::string_view, const int&, const bool&, const int&, const TextAlign&>(
      k.text, k.size, k.bold, k.outline, k.align);
}

struct KeyLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return Tie(a) < Tie(b);
  }
};

struct Entry {
  TextBitmap bitmap;
  bool valid = false;  // false when the text could not be rasterised
  int textWidth = 0;   // the picture's width before the border
  long lastUsed = 0;
};

// Where the anchor sits along a line `width` pixels long.
float AlignOffset(TextAlign align, int width) {
  auto w = static_cast<float>(width);
  return align == TextAlign::Left ? 0 : align == TextAlign::Center ? w / 2 : w;
}

// The alpha of a white text picture, with one clear pixel around it. False if it cannot be read.
bool CopyCoverage(SDL_Surface* surface, TextBitmap& out) {
  const SDL_PixelFormat* f = surface->format;
  if (f->BytesPerPixel != 4 || f->Amask == 0) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  out.width = surface->w + 2;
  out.height = surface->h + 2;
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(surface->pixels) +
                      static_cast<size_t>(y) * static_cast<size_t>(surface->pitch);
    uint8_t* dst = &out.coverage[static_cast<size_t>(y + 1) * static_cast<size_t>(out.width) + 1];
    for (int x = 0; x < surface->w; ++x) {
      Uint32 pixel;
      SDL_memcpy(&pixel, row + 4 * x, 4);
      dst[x] = static_cast<uint8_t>((pixel & f->Amask) >> f->Ashift);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

}  // namespace

struct SdlTextSource::Impl {
  FontCache fonts;
  std::map<Key, Entry, KeyLess> entries;
  long frame = 0;
  long rasterCount = 0;

  // The fill (outline 0) or an outline picture, made on first use. An outline is centred on the
  // fill, as SdlDrawer centres it, so `fill` (of the same text) places it.
  Entry& Find(const KeyView& key, const Entry* fill) {
    auto it = entries.find(key);
    if (it == entries.end()) {
      Entry entry;
      if (fonts.Get(key.size, key.bold, key.outline)) {
        ++rasterCount;
        if (SDL_Surface* surface = fonts.Render(key.text, key.size, key.bold, key.outline)) {
          entry.valid = CopyCoverage(surface, entry.bitmap);
          entry.textWidth = surface->w;
          // Past the border pixel: the anchor along the line; an outline is as much wider on
          // each side, so its anchor is the fill's shifted by half the difference.
          float lineAnchor = AlignOffset(key.align, fill ? fill->textWidth : surface->w);
          entry.bitmap.anchorX =
              fill ? 1 + lineAnchor + static_cast<float>(surface->w - fill->textWidth) / 2
                   : 1 + lineAnchor;
          entry.bitmap.anchorY = 1 + static_cast<float>(surface->h) / 2;
          SDL_FreeSurface(surface);
        }
      }
      it = entries
               .emplace(Key{std::string(key.text), key.size, key.bold, key.outline, key.align},
                        std::move(entry))
               .first;
    }
    it->second.lastUsed = frame;
    return it->second;
  }
};

SdlTextSource::SdlTextSource() : impl_(std::make_unique<Impl>()) {}

SdlTextSource::~SdlTextSource() = default;

bool SdlTextSource::ready() const {
  return impl_->fonts.ready();
}

const TextBitmap* SdlTextSource::Get(const DrawText& text, bool outline) {
  if (text.text.empty()) return nullptr;
  const int size = TextRasterSize(text);
  Entry& fill = impl_->Find({text.text, size, text.bold, 0, text.align}, nullptr);
  if (!fill.valid) return nullptr;
  if (!outline) return &fill.bitmap;
  const int width = TextOutlinePixels(text);
  if (width == 0) return nullptr;
  Entry& ring = impl_->Find({text.text, size, text.bold, width, text.align}, &fill);
  return ring.valid ? &ring.bitmap : nullptr;
}

void SdlTextSource::EndFrame() {
  EvictUnusedTexts(impl_->entries, impl_->frame, [](Entry&) {});
  ++impl_->frame;
}

size_t SdlTextSource::cachedTextCount() const {
  return impl_->entries.size();
}

long SdlTextSource::rasterCount() const {
  return impl_->rasterCount;
}

}  // namespace cw
