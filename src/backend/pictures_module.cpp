/*
 * Wraps RenderScreenshot in a C entry point, turning its bool and string into an int and a
 * caller-sized buffer.
 */
#include "backend/pictures_module.h"

#include <cstdio>
#include <string>

#include "backend/png_writer.h"

extern "C" __attribute__((visibility("default"))) int cw_pictures_render_screenshot(
    const cw::DrawList* list, const char* path, size_t layout, char* error, size_t errorSize) {
  std::string why;
  bool ok = false;
  // Compared before list is dereferenced, since another layout could put its fields at other
  // offsets.
  if (layout != sizeof(cw::DrawList))
    why = "the pictures module belongs to another build of the program";
  else
    ok = cw::RenderScreenshot(*list, path, &why);
  if (!ok && error && errorSize > 0) std::snprintf(error, errorSize, "%s", why.c_str());
  return ok ? 1 : 0;
}

// The entry point has the form the loader expects.
[[maybe_unused]] static constexpr cw::PicturesEntry kEntry = &cw_pictures_render_screenshot;
