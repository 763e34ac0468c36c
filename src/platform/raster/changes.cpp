/*
 * Redraws into a kept picture only the square tiles where a new draw list differs from the one
 * drawn last. Itemise turns the list into items, each with a hash and a pixel box; Compare matches
 * them with the items of the last list and marks the tiles under whatever came or went; ClipTo
 * turns the marks into runs that the drawing is clipped to. DrawChanges leads this, and hands over
 * to DrawAll when the pictures cannot be compared or too much changed. It may also keep a second
 * picture, of the items up to the last full-size quad, and copy from it instead of drawing those
 * again. Between calls the stored list and its items must describe each other, as the items hold
 * only positions in that list.
 */
#include "platform/raster/changes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cw {

using namespace raster;

namespace {

uint64_t Mix64(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

// Takes whole 8-byte words first, then the 0 to 7 bytes left, padded with zeros. The count left is
// mixed in as well, so that a tail of "a" and one of "a" and a zero byte differ: 11 bytes give one
// word, then 3 bytes xor 3.
uint64_t HashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = Mix64(h, v);
  }
  uint64_t rest = 0;
  std::memcpy(&rest, p, n);
  return Mix64(h, rest ^ n);
}

// The fields of a text that its picture depends on, as floats (the string aside), so that two
// can be told apart byte by byte.
struct TextKey {
  // Floats only, so there is no padding whose stray bytes could upset the hash or memcmp. The
  // initialiser in KeyOf must fill all 18.
  float f[18];
};

TextKey KeyOf(const DrawText& t) {
  const Affine2& m = t.transform;
  return TextKey{{t.pixelSize, t.outlineWidth, t.color.r, t.color.g, t.color.b, t.color.a,
                  t.outline.r, t.outline.g, t.outline.b, t.outline.a, m.a, m.b, m.c, m.d, m.tx,
                  m.ty, t.bold ? 1.0f : 0.0f, static_cast<float>(t.align)}};
}

}  // namespace

// Lists what is drawn, in drawing order, and places each text on the way. Returns false when some
// triangles are not plain quads; `out` is then incomplete and good for no comparison.
bool Rasterizer::Memory::Itemise(const DrawList& l, TextSource* source, std::vector<Item>& out) {
  out.clear();
  placed.assign(l.texts.size(), PlacedText{});
  bool whole = true;  // every text is placed all the same, for drawing
  uint32_t lastBase = 0;
  for (const DrawCommand& c : l.commands) {
    if (c.kind == DrawCommand::Kind::Text) {
      if (!source || c.first >= l.texts.size()) continue;  // not drawn
      const DrawText& t = l.texts[c.first];
      // The empty box stands if the text cannot be placed: it stays an item, so that the order
      // compares, but marks no tile.
      Item item{0, c.first, true, 0, 0, 0, 0};
      TextKey key = KeyOf(t);
      item.hash = HashBytes(HashBytes(0x7e47, &key, sizeof key), t.text.data(), t.text.size());
      PlacedText& pt = placed[c.first];
      if (PlaceText(t, *source, pt)) {
        // Starts inside out (left at the width, right at 0), so that the union of fill and ring
        // comes out right, and stays empty if neither falls in the picture.
        item.x0 = l.width;
        item.y0 = l.height;
        for (const TextBitmap* b : {pt.fill, pt.ring}) {
          int c0, c1, r0, r1;
          if (b && PlacedBox(*b, pt.placement, l.width, l.height, c0, c1, r0, r1)) {
            item.x0 = std::min(item.x0, c0);
            item.x1 = std::max(item.x1, c1);
            item.y0 = std::min(item.y0, r0);
            item.y1 = std::max(item.y1, r1);
          }
        }
      }
      out.push_back(item);
      continue;
    }
    if (!whole) continue;
    // The sum is taken in size_t so that it cannot wrap round in 32 bits and pass the test.
    if (c.count % 6 != 0 || static_cast<size_t>(c.first) + c.count > l.indices.size()) {
      whole = false;
      continue;
    }
    bool firstQuad = true;
    for (uint32_t at = c.first; at < c.first + c.count; at += 6) {
      const uint32_t* i = l.indices.data() + at;
      const uint32_t b = i[0];
      // With b = 4 the indices must be 4 5 6 4 6 7. Same relies on this pattern: it finds all four
      // vertices from the first index alone. After a quad at base 4, the next one in the command
      // may not start at 1 to 7, but may at 8.
      if (i[1] != b + 1 || i[2] != b + 2 || i[3] != b || i[4] != b + 2 || i[5] != b + 3 ||
          static_cast<size_t>(b) + 3 >= l.vertices.size() ||
          (!firstQuad && b < lastBase + 4 && lastBase < b + 4)) {
        // (Quads next to each other must share no vertex, so that none are taken as one.)
        whole = false;
        break;
      }
      firstQuad = false;
      lastBase = b;
      const DrawVertex* v = &l.vertices[b];
      Item item{HashBytes(0x9a4d, v, 4 * sizeof(DrawVertex)), at, false, 0, 0, 0, 0};
      // If no vertex is usable the minimum stays above the maximum, and the item keeps its empty
      // box.
      float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
      for (int k = 0; k < 4; ++k) {
        // Vertices that Snap refuses take no part in any triangle drawn.
        if (!(std::fabs(v[k].x) < kMaxCoord) || !(std::fabs(v[k].y) < kMaxCoord)) continue;
        minX = std::min(minX, v[k].x);
        maxX = std::max(maxX, v[k].x);
        minY = std::min(minY, v[k].y);
        maxY = std::max(maxY, v[k].y);
      }
      if (minX <= maxX) {
        // A pixel of margin on each side, then cut to the picture: x from 10.3 to 20.5 gives 9 to
        // 22, the right end exclusive. The box may be too large, which costs only time; too small,
        // and stale pixels would be left behind.
        item.x0 = std::clamp(static_cast<int>(std::floor(minX)) - 1, 0, l.width);
        item.x1 = std::clamp(static_cast<int>(std::ceil(maxX)) + 1, 0, l.width);
        item.y0 = std::clamp(static_cast<int>(std::floor(minY)) - 1, 0, l.height);
        item.y1 = std::clamp(static_cast<int>(std::ceil(maxY)) + 1, 0, l.height);
      }
      out.push_back(item);
    }
  }
  return whole;
}

