#include "backend/sdl_fonts.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <SDL.h>
#include <fontconfig/fontconfig.h>

namespace cw {

namespace {

// The file of a DejaVu Sans face as fontconfig knows it; empty when fontconfig offers another
// family (or none), so that the caller can try the usual path.
std::string MatchDejaVu(bool bold) {
  std::string file;
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
  if (!pattern) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") == 0 &&
        (weight >= FC_WEIGHT_BOLD) == bold)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace

// Debian's own place for the fonts is tried first: asking fontconfig costs its whole
// configuration (milliseconds and megabytes at start-up) for the same answer.
const std::string& FontFile(bool bold) {
  auto find = [](bool b) {
    std::string usual = b ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                          : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::error_code ec;
    if (std::filesystem::is_regular_file(usual, ec)) return usual;
    std::string f = MatchDejaVu(b);
    return f.empty() ? usual : f;
  };
  static const std::string files[2] = {find(false), find(true)};
  return files[bold ? 1 : 0];
}

FontCache::FontCache() {
  if (TTF_Init() == 0)
    open_ = true;
  else
    std::fprintf(stderr, "text: SDL_ttf does not start: %s\n", TTF_GetError());
}

FontCache::~FontCache() {
  CloseAll();
  if (open_) TTF_Quit();
}

void FontCache::CloseAll() {
  for (Face& face : faces_)
    if (face.font) TTF_CloseFont(face.font);
}

// One face per weight, set to the size and outline asked for: every size of its own would
// cost a face's tables and shaping data (about 150 KB) and its opening time.
TTF_Font* FontCache::Get(int size, bool bold, int outline) {
  Face& face = faces_[bold ? 1 : 0];
  if (!face.tried) {
    face.tried = true;
    face.font = open_ ? TTF_OpenFont(FontFile(bold).c_str(), size) : nullptr;
    if (face.font) {
      TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
      face.size = size;
    } else if (!reportedFont_) {
      reportedFont_ = true;
      std::fprintf(stderr, "text: cannot open font %s: %s\n", FontFile(bold).c_str(),
                   SDL_GetError());
    }
  }
  if (!face.font) return nullptr;
  if (face.size != size) {
    if (TTF_SetFontSize(face.font, size) != 0) return nullptr;
    face.size = size;
  }
  if (face.outline != outline) {
    TTF_SetFontOutline(face.font, outline);
    face.outline = outline;
  }
  return face.font;
}

SDL_Surface* FontCache::Render(std::string_view text, int size, bool bold, int outline) {
  TTF_Font* font = Get(size, bold, outline);
  if (!font) return nullptr;
  std::string line(text);
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), {255, 255, 255, 255});
  if (!surface && !reportedText_) {
    reportedText_ = true;
    std::fprintf(stderr, "text: cannot rasterise \"%s\": %s\n", line.c_str(), SDL_GetError());
  }
  return surface;
}

}  // namespace cw
