// Draws a draw list into RGBA pixels in memory, on the CPU and without SDL, for screenshots and
// image tests: the triangles over the sprite atlas, bilinear and blended source-over, and text
// from glyph bitmaps that a TextSource supplies. Triangle edges are not anti-aliased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw_list.h"

namespace cw {

// A rasterised text run: coverage of white glyphs, with where its anchor point falls.
struct TextBitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width x height, rows top first, 0 (none) to 255 (full)
  // The anchor (see DrawText) in bitmap pixels, pixel k spanning k to k + 1. Coverage outside
  // the bitmap counts as none, and so does the outermost half pixel: keep a clear border.
  float anchorX = 0, anchorY = 0;
};

class TextSource {
 public:
  virtual ~TextSource() = default;
  // The fill (outline false) or outline (true) bitmap of `text` at TextRasterSize(text)
  // pixels; null if there is none. The pointer stays valid until EndFrame.
  virtual const TextBitmap* Get(const DrawText& text, bool outline) = 0;
  // Called after each list drawn: the source may forget bitmaps not asked for lately.
  virtual void EndFrame() {}
};

// Keeps its working buffers from one list to the next, so that drawing allocates nothing once
// warm. Not thread safe; one per thread.
class Rasterizer {
 public:
  // Sets `rgba` to list.width x list.height x 4 bytes (rows top first, bytes R, G, B, A, not
  // premultiplied), cleared to list.clear, and draws the commands in order. Texts are left out
  // when `text` is null. The same list and bitmaps give the same bytes on every run.
  void Draw(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba);
  // The same into a caller's buffer of list.width x list.height pixels, rows `pitch` bytes
  // apart (at least 4 x list.width), such as a window's surface. Draws nothing when it is null
  // or the pitch too small.
  void Draw(const DrawList& list, TextSource* text, uint8_t* pixels, size_t pitch);

 private:
  struct Frame;
  void DrawTriangles(const Frame& frame, const DrawList& list, const DrawCommand& command);
  void DrawTextRun(const Frame& frame, const DrawText& text, TextSource& source);

  std::vector<uint32_t> scratch_;  // rows of source pixels, a screen row wide
  std::vector<uint8_t> weights_;
  std::vector<uint8_t> textRow_;  // a row of a text bitmap, filtered down
};

// Rasterizer::Draw with a rasteriser kept per thread.
void Rasterize(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba);

}  // namespace cw