// The hash only rejects quickly. Equal hashes are followed by a comparison of the contents, so a
// collision cannot leave a changed item undrawn. Each item must come with the list it was made
// from.
bool Rasterizer::Memory::Same(const DrawList& a, const Item& x, const DrawList& b, const Item& y) {
  if (x.hash != y.hash || x.text != y.text) return false;
  if (x.text) {
    const DrawText& s = a.texts[x.at];
    const DrawText& t = b.texts[y.at];
    TextKey ks = KeyOf(s), kt = KeyOf(t);
    return s.text == t.text && std::memcmp(&ks, &kt, sizeof ks) == 0;
  }
  return std::memcmp(&a.vertices[a.indices[x.at]], &b.vertices[b.indices[y.at]],
                     4 * sizeof(DrawVertex)) == 0;
}

// Sets the tiles that the box touches. The right and bottom ends are exclusive, hence the - 1: a
// box that ends on a tile's edge does not mark the next tile. Needs tilesX set for this picture,
// and marks of full size.
void Rasterizer::Memory::Mark(const Item& item, std::vector<uint8_t>& marks) const {
  if (item.x0 >= item.x1 || item.y0 >= item.y1) return;
  for (int ty = item.y0 / kTile; ty <= (item.y1 - 1) / kTile; ++ty)
    for (int tx = item.x0 / kTile; tx <= (item.x1 - 1) / kTile; ++tx)
      marks[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)] = 1;
}

// Walks the first oldCount old and nowCount new items together. Old A B C D against new A C E D: A
// matches; C is found one further on, so B went and is marked; E is not found, so it came and is
// marked; D matches. Matched pairs keep their order in both lists, so an unmarked tile has the
// same items in the same order. Something that moved is marked at both its old and its new place.
void Rasterizer::Memory::Compare(const DrawList& l, size_t oldCount, size_t nowCount,
                                 std::vector<uint8_t>& marks) const {
  constexpr size_t kLookAhead = 48;
  size_t i = 0;
  for (size_t n = 0; n < nowCount; ++n) {
    const Item& item = next[n];
    if (i < oldCount && Same(list, items[i], l, item)) {
      ++i;
      continue;
    }
    // The search is bounded to keep long lists cheap. A match further off is missed, which marks
    // more tiles than needed but never fewer.
    size_t k = i + 1;
    while (k < oldCount && k < i + kLookAhead && !Same(list, items[k], l, item)) ++k;
    if (k < oldCount && k < i + kLookAhead) {
      for (; i < k; ++i) Mark(items[i], marks);
      ++i;
    } else {
      Mark(item, marks);
    }
  }
  for (; i < oldCount; ++i) Mark(items[i], marks);
}

