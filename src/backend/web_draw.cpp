#include "backend/web_draw.h"

#include <algorithm>

#include "backend/web_glue.h"
#include "platform/atlas.h"

namespace cw {

namespace {

constexpr int kMaxRasterSize = 1024;  // largest font size rasterised, pixels

static_assert(sizeof(DrawVertex) == 20, "web_draw.js reads vertices as 20-byte records");

void DrawTextRun(const DrawText& t) {
  if (t.text.empty()) return;
  // The picture is rasterised at a whole size; the rest of the size goes into the corners.
  int size = std::clamp(RoundToInt(t.pixelSize), 1, kMaxRasterSize);
  float extra = t.pixelSize / static_cast<float>(size);
  if (!(extra > 1e-4f)) return;
  int outline = std::clamp(RoundToInt(t.outlineWidth), 0, size);
  if (t.outlineWidth > 0 && outline == 0) outline = 1;
  if (t.outline.a <= 0) outline = 0;
  if (t.color.a <= 0 && outline == 0) return;
  const Affine2& m = t.transform;
  int align = t.align == TextAlign::Left ? 0 : t.align == TextAlign::Center ? 1 : 2;
  cw_gl_text(t.text.data(), static_cast<int>(t.text.size()), size, t.bold ? 1 : 0, outline,
             PackRGBA(t.color), PackRGBA(t.outline), align, extra, m.a, m.b, m.c, m.d, m.tx, m.ty);
}

}  // namespace

WebDrawer::WebDrawer() {
  const AtlasImage& image = GetAtlasImage();
  ok_ = cw_gl_init(image.rgba.data(), image.width, image.height) != 0;
}

void WebDrawer::Draw(const DrawList& list) {
  if (!ok_) return;
  cw_gl_begin(list.width, list.height, list.clear.r, list.clear.g, list.clear.b,
              list.vertices.data(), static_cast<int>(list.vertices.size() * sizeof(DrawVertex)),
              list.indices.data(), static_cast<int>(list.indices.size()));
  for (const DrawCommand& c : list.commands) {
    if (c.kind == DrawCommand::Kind::Triangles) {
      if (static_cast<size_t>(c.first) + c.count <= list.indices.size())
        cw_gl_triangles(static_cast<int>(c.first), static_cast<int>(c.count));
    } else if (c.first < list.texts.size()) {
      DrawTextRun(list.texts[c.first]);
    }
  }
  cw_gl_end();
}

bool WebDrawer::lost() const {
  return ok_ && cw_gl_lost() != 0;
}

int WebDrawer::cachedTextCount() const {
  return cw_gl_cached_texts();
}

}  // namespace cw
