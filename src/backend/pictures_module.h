// The pictures module (crosswell-pictures.so): screenshots of draw lists for a program that
// links no window library. The headless program loads it only when a scenario asks for a
// picture; it holds the software rasteriser, SDL_ttf's text and libpng, and shows nothing but
// the entry point declared here.
#pragma once

#include <cstddef>

#include "platform/draw_list.h"

namespace cw {

// The entry point's name, and its form: draws `list` and writes it as a PNG at `path`
// (RenderScreenshot). `layout` is the caller's sizeof(DrawList), so that a module of another
// build refuses to read the list. Returns 1 on success; 0 with a message in `error` (at most
// `errorSize` bytes with the terminating NUL) on failure.
inline constexpr const char* kPicturesEntry = "cw_pictures_render_screenshot";
using PicturesEntry = int (*)(const DrawList* list, const char* path, size_t layout, char* error,
                              size_t errorSize);

}  // namespace cw
