// The rasteriser's change tracking: what it keeps of the last list drawn into a kept picture
// (its items, where each may reach, and the picture under a panel's backdrop), and how the
// next list is compared with it to find the tiles to draw again. Internal to the rasteriser
// (platform/raster.h is its interface).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/raster.h"
#include "platform/raster/primitives.h"
#include "platform/raster/text.h"

namespace cw {

struct Rasterizer::Memory {
  // A quad (the six indices of DrawList::AddQuad) or a text run of a list, in drawing order.
  struct Item {
    uint64_t hash;
    uint32_t at;  // a quad: its first index; a text: its index in texts
    bool text;
    int x0, y0, x1, y1;  // the pixels it may reach, none when x0 >= x1
  };
  DrawList list;  // the last list drawn
  std::vector<Item> items;
  const uint8_t* pixels = nullptr;  // and where
  size_t bytes = 0;
  TextSource* text = nullptr;
  bool valid = false;

  // Working room of DrawChanges.
  std::vector<Item> next;
  std::vector<raster::PlacedText> placed;  // per text of the list being drawn
  int tilesX = 0, tilesY = 0;
  std::vector<uint8_t> dirty;  // tiles to draw again
  // The runs of each clip drawn through: the tiles to draw again, those of `under`, and the
  // first less what an opaque rectangle hides. Each frame's clip is made from its own marks
  // where the frame is made, and whether an item is drawn is asked of that same clip, so no
  // picture is ever drawn by what was worked out for another.
  std::vector<std::vector<raster::Run>> bands, underBands, around;
  raster::Ramps ramps;  // kept from one picture to the next
  // The picture of the first underEnd items of `items` alone, kept while the list has a quad
  // over the whole picture after its first item (a panel's backdrop): what is drawn over that
  // quad is then drawn again over a copy, without drawing again what lies under it. 0: none.
  std::vector<uint8_t> under;
  size_t underEnd = 0;
  std::vector<uint8_t> underDirty;  // tiles of `under` to draw again

  // The items of `l`, with their boxes, and the placement of its texts; false when it is not
  // made of whole quads that each keep to their own four vertices (then only a whole picture
  // is sure to come out right).
  bool Itemise(const DrawList& l, TextSource* source, std::vector<Item>& out);

  static bool Same(const DrawList& a, const Item& x, const DrawList& b, const Item& y);

  void Mark(const Item& item, std::vector<uint8_t>& marks) const;

  // Marks the tiles where the first oldCount items of the last list and the first nowCount of
  // `now` (of list `l`) differ: the items that stayed are paired in order, and whatever is left
  // over, old or new, is marked.
  void Compare(const DrawList& l, size_t oldCount, size_t nowCount,
               std::vector<uint8_t>& marks) const;

  // The clip of the marked tiles, its runs kept in `runs`.
  raster::Clip ClipTo(const std::vector<uint8_t>& marks, int width,
                      std::vector<std::vector<raster::Run>>& runs) const;

  // Draws the items [from, to) of `next` (of list `l`) that meet the frame's clip (all of them
  // when it has none) into the frame.
  void DrawItems(const Frame& frame, const DrawList& l, size_t from, size_t to,
                 std::vector<uint8_t>& textRow) const;

  // The largest of items [from, to) of `next` (of list `l`) that meets the clip and is an
  // opaque rectangle of one colour, whose pixels come out the same whatever lies under them:
  // its index, and its pixels in `hidden`; `to` when there is none worth leaving out.
  size_t Occluder(const Frame& frame, const DrawList& l, size_t from, size_t to,
                  Rasterizer::Rect& hidden) const;

  // Where `under` ends for the items of `next`: after the last quad over the whole picture
  // that is not the first item; 0 when there is none.
  size_t UnderEnd(int width, int height) const;

  void ForgetUnder();
};

}  // namespace cw
