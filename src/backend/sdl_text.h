// Text bitmaps for the software rasteriser (platform/raster.h) from SDL_ttf: the same fonts,
// sizes and outlines as SdlDrawer's text textures, kept across frames as it keeps them. Needs no
// window or renderer; the bitmaps carry a clear border of one pixel.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/raster.h"

namespace cw {

class SdlTextSource : public TextSource {
 public:
  // Opens SDL_ttf (counted, closed again by the destructor).
  SdlTextSource();
  ~SdlTextSource() override;
  SdlTextSource(const SdlTextSource&) = delete;
  SdlTextSource& operator=(const SdlTextSource&) = delete;

  // Whether SDL_ttf started; without it every text is missing.
  bool ready() const;
  const TextBitmap* Get(const DrawText& text, bool outline) override;
  // Counts a frame and drops the bitmaps not asked for in the last 120 (and the oldest past 256).
  void EndFrame() override;

  // Bitmaps held at the moment (one per text, size, weight, outline width and alignment).
  size_t cachedTextCount() const;
  // Texts rasterised since construction: a text drawn again at another scale adds none.
  long rasterCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
