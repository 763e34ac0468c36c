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

struct PngErrors {
  char message[256] = "";
};

// libpng's error handler: keeps the message and returns to the setjmp in EncodePng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The picture as a PNG into `file`. Quick rather than small: test screenshots are written far
// more often than they are kept. The filter that takes each row from the one above suits the
// game's pictures (gradients, flat panels) and zlib's quickest level does the rest; about five
// times quicker than libpng's defaults for a third more bytes. Nothing here has a destructor,
// so libpng's jump back on an error skips none.
bool EncodePng(FILE* file, int width, int height, const uint8_t* rgba, PngErrors& errors) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(errors.message, sizeof errors.message, "libpng could not start");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) png_write_row(png, rgba + static_cast<size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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

  PngErrors errors;
  bool written = EncodePng(file, width, height, rgba, errors);
  std::string why = written ? "" : errors.message;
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
