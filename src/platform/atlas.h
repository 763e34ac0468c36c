// The sprite atlas: every picture the game draws, made by code at start-up into one RGBA
// image (white and grey shapes that the draw list tints), so that every backend draws the
// same pixels. Sprites with rounded corners are nine-sliced: their corners keep their size
// whatever the size of the quad.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace cw {

enum class Sprite : uint8_t {
  Solid,       // a flat square
  Block,       // a rounded square with a light top edge and a darker bottom edge
  RoundRect,   // nine-sliced rounded rectangle (panels, buttons, pills)
  Shadow,      // nine-sliced soft shadow of a rounded rectangle
  Circle,      // a filled disc with a smooth edge
  SoftCircle,  // a radial glow, bright in the middle and fading to nothing
  Ring,        // a thin circle outline
  GradientV,   // white at the top to transparent at the bottom
  GlowFrame,   // nine-sliced rounded outline with a soft glow on both sides
  GhostBlock,  // the outline of a block over a faint fill: where a piece would come to rest
  Triangle,    // a filled triangle pointing up (turn it for other directions)
  Dashes,      // a row of eleven dashes with gaps as long, across the whole width
  Count
};

struct AtlasRegion {
  float u0, v0, u1, v1;  // in the atlas, 0 to 1
  int width, height;     // pixels of the region
  int border;            // nine-slice border in atlas pixels; 0 when not sliced
};

struct AtlasImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4 bytes, rows top first, not premultiplied
};

// The atlas, made once on first use.
const AtlasImage& GetAtlasImage();
const AtlasRegion& GetAtlasRegion(Sprite sprite);

}  // namespace cw
