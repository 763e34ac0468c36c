/*
 * Collects the places where two draw lists differ into one list of rectangles and then shrinks
 * that list. FindDamage first checks that both lists have the same shape, because everything after
 * it reads the two by the same positions. Each changed text or quad adds its old and new bounds,
 * padded and cut to the screen. Close rectangles are then joined and their number is capped, and a
 * large total area turns the result into a full redraw.
 */
#include "backend/web_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cw {

namespace {

constexpr float kMargin = 2;  // pixels round every damaged item: edges blend into neighbours
constexpr float kJoin = 16;   // rectangles this close become one

bool SameVertex(const DrawVertex& a, const DrawVertex& b) {
  // Compares bits, not values: 0 and -0 count as different, which costs a needless redraw but
  // never misses a change.
  return std::memcmp(&a, &b, sizeof(DrawVertex)) == 0;
}

bool SameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A NaN in any of these floats never equals itself, so such a text counts as changed in each
// frame.
bool SameText(const DrawText& a, const DrawText& b) {
  const Affine2 &m = a.transform, &n = b.transform;
  return a.text == b.text && a.pixelSize == b.pixelSize && a.bold == b.bold &&
         SameColor(a.color, b.color) && SameColor(a.outline, b.outline) &&
         a.outlineWidth == b.outlineWidth && a.align == b.align && m.a == n.a && m.b == n.b &&
         m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

void Grow(DamageRect& r, float x, float y) {
  r.x0 = std::min(r.x0, x);
  r.y0 = std::min(r.y0, y);
  r.x1 = std::max(r.x1, x);
  r.y1 = std::max(r.y1, y);
}

// Inside out, so the first Grow sets both corners; if no point is added it stays inverted and the
// damage lambda drops it.
constexpr DamageRect kEmpty{1e30f, 1e30f, -1e30f, -1e30f};

DamageRect Union(const DamageRect& a, const DamageRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// With a right edge at 100, a left edge at 116 is still near and one at 117 is not.
bool Near(const DamageRect& a, const DamageRect& b) {
  return a.x0 <= b.x1 + kJoin && b.x0 <= a.x1 + kJoin && a.y0 <= b.y1 + kJoin &&
         b.y0 <= a.y1 + kJoin;
}

// The vertices of the quad whose indices start at `at`, or none when an index is out of range.
bool QuadBounds(const DrawList& list, size_t at, size_t count, DamageRect& r) {
  for (size_t k = 0; k < count; ++k) {
    uint32_t i = list.indices[at + k];
    if (i >= list.vertices.size()) return false;
    Grow(r, list.vertices[i].x, list.vertices[i].y);
  }
  return true;
}

// The index numbers must match as well as the vertices. An index out of range counts as changed,
// which leads FindDamage to QuadBounds and so to a full redraw.
bool QuadSame(const DrawList& a, const DrawList& b, size_t at, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    uint32_t i = a.indices[at + k], j = b.indices[at + k];
    if (i != j) return false;
    if (i >= a.vertices.size() || j >= b.vertices.size()) return false;
    if (!SameVertex(a.vertices[i], b.vertices[j])) return false;
  }
  return true;
}

}  // namespace

DamageRect TextBounds(const DrawText& t) {
  float size = static_cast<float>(TextRasterSize(t));
  float extra = t.pixelSize > 0 ? t.pixelSize / size : 0;
  float pad = static_cast<float>(TextOutlinePixels(t)) + 3;
  size_t glyphs = 0;
  for (unsigned char c : t.text) glyphs += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
  // The box reaches w and h to both sides of the text's origin, so it covers every alignment. Ten
  // characters at raster size 20, with extra 1 and pad 3, give w = 243 and h = 17.
  float w = (1.2f * size * static_cast<float>(glyphs) + pad) * extra;
  float h = (0.7f * size + pad) * extra;
  DamageRect r = kEmpty;
  const Affine2& m = t.transform;
  for (float x : {-w, w})
    for (float y : {-h, h}) {
      // All four corners are transformed, since a rotation or a flip can make any of them the
      // outermost.
      Vec2 p = m.Apply({x, y});
      Grow(r, p.x, p.y);
    }
  return r;
}

Damage FindDamage(const DrawList& last, const DrawList& next) {
  Damage d;
  // Equal sizes here are what allow the loops below to index `last` with positions taken from
  // `next`.
  bool sameShape =
      last.width == next.width && last.height == next.height && SameColor(last.clear, next.clear) &&
      last.vertices.size() == next.vertices.size() && last.indices.size() == next.indices.size() &&
      last.texts.size() == next.texts.size() && last.commands.size() == next.commands.size();
  for (size_t i = 0; sameShape && i < next.commands.size(); ++i) {
    const DrawCommand &a = last.commands[i], &b = next.commands[i];
    sameShape = a.kind == b.kind && a.first == b.first && a.count == b.count;
  }
  if (!sameShape) {
    d.full = true;
    return d;
  }

  std::vector<DamageRect> hits;
  auto damage = [&](DamageRect r) {
    if (!(r.x0 <= r.x1 && r.y0 <= r.y1)) return;  // nothing drawn (or not a number)
    // An item spanning 10 to 20 becomes 8 to 22. One wholly beyond the screen, even with its
    // margin, ends up with no area and is not kept.
    r.x0 = std::max(r.x0 - kMargin, 0.0f);
    r.y0 = std::max(r.y0 - kMargin, 0.0f);
    r.x1 = std::min(r.x1 + kMargin, static_cast<float>(next.width));
    r.y1 = std::min(r.y1 + kMargin, static_cast<float>(next.height));
    if (r.x0 < r.x1 && r.y0 < r.y1) hits.push_back(r);
  };
  for (const DrawCommand& c : next.commands) {
    if (c.kind == DrawCommand::Kind::Text) {
      if (c.first < next.texts.size() && !SameText(last.texts[c.first], next.texts[c.first])) {
        damage(TextBounds(last.texts[c.first]));
        damage(TextBounds(next.texts[c.first]));
      }
      continue;
    }
    size_t end = std::min(static_cast<size_t>(c.first) + c.count, next.indices.size());
    for (size_t at = c.first; at < end; at += 6) {
      // The last group is shorter than six when the count is not a multiple of six.
      size_t n = std::min<size_t>(6, end - at);
      if (QuadSame(last, next, at, n)) continue;
      DamageRect before = kEmpty, after = kEmpty;
      if (!QuadBounds(last, at, n, before) || !QuadBounds(next, at, n, after)) {
        d.full = true;
        return d;
      }
      // A quad that moved a little damages one rectangle over both places.
      damage(Near(before, after) ? Union(before, after) : before);
      // A quad that jumped far gives two small rectangles, sparing the unchanged space between
      // them.
      if (!Near(before, after)) damage(after);
    }
  }

  // Join what overlaps or nearly touches, then, while there are too many, the pair whose union
  // adds least.
  bool joined = true;
  // The search starts again after each join, because the grown rectangle may now reach one already
  // passed over. Each join removes a rectangle, so the loop ends.
  while (joined) {
    joined = false;
    for (size_t i = 0; i < hits.size() && !joined; ++i)
      for (size_t j = i + 1; j < hits.size(); ++j)
        if (Near(hits[i], hits[j])) {
          hits[i] = Union(hits[i], hits[j]);
          hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
  }
  while (hits.size() > static_cast<size_t>(kMaxDamageRects)) {
    size_t bi = 0, bj = 1;
    float best = 1e30f;
    for (size_t i = 0; i < hits.size(); ++i)
      for (size_t j = i + 1; j < hits.size(); ++j) {
        // Two 10 x 10 squares with 20 pixels between them have a 40 x 10 union: 400 - 100 - 100 =
        // 200 pixels added.
        float added = Union(hits[i], hits[j]).area() - hits[i].area() - hits[j].area();
        if (added < best) best = added, bi = i, bj = j;
      }
    hits[bi] = Union(hits[bi], hits[bj]);
    // bj is greater than bi, so erasing it leaves the merged rectangle in its place.
    hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(bj));
  }
  float total = 0;
  for (const DamageRect& r : hits) total += r.area();
  // On a 1000 x 1000 list, the limit is about 600,000 square pixels. When full is set, rects stays
  // empty and the caller supplies the whole-screen rectangle.
  if (total > kFullDamageShare * static_cast<float>(next.width) * static_cast<float>(next.height))
    d.full = true;
  else
    d.rects = std::move(hits);
  return d;
}

}  // namespace cw