// Joins neighbouring marked tiles of a band into one run of pixels, the last cut at the picture's
// width. The Clip points into `runs`, so that must neither be resized nor refilled while the Clip
// is in use; this is why each clip in DrawChanges has a vector of its own.
Clip Rasterizer::Memory::ClipTo(const std::vector<uint8_t>& marks, int width,
                                std::vector<std::vector<Run>>& runs) const {
  runs.resize(static_cast<size_t>(tilesY));
  for (int ty = 0; ty < tilesY; ++ty) {
    std::vector<Run>& band = runs[static_cast<size_t>(ty)];
    band.clear();
    for (int tx = 0; tx < tilesX; ++tx) {
      if (!marks[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)])
        continue;
      const int x0 = tx * kTile, x1 = std::min(width, x0 + kTile);
      if (!band.empty() && band.back().x1 == x0)
        band.back().x1 = x1;
      else
        band.push_back({x0, x1});
    }
  }
  return Clip{runs.data()};
}

// Draws next[from] up to, not including, next[to], in list order, as blending depends on it. Needs
// the `next` and `placed` of an Itemise on this same list.
void Rasterizer::Memory::DrawItems(const Frame& frame, const DrawList& l, size_t from, size_t to,
                                   std::vector<uint8_t>& textRow) const {
  for (size_t n = from; n < to; ++n) {
    const Item& item = next[n];
    if (!frame.target.clip.Meets(item.x0, item.y0, item.x1, item.y1)) continue;
    if (item.text) {
      DrawPlacedText(frame.target, frame.height, l.texts[item.at], placed[item.at], textRow);
      continue;
    }
    // One quad as DrawTriangles takes it: a rectangle, or else its two triangles.
    const uint32_t* idx = l.indices.data() + item.at;
    Primitive p;
    // True with an empty range means a rectangle with no pixels to draw, so it must not go on to
    // the triangles.
    if (SetupRect(idx, l.vertices, frame.width, frame.height, frame.texels, p)) {
      if (p.c0 < p.c1 && p.r0 < p.r1) {
        Classify(p, frame.texels);
        DrawPrimitive(p, frame.texels, frame.target);
      }
      continue;
    }
    for (int half = 0; half < 6; half += 3)
      if (SetupTriangle(&l.vertices[idx[half]], &l.vertices[idx[half + 1]],
                        &l.vertices[idx[half + 2]], frame.width, frame.height, frame.texels, p)) {
        Classify(p, frame.texels);
        DrawPrimitive(p, frame.texels, frame.target);
      }
  }
}

// Finds the largest rectangle that replaces every pixel it covers, so that what came before it
// need not be drawn there. Returns its place in `next`, or `to` if there is none, and then leaves
// `hidden` unset.
size_t Rasterizer::Memory::Occluder(const Frame& frame, const DrawList& l, size_t from, size_t to,
                                    Rasterizer::Rect& hidden) const {
  // Rectangles must be larger than this: one of exactly 64 x 64 is passed over.
  constexpr double kLeastArea = 64 * 64;
  size_t best = to;
  double bestArea = kLeastArea;
  for (size_t n = from; n < to; ++n) {
    const Item& item = next[n];
    // The box is cheap to test and no smaller than the rectangle within it, so this drops small
    // quads before any set-up.
    if (item.text || !frame.target.clip.Meets(item.x0, item.y0, item.x1, item.y1) ||
        static_cast<double>(item.x1 - item.x0) * (item.y1 - item.y0) <= bestArea)
      continue;
    const uint32_t* idx = l.indices.data() + item.at;
    if (!std::all_of(idx, idx + 6, [&](uint32_t k) { return l.vertices[k].color >> 24 == 255; }))
      continue;
    Primitive p;
    if (!SetupRect(idx, l.vertices, frame.width, frame.height, frame.texels, p) ||
        p.PixelArea() <= bestArea)
      continue;
    Classify(p, frame.texels);
    // Opaque vertices are not enough: the texel must be opaque too, and the same all over, or what
    // lies beneath would show through.
    if (p.shade != Shade::Flat || p.colourVariesX || p.colourVariesY || p.flatTexel >> 24 != 255)
      continue;
    best = n;
    bestArea = p.PixelArea();
    hidden = {p.c0, p.r0, p.c1 - p.c0, p.r1 - p.r0};
  }
  return best;
}

// Returns one past the last full-size quad, so the quad itself belongs to the picture under; 0 if
// there is none. Item 0 is not considered, as nothing lies below it to save. The boxes have their
// margin, so a quad that starts at x = 1 counts as well; that does no harm, since splitting the
// list at any item gives the same picture.
size_t Rasterizer::Memory::UnderEnd(int width, int height) const {
  for (size_t n = next.size(); n-- > 1;) {
    const Item& item = next[n];
    if (!item.text && item.x0 <= 0 && item.y0 <= 0 && item.x1 >= width && item.y1 >= height)
      return n + 1;
  }
  return 0;
}

