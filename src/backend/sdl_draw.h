// Draws a draw list on an SDL renderer: the sprite atlas as one texture for the triangles and
// text through SDL_ttf (DejaVu Sans, found with fontconfig), cached as textures. Works with the
// software renderer and accelerated ones; it leaves windows, presenting and pacing to callers.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/draw_list.h"

struct SDL_Renderer;

namespace cw {

class SdlDrawer {
 public:
  // Uploads the atlas to `renderer`, which must outlive the drawer. Opens SDL_ttf (counted,
  // closed again by the destructor).
  explicit SdlDrawer(SDL_Renderer* renderer);
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  // Clears to list.clear and draws the commands in order. A list whose size differs from the
  // renderer's output is stretched to fit it.
  void Draw(const DrawList& list);

  // Text textures held at the moment (one per text, size, weight and outline width).
  size_t cachedTextCount() const;
  // Texts rasterised since construction: a text drawn again at another scale adds none.
  long rasterCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
