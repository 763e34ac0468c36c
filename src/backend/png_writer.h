// PNG files and off-screen pictures of draw lists: writing 8-bit RGBA with libpng, and drawing
// a list with the software rasteriser (platform/raster.h) and SDL_ttf text, with no window or
// video driver, for screenshots and image tests. Reading PNG files is left to the tools and
// tests that need it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw_list.h"

namespace cw {

// Writes `rgba` (width x height x 4 bytes, rows top first, not premultiplied) as a PNG, quickly
// compressed (a row filter and zlib's quickest level). Goes through a temporary file in the same
// folder renamed over `path`, so that a failed write leaves any earlier file as it was and no
// broken one. False with `error` set on failure.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error = nullptr);

// Draws `list` at list.width x list.height with the software rasteriser into `rgba` (rows top
// first, bytes R, G, B, A). The same list gives the same bytes on every run. Keeps its text
// bitmaps from one call to the next; call from one thread at a time.
bool RenderOffscreen(const DrawList& list, std::vector<uint8_t>& rgba,
                     std::string* error = nullptr);

// RenderOffscreen, then WritePng to `path`.
bool RenderScreenshot(const DrawList& list, const std::string& path, std::string* error = nullptr);

}  // namespace cw
