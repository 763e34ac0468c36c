#include "backend/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL_ttf.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/sdl_text.h"
#include "platform/raster.h"

namespace cw {

namespace {

constexpr int kMaxSide = 16384;  // pixels; larger pictures are refused

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !rgba)
    return Fail(error, "png: bad picture size or no pixels for " + path);

  // The temporary file sits beside the target so that the rename never crosses file systems.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(error, "png: cannot create " + temp + ": " + std::strerror(errno));
  fchmod(fd, 0644);
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    std::string why = std::strerror(errno);
    close(fd);
    std::remove(temp.c_str());
    return Fail(error, "png: cannot open " + temp + ": " + why);
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  bool written = png_image_write_to_stdio(&image, file, 0, rgba, width * 4, nullptr) != 0;
  std::string why = written ? "" : image.message;
  png_image_free(&image);
  if (std::fflush(file) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  if (written && std::rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    why = "cannot rename over the target: " + std::string(std::strerror(errno));
  }
  if (!written) {
    std::remove(temp.c_str());
    return Fail(error, "png: writing " + path + " failed: " + why);
  }
  return true;
}

bool RenderOffscreen(const DrawList& list, std::vector<uint8_t>& rgba, std::string* error) {
  if (list.width <= 0 || list.height <= 0 || list.width > kMaxSide || list.height > kMaxSide)
    return Fail(error, "offscreen: bad screen size");
  // One text source and rasteriser for the process, so that pictures taken one after another
  // share glyph bitmaps and buffers.
  static SdlTextSource text;
  static Rasterizer rasterizer;
  if (!text.ready()) return Fail(error, std::string("offscreen: SDL_ttf: ") + TTF_GetError());
  rasterizer.Draw(list, &text, rgba);
  return true;
}

bool RenderScreenshot(const DrawList& list, const std::string& path, std::string* error) {
  std::vector<uint8_t> rgba;
  if (!RenderOffscreen(list, rgba, error)) return false;
  return WritePng(path, list.width, list.height, rgba.data(), error);
}

}  // namespace cw
