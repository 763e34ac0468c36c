// Fonts for text drawn through SDL_ttf, shared by the window's drawer and the software
// rasteriser's text source: where DejaVu Sans lives, the fonts open by size, weight and outline,
// white text pictures, and the rule by which cached pictures of texts are dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <SDL_ttf.h>

namespace cw {

// The file of DejaVu Sans (or DejaVu Sans Bold): the usual Debian path when it is there, else
// as fontconfig finds it; looked up once per process.
const std::string& FontFile(bool bold);

// Opens SDL_ttf for its lifetime (SDL_ttf counts openings) and one face per weight, set to the
// size and outline of each request. Reports a missing font or a failed picture once on stderr.
class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Whether SDL_ttf started.
  bool ready() const { return open_; }
  // The font set to `size` pixels, stroked `outline` pixels wide (0: the glyphs themselves),
  // until the next call; null when it cannot be opened.
  TTF_Font* Get(int size, bool bold, int outline);
  // `text` in white on clear with that font, a surface for the caller to free; null on failure.
  SDL_Surface* Render(std::string_view text, int size, bool bold, int outline);

 private:
  void CloseAll();

  struct Face {
    TTF_Font* font = nullptr;
    bool tried = false;  // opening was tried (and is not tried again)
    int size = 0, outline = 0;
  };

  bool open_ = false;
  Face faces_[2];  // regular, bold
  bool reportedFont_ = false, reportedText_ = false;
};

inline constexpr long kTextUnusedFrames = 120;  // a text not drawn for this many frames goes
inline constexpr size_t kMaxCachedTexts = 256;  // pictures kept at most (the oldest go first)

// Drops from `cache` (a map whose values have `long lastUsed`) the entries not used in the last
// kTextUnusedFrames frames, then the oldest past kMaxCachedTexts unless used this frame, calling
// `release` on the value of each.
template <typename Map, typename Release>
void EvictUnusedTexts(Map& cache, long frame, Release release) {
  for (auto it = cache.begin(); it != cache.end();) {
    if (frame - it->second.lastUsed < kTextUnusedFrames) {
      ++it;
      continue;
    }
    release(it->second);
    it = cache.erase(it);
  }
  while (cache.size() > kMaxCachedTexts) {
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    if (oldest->second.lastUsed == frame) break;  // all drawn this time: keep them
    release(oldest->second);
    cache.erase(oldest);
  }
}

}  // namespace cw
