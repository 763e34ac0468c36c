#include "backend/web_draw.h"

#include <algorithm>

#include "backend/web_damage.h"
#include "backend/web_glue.h"
#include "platform/atlas.h"
#include "platform/draw_list.h"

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

// The engine starts every list with the camera's background: one quad over the whole screen,
// the top colour along its top edge and the bottom one along its bottom edge. Filling a
// phone's screen through the texturing pipeline is most of what a frame costs on a software
// GL; the backend clears it in bands of equal colour instead, the same pixels for a fraction
// of the work. A list that does not start so is drawn as it is.
bool BackgroundOf(const DrawList& list, uint32_t* top, uint32_t* bottom) {
  if (list.vertices.size() < 4 || list.indices.size() < 6 || list.commands.empty()) return false;
  const DrawCommand& first = list.commands.front();
  if (first.kind != DrawCommand::Kind::Triangles || first.first != 0 || first.count < 6)
    return false;
  static constexpr uint32_t kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i)
    if (list.indices[i] != kOrder[i]) return false;
  const DrawVertex* v = list.vertices.data();
  auto w = static_cast<float>(list.width), h = static_cast<float>(list.height);
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i)
    if (v[i].x != corners[i][0] || v[i].y != corners[i][1]) return false;
  if (v[0].color != v[1].color || v[2].color != v[3].color) return false;
  if ((v[0].color >> 24) != 255 || (v[2].color >> 24) != 255) return false;  // opaque
  const AtlasRegion& solid = GetAtlasRegion(Sprite::Solid);
  for (int i = 0; i < 4; ++i)
    if (v[i].u < solid.u0 || v[i].u > solid.u1 || v[i].v < solid.v0 || v[i].v > solid.v1)
      return false;
  *top = v[0].color;
  *bottom = v[2].color;
  return true;
}

// Whether the quad whose six indices start at `at` lies wholly on the atlas's solid white.
bool SolidQuad(const DrawList& list, size_t at, const AtlasRegion& solid) {
  for (size_t k = 0; k < 6; ++k) {
    uint32_t i = list.indices[at + k];
    if (i >= list.vertices.size()) return false;
    const DrawVertex& v = list.vertices[i];
    if (v.u < solid.u0 || v.u > solid.u1 || v.v < solid.v0 || v.v > solid.v1) return false;
  }
  return true;
}

// A run of quads drawn by one call: all on the atlas's solid white, or not; and where it draws.
struct Run {
  uint32_t first = 0, count = 0;
  bool solid = false;
  DamageRect box{1e30f, 1e30f, -1e30f, -1e30f};
};

void Grow(DamageRect& r, const DrawVertex& v) {
  r.x0 = std::min(r.x0, v.x);
  r.y0 = std::min(r.y0, v.y);
  r.x1 = std::max(r.x1, v.x);
  r.y1 = std::max(r.y1, v.y);
}

// Splits indices [first, first + count) into runs of solid and textured quads, in their order,
// each with its bounds.
void AddRuns(const DrawList& list, uint32_t first, uint32_t count, std::vector<Run>& runs) {
  const AtlasRegion& solid = GetAtlasRegion(Sprite::Solid);
  size_t end = static_cast<size_t>(first) + count;
  if (count % 6 != 0) {  // not quads: all through the atlas, wherever they are
    runs.push_back({first, count, false, {-1e30f, -1e30f, 1e30f, 1e30f}});
    return;
  }
  for (size_t at = first; at < end; at += 6) {
    bool s = SolidQuad(list, at, solid);
    if (runs.empty() || runs.back().solid != s || runs.back().first + runs.back().count != at)
      runs.push_back({static_cast<uint32_t>(at), 0, s});
    Run& run = runs.back();
    run.count += 6;
    for (size_t k = 0; k < 6; ++k) {
      uint32_t i = list.indices[at + k];
      if (i < list.vertices.size()) Grow(run.box, list.vertices[i]);
    }
  }
}

bool Meets(const DamageRect& a, const DamageRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

WebDrawer::WebDrawer() {
  const AtlasImage& image = GetAtlasImage();
  ok_ = cw_gl_init(image.rgba.data(), image.width, image.height) != 0;
}

void WebDrawer::Draw(const DrawList& list) {
  if (!ok_) return;
  // The canvas keeps its last frame: only what changed since is drawn again, clipped to the
  // damaged rectangles; unless the canvas no longer shows that frame (a new size, a restored
  // context, the first frame).
  Damage damage;
  if (!haveLast_ || cw_gl_intact() == 0)
    damage.full = true;
  else
    damage = FindDamage(last_, list);
  if (damage.none()) return;
  if (damage.full)
    damage.rects = {
        DamageRect{0, 0, static_cast<float>(list.width), static_cast<float>(list.height)}};

  uint32_t top = 0, bottom = 0;
  bool background = BackgroundOf(list, &top, &bottom);
  // Each command's runs of quads (the background left out, as it is cleared in bands), and
  // where each text may draw, so that a damaged rectangle draws only what reaches into it.
  std::vector<std::vector<Run>> runs(list.commands.size());
  std::vector<DamageRect> textBoxes(list.texts.size());
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    if (c.kind == DrawCommand::Kind::Text) {
      if (c.first < list.texts.size()) textBoxes[c.first] = TextBounds(list.texts[c.first]);
      continue;
    }
    uint32_t first = c.first, count = c.count;
    if (background && i == 0) first += 6, count -= 6;
    if (static_cast<size_t>(first) + count <= list.indices.size() && count > 0)
      AddRuns(list, first, count, runs[i]);
  }
  cw_gl_begin(list.width, list.height, list.vertices.data(),
              static_cast<int>(list.vertices.size() * sizeof(DrawVertex)), list.indices.data(),
              static_cast<int>(list.indices.size()));
  for (const DamageRect& r : damage.rects) {
    cw_gl_clip(r.x0, r.y0, r.x1, r.y1);
    if (background)
      cw_gl_background(top, bottom);
    else
      cw_gl_fill(list.clear.r, list.clear.g, list.clear.b);
    for (size_t i = 0; i < list.commands.size(); ++i) {
      const DrawCommand& c = list.commands[i];
      if (c.kind == DrawCommand::Kind::Triangles) {
        for (const Run& run : runs[i])
          if (Meets(run.box, r))
            cw_gl_triangles(static_cast<int>(run.first), static_cast<int>(run.count),
                            run.solid ? 1 : 0);
      } else if (c.first < list.texts.size() && Meets(textBoxes[c.first], r)) {
        DrawTextRun(list.texts[c.first]);
      }
    }
  }
  cw_gl_end();
  last_ = list;
  haveLast_ = true;
}

bool WebDrawer::lost() const {
  return ok_ && cw_gl_lost() != 0;
}

int WebDrawer::cachedTextCount() const {
  return cw_gl_cached_texts();
}

}  // namespace cw
