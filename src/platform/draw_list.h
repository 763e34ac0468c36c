// The draw list: what one frame looks like, as textured, coloured triangles over one sprite
// atlas (atlas.h) and text runs, in drawing order, in screen pixels with the origin at the top
// left and y down. The engine builds it; a backend only draws it, command by command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cw {

struct DrawVertex {
  float x, y;      // pixels, origin top left, y down
  float u, v;      // atlas coordinates, 0 to 1
  uint32_t color;  // PackRGBA: multiplies the atlas texel
};

enum class TextAlign : uint8_t { Left, Center, Right };

struct DrawText {
  std::string text;      // UTF-8, one line
  float pixelSize = 32;  // font size in pixels at which to rasterise (as seen at rest)
  bool bold = false;
  Color color{};
  Color outline{0, 0, 0, 0};  // drawn first, `outlineWidth` pixels around the glyphs
  float outlineWidth = 0;
  TextAlign align = TextAlign::Center;
  // Places the text: maps the text's own space (origin at the anchor point, which is the
  // left, centre or right of the line by `align` and the vertical middle of the line; pixels,
  // y down) to the screen. Carries the scale and rotation of animated panels.
  Affine2 transform{};
};

inline constexpr int kMaxTextRasterSize = 1024;  // largest font size rasterised, pixels

// The whole font size, in pixels, at which `text` is rasterised: pixelSize rounded, 1 to 1024.
// Whatever is left of the size goes into the scale of the picture.
int TextRasterSize(const DrawText& text);
// The outline width of `text` in whole pixels at its raster size: 0 for none, else at least 1.
int TextOutlinePixels(const DrawText& text);

struct DrawCommand {
  enum class Kind : uint8_t { Triangles, Text };
  Kind kind = Kind::Triangles;
  uint32_t first = 0;  // Triangles: first index; Text: index into texts
  uint32_t count = 0;  // Triangles: index count
};

struct DrawList {
  int width = 0, height = 0;  // screen pixels
  Color clear{0, 0, 0, 1};
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawText> texts;
  std::vector<DrawCommand> commands;

  void Reset(int w, int h, Color clearColor);
  // A quad from four corners in order (top left, top right, bottom right, bottom left), with
  // the atlas rectangle u0, v0 to u1, v1 spread over it and one colour, or a colour per corner.
  void AddQuad(const Vec2 (&corners)[4], float u0, float v0, float u1, float v1, Color color);
  void AddQuad(const Vec2 (&corners)[4], float u0, float v0, float u1, float v1,
               const Color (&colors)[4]);
  void AddText(DrawText text);
  size_t triangleCount() const { return indices.size() / 3; }

 private:
  void AddQuadIndices(uint32_t base);
};

}  // namespace cw
