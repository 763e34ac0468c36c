// Draws a draw list into RGBA pixels in memory, on the CPU and without SDL, for screenshots and
// image tests: the triangles over the sprite atlas, bilinear and blended source-over, and text
// from glyph bitmaps that a TextSource supplies. Triangle edges are not anti-aliased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// warm, and what it drew last, so that the next picture may redraw only what changed. Not
// thread safe; one per thread.
class Rasterizer {
 public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Sets `rgba` to list.width x list.height x 4 bytes (rows top first, bytes R, G, B, A, not
  // premultiplied), cleared to list.clear, and draws the commands in order. Texts are left out
  // when `text` is null. The same list and bitmaps give the same bytes on every run.
  void Draw(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba);
  // The same into a caller's buffer of list.width x list.height pixels, rows `pitch` bytes
  // apart (at least 4 x list.width), such as a window's surface. Draws nothing when it is null
  // or the pitch too small.
  void Draw(const DrawList& list, TextSource* text, uint8_t* pixels, size_t pitch);
  // Draw for a picture kept from one frame to the next (a window's surface): when `rgba` holds
  // what this rasteriser drew last, untouched since, into this same buffer, only the parts of
  // the picture where the list differs from the last one are drawn again (quads and texts that
  // came, went, moved or changed, and whatever lies under and over them there). The bytes are
  // the same as Draw's. Anything else (a first call, another buffer, size, clear colour or text
  // source, a list not made of quads as DrawList::AddQuad makes them) draws it all. While the
  // list has a quad over the whole picture after its first (a panel's backdrop), the picture
  // of what lies under that quad is kept too (as much memory again), so that what moves over
  // it is drawn again over a copy of it.
  void DrawChanges(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba);

  // The list last drawn into a kept picture, the picture that DrawChanges would draw over;
  // null when there is none (nothing drawn yet, a list DrawChanges draws whole every time, or
  // the last call drew into a caller's rows).
  const DrawList* kept() const;

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, origin top left
  };
  // The parts of the picture that the last call drew, for presenting only those; all of it
  // after Draw.
  const std::vector<Rect>& changed() const { return changed_; }

 private:
  struct Frame;
  struct Memory;
  void DrawAll(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba, bool keep);
  std::vector<uint8_t> pitched_;  // the picture of a Draw into a caller's rows, before the copy
  void DrawTriangles(const Frame& frame, const DrawList& list, const DrawCommand& command);

  std::vector<uint32_t> scratch_;  // rows of source pixels, a screen row wide
  std::vector<uint8_t> weights_;
  std::vector<uint8_t> textRow_;  // a row of a text bitmap, filtered down
  std::vector<Rect> changed_;
  std::unique_ptr<Memory> memory_;  // the last list and where its parts fell
};

// Whether rows are blended eight pixels at a time where the processor can (AVX2 on x86-64; on
// by default), else four; returns whether they now are. The pixels are the same either way;
// tests switch it to show that.
bool UseWideVectors(bool on);

// Rasterizer::Draw with a rasteriser kept per thread.
void Rasterize(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba);

}  // namespace cw
