/*
 * Gathers a frame's quads and text runs into flat arrays, with a command list that keeps their
 * drawing order. Neighbouring quads share one Triangles command; a text run ends it, so that a
 * later quad opens a new one and still lands over the text. Reset empties the arrays before a new
 * frame is gathered.
 */
#include "platform/draw_list.h"

#include <algorithm>

namespace cw {

void DrawList::Reset(int w, int h, Color clearColor) {
  width = w;
  height = h;
  clear = clearColor;
  vertices.clear();
  indices.clear();
  texts.clear();
  commands.clear();
}

void DrawList::AddQuad(const Vec2 (&corners)[4], float u0, float v0, float u1, float v1,
                       Color color) {
  uint32_t packed = PackRGBA(color);
  // Taken before the insert, so that it is the index of this quad's first vertex.
  auto base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), {DrawVertex{corners[0].x, corners[0].y, u0, v0, packed},
                                   DrawVertex{corners[1].x, corners[1].y, u1, v0, packed},
                                   DrawVertex{corners[2].x, corners[2].y, u1, v1, packed},
                                   DrawVertex{corners[3].x, corners[3].y, u0, v1, packed}});
  AddQuadIndices(base);
}

void DrawList::AddQuadIndices(uint32_t base) {
  // A new command starts at the present end of the indices: two quads after a text share one
  // command with a count of 12.
  if (commands.empty() || commands.back().kind != DrawCommand::Kind::Triangles)
    commands.push_back({DrawCommand::Kind::Triangles, static_cast<uint32_t>(indices.size()), 0});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  commands.back().count += 6;
}

void DrawList::AddQuad(const Vec2 (&corners)[4], float u0, float v0, float u1, float v1,
                       const Color (&colors)[4]) {
  auto base = static_cast<uint32_t>(vertices.size());
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i)
    vertices.push_back({corners[i].x, corners[i].y, us[i], vs[i], PackRGBA(colors[i])});
  AddQuadIndices(base);
}

int TextRasterSize(const DrawText& text) {
  // Compared before rounding, so that NaN and huge sizes never reach the conversion to int.
  if (!(text.pixelSize > 1)) return 1;
  if (text.pixelSize >= kMaxTextRasterSize) return kMaxTextRasterSize;
  return std::max(RoundToInt(text.pixelSize), 1);
}

int TextOutlinePixels(const DrawText& text) {
  // Written as a negation so that NaN counts as no outline, like zero and negative widths.
  if (!(text.outlineWidth > 0)) return 0;
  int size = TextRasterSize(text);
  // Capped at the font size before rounding, which also keeps huge widths from the conversion to
  // int: a width of 30 on size 20 gives 20.
  if (text.outlineWidth >= static_cast<float>(size)) return size;
  return std::max(RoundToInt(text.outlineWidth), 1);
}

void DrawList::AddText(DrawText text) {
  commands.push_back({DrawCommand::Kind::Text, static_cast<uint32_t>(texts.size()), 0});
  texts.push_back(std::move(text));
}

}  // namespace cw
