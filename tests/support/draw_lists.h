// Draw-list building blocks for the tests of the rasteriser and of the SDL drawing: quads on
// an atlas sprite, axis-aligned rectangles and white labels.
#pragma once

#include "platform/atlas.h"
#include "platform/draw_list.h"

namespace cw::test {

inline void AddSprite(DrawList& list, const Vec2 (&corners)[4], Sprite sprite, Color color) {
  const AtlasRegion& r = GetAtlasRegion(sprite);
  list.AddQuad(corners, r.u0, r.v0, r.u1, r.v1, color);
}

inline void AddRect(DrawList& list, float x0, float y0, float x1, float y1, Color color,
                    Sprite sprite = Sprite::Solid) {
  const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  AddSprite(list, corners, sprite, color);
}

inline DrawText Label(const char* text, float size, TextAlign align, Affine2 transform = {}) {
  DrawText t;
  t.text = text;
  t.pixelSize = size;
  t.color = {1, 1, 1, 1};
  t.align = align;
  t.transform = transform;
  return t;
}

}  // namespace cw::test