void Rasterizer::Memory::ForgetUnder() {
  underEnd = 0;
  // Swapping with an empty vector gives the memory back, where clear would hold on to it.
  std::vector<uint8_t>().swap(under);
}

const DrawList* Rasterizer::kept() const {
  return memory_->valid ? &memory_->list : nullptr;
}

void Rasterizer::DrawChanges(const DrawList& list, TextSource* text, std::vector<uint8_t>& rgba) {
  Memory& m = *memory_;
  // Tells the buffer by address and size only and does not look at its pixels, so the caller must
  // not have touched them.
  const bool comparable = m.valid && rgba.data() == m.pixels && rgba.size() == m.bytes &&
                          text == m.text && list.width == m.list.width &&
                          list.height == m.list.height &&
                          std::memcmp(&list.clear, &m.list.clear, sizeof list.clear) == 0;
  if (!comparable || !m.Itemise(list, text, m.next)) {
    DrawAll(list, text, rgba, true);
    return;
  }

  m.tilesX = (list.width + kTile - 1) / kTile;
  m.tilesY = (list.height + kTile - 1) / kTile;
  const size_t tiles = static_cast<size_t>(m.tilesX) * static_cast<size_t>(m.tilesY);
  m.dirty.assign(tiles, 0);
  m.Compare(list, m.items.size(), m.next.size(), m.dirty);
  const size_t underEnd = m.UnderEnd(list.width, list.height);
  if (underEnd == 0) m.ForgetUnder();
  const auto width = static_cast<size_t>(list.width);
  // Sized before frameOf takes pointers into them; a resize while a frame is in use would leave
  // those dangling.
  scratch_.resize(4 * width);
  weights_.resize(width);
  // A frame drawing into `pixels` where `clip` lets it (everywhere when it has no runs).
  auto frameOf = [&](uint8_t* pixels, Clip clip) {
    return Frame{list.width, list.height, AtlasTexels(),
                 Target{pixels, list.width, scratch_.data(), scratch_.data() + width,
                        scratch_.data() + 3 * width, weights_.data(), clip, &m.ramps}};
  };
  // The clear, or the picture under, where the frame's clip lets it be drawn.
  auto start = [&](const Frame& frame, const uint8_t* from) {
    const Clip& clip = frame.target.clip;
    if (from && !clip.Clipped()) {
      std::memcpy(frame.target.pixels, from, rgba.size());
      return;
    }
    if (!from && OpensOpaque(list, frame.texels)) return;
    const uint32_t clear = PackStraight(list.clear);
    for (int j = 0; j < list.height; ++j) {
      if (clip.RowEmpty(j)) continue;
      clip.Each(j, 0, list.width, [&](int x0, int x1) {
        uint8_t* at = frame.target.Row(j, x0);
        const auto n = static_cast<size_t>(x1 - x0);
        // Both pictures have the same size and no gaps between rows, so one offset serves for
        // both.
        if (from)
          std::memcpy(at, from + (at - frame.target.pixels), n * 4);
        else
          FillPixels(at, n, clear);
      });
    }
  };
  // What lies over the picture under (or everything, when there is none): over a copy of the
  // picture under, less what an opaque rectangle drawn later hides, which is drawn again only
  // from that rectangle on.
  auto drawOver = [&](const uint8_t* from, size_t first, Clip clip) {
    const Frame frame = frameOf(rgba.data(), clip);
    Rasterizer::Rect hidden;
    const size_t hiddenUntil =
        from ? m.Occluder(frame, list, first, m.next.size(), hidden) : m.next.size();
    if (hiddenUntil == m.next.size()) {
      start(frame, from);
      m.DrawItems(frame, list, first, m.next.size(), textRow_);
      return;
    }
    // The clip less the bands of tiles that the rectangle covers whole, cut around its columns.
    m.around.resize(static_cast<size_t>(m.tilesY));
    // Only a band whose rows all lie within the rectangle is cut. With the rectangle at columns
    // 100 to 300, a run 64 to 400 becomes 64 to 100 and 300 to 400, and a run 120 to 200
    // disappears.
    for (int ty = 0; ty < m.tilesY; ++ty) {
      std::vector<Run>& band = m.around[static_cast<size_t>(ty)];
      band.clear();
      const int y0 = ty * kTile, y1 = std::min(list.height, y0 + kTile);
      const bool covered = hidden.y <= y0 && y1 <= hidden.y + hidden.height;
      auto add = [&](int a, int b) {
        if (!covered) {
          band.push_back({a, b});
          return;
        }
        if (a < hidden.x) band.push_back({a, std::min(b, hidden.x)});
        if (b > hidden.x + hidden.width) band.push_back({std::max(a, hidden.x + hidden.width), b});
      };
      if (clip.Clipped()) {
        for (const Run& r : clip.bands[ty]) add(r.x0, r.x1);
      } else {
        add(0, list.width);
      }
    }
    Frame low = frame;
    low.target.clip = Clip{m.around.data()};
    // The covered part keeps its old pixels until the second DrawItems, which starts with the
    // rectangle itself under the full clip and writes over them.
    start(low, from);
    m.DrawItems(low, list, first, hiddenUntil, textRow_);
    m.DrawItems(frame, list, hiddenUntil, m.next.size(), textRow_);
  };

  size_t dirtyTiles = 0;
  for (uint8_t d : m.dirty) dirtyTiles += d;
  // (When nothing changed at all, the picture under did not either.)
  if (underEnd != 0 && (dirtyTiles != 0 || underEnd != m.underEnd)) {
    // The picture under the backdrop first, brought up to date where it changed.
    bool underWhole = m.underEnd == 0 || m.under.size() != rgba.size();
    size_t underTiles = tiles;
    if (!underWhole) {
      m.underDirty.assign(tiles, 0);
      // Compares just the items below the two backdrops; m.items is still the last list's here.
      m.Compare(list, m.underEnd, underEnd, m.underDirty);
      underTiles = 0;
      for (size_t k = 0; k < tiles; ++k) {
        underTiles += m.underDirty[k];
        // Whatever is redrawn in the picture under must also reach the final picture, so `dirty`
        // takes in all of `underDirty`.
        if (m.underDirty[k] && !m.dirty[k]) {
          m.dirty[k] = 1;
          ++dirtyTiles;
        }
      }
      // Beyond half the tiles, clipping is not worth it: of 10 tiles, 5 are drawn clipped, 6 mean
      // the whole.
      underWhole = underTiles * 2 > tiles;
    }
    m.under.resize(rgba.size());
    if (underWhole || underTiles > 0) {
      const Frame under = frameOf(
          m.under.data(), underWhole ? Clip{} : m.ClipTo(m.underDirty, list.width, m.underBands));
      start(under, nullptr);
      m.DrawItems(under, list, 0, underEnd, textRow_);
    }
    m.underEnd = underEnd;
  }

  changed_.clear();
  const uint8_t* from = underEnd != 0 ? m.under.data() : nullptr;
  const size_t first = underEnd;
  // Most of it: drawing it all is as quick, unless only what lies over the backdrop is drawn,
  // over a copy of what lies under it, which costs by the tile.
  if (dirtyTiles * 2 > tiles && !from) {
    DrawAll(list, text, rgba, true);
    return;
  }
  // With no dirty tile neither branch runs: the picture stands and changed_ stays empty.
  if (dirtyTiles == tiles) {
    drawOver(from, first, Clip{});
    changed_.push_back({0, 0, list.width, list.height});
  } else if (dirtyTiles > 0) {
    drawOver(from, first, m.ClipTo(m.dirty, list.width, m.bands));
    // The rectangles drawn, runs of tiles joined down the bands where they line up.
    std::vector<size_t> open;  // rectangles of the band above, by their place in changed_
    for (int ty = 0; ty < m.tilesY; ++ty) {
      const int y0 = ty * kTile, y1 = std::min(list.height, y0 + kTile);
      std::vector<size_t> now;
      for (const Run& r : m.bands[static_cast<size_t>(ty)]) {
        // A run joins a rectangle only if that one reached the band just above with the same left
        // edge and width. Places are kept rather than pointers, as push_back may move changed_.
        auto same = std::find_if(open.begin(), open.end(), [&](size_t k) {
          return changed_[k].x == r.x0 && changed_[k].width == r.x1 - r.x0;
        });
        if (same != open.end()) {
          changed_[*same].height = y1 - changed_[*same].y;
          now.push_back(*same);
        } else {
          changed_.push_back({r.x0, y0, r.x1 - r.x0, y1 - y0});
          now.push_back(changed_.size() - 1);
        }
      }
      open.swap(now);
    }
  }
  // List and items are replaced together. The other fields of Memory need no update, as the
  // comparison at the top found them equal.
  m.list = list;
  m.items.swap(m.next);
  // Comes last because the placed texts point to bitmaps that are valid only until EndFrame.
  if (text) text->EndFrame();
}

}  // namespace cw
