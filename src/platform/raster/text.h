// The rasteriser's texts: a text run's bitmaps placed as the SDL drawer places them (a turn
// about the anchor, a scale along each axis), and composited into a picture through its clip.
// Internal to the rasteriser (platform/raster.h is its interface).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/raster.h"
#include "platform/raster/primitives.h"

namespace cw::raster {

// Where a text's bitmaps go, taken apart as SdlDrawer takes it apart for SDL: a turn about the
// anchor and a scale along each axis, the y axis flipped when the transform mirrors.
struct TextPlacement {
  double tx, ty, cs, sn, sx, sy;  // sy is negative when mirrored
};

// The columns c0..c1-1 and rows r0..r1-1 of a width x height picture that `bitmap` placed by
// `pl` reaches; false when it reaches none.
bool PlacedBox(const TextBitmap& bitmap, const TextPlacement& pl, int width, int height, int& c0,
               int& c1, int& r0, int& r1);

// A text run's placement and bitmaps as DrawTextRun finds them.
struct PlacedText {
  TextPlacement placement{};
  const TextBitmap* fill = nullptr;
  const TextBitmap* ring = nullptr;  // the outline, drawn first, when there is one
};

// Places `t` with the bitmaps `source` gives; false when nothing shows.
bool PlaceText(const DrawText& t, TextSource& source, PlacedText& out);

// Composites a placed text (its outline first) into the target, `height` rows high; `mixed` is
// working room for a row of a bitmap.
void DrawPlacedText(const Target& target, int height, const DrawText& t, const PlacedText& pt,
                    std::vector<uint8_t>& mixed);

}  // namespace cw::raster
