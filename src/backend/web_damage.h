// What changed on screen between two draw lists, as a few rectangles: the web page redraws only
// those (the canvas keeps the rest of the last frame), so that a frame costs what changes in
// it. Items are compared in order, quad by quad and text by text; a changed item damages where
// it was and where it is. Plain C++, so the host test suite checks it; the drawing is in
// web_draw.
#pragma once

#include <vector>

#include "platform/draw_list.h"

namespace cw {

struct DamageRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // list pixels, origin top left, y down; x0 < x1, y0 < y1
  float area() const { return (x1 - x0) * (y1 - y0); }
};

struct Damage {
  bool full = false;              // redraw everything
  std::vector<DamageRect> rects;  // otherwise these, disjoint enough to draw one by one
  bool none() const { return !full && rects.empty(); }
};

inline constexpr int kMaxDamageRects = 8;
// Past this share of the screen, one full redraw is cheaper than its parts.
inline constexpr float kFullDamageShare = 0.6f;

// The damage of drawing `next` over a canvas that shows `last`. Full when the two differ in
// size, clear colour or shape (the number and kinds of their commands, vertices and texts).
Damage FindDamage(const DrawList& last, const DrawList& next);

// Where a text run may put pixels, generously: its picture can be no wider than 1.2 font sizes
// a character, nor taller than 1.4 font sizes, plus its outline and padding.
DamageRect TextBounds(const DrawText& text);

}  // namespace cw
