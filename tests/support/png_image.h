// Reads a PNG into 8-bit RGBA with libpng's simplified interface, for image comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

namespace cw::testing {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

inline bool ReadPng(const std::string& path, RgbaImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace cw::testing
