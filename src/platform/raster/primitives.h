// The rasteriser's primitives: a triangle, or a quad found to be an axis-aligned rectangle, set
// up from a draw list's vertices, classified by what its texels look like, and drawn into a
// picture through a clip (everywhere, or the runs of columns that changed in each band of
// rows). Internal to the rasteriser (platform/raster.h is its interface).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw_list.h"
#include "platform/raster.h"
#include "platform/raster/pixels.h"

namespace cw::raster {

// ---- Primitives: a triangle, or a quad found to be an axis-aligned rectangle.

// An attribute over the screen, affine in pixel coordinates.
struct Plane {
  double at0 = 0, dx = 0, dy = 0;  // value at the screen origin, change per pixel in x and y
  double At(double x, double y) const { return at0 + dx * x + dy * y; }
};

enum class Shade : uint8_t {
  Skip,         // nothing shows: clear texels or a clear colour
  Flat,         // one texel everywhere: no texture lookups
  RowConstant,  // the source is the same along each row: one sample per row
  ColumnReuse,  // (rectangles) the source is the same down each column: one row, reused
  Separable,    // (rectangles whose texture follows x and y) atlas rows filtered once, then mixed
  Sampled,      // a bilinear sample per pixel
};

struct Primitive {
  Plane tu, tv;      // texel coordinates, whole numbers on texel centres
  Plane channel[4];  // colour R, G, B, A, 0 to 255, not premultiplied
  bool colourVariesX = false, colourVariesY = false;
  double minU = 0, maxU = 0, minV = 0, maxV = 0;  // texel coordinates reached
  TexelBounds bounds;
  bool anyAlpha = false;  // some vertex colour has alpha above 0
  Shade shade = Shade::Sampled;
  uint32_t flatTexel = 0;
  // Sampled texels that change along one atlas axis only (the edges of a nine-slice): 1, along
  // v, the texels of column alongAt; 2, along u, those of row alongAt; 0 otherwise.
  uint8_t along = 0;
  int alongAt = 0;
  int c0 = 0, c1 = 0, r0 = 0,
      r1 = 0;         // pixels that may be covered: columns c0..c1-1, rows r0..r1-1
  bool rect = false;  // all of that box is covered
  // Triangles: inside where a * px + b * py + c >= 0 for all three, px, py being pixel centres
  // in 1/256 pixel. The top-left rule is folded into c, so that pixels on an edge shared by two
  // triangles are drawn once.
  struct Edge {
    int64_t a, b, c;
  } edges[3]{};

  double PixelArea() const { return static_cast<double>(c1 - c0) * static_cast<double>(r1 - r0); }

  uint32_t ColourAt(double x, double y) const {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      double v = std::clamp(channel[k].At(x, y), 0.0, 255.0);
      out |= static_cast<uint32_t>(v + 0.5) << (8 * k);
    }
    return out;
  }
};

// Sets up the triangle v0 v1 v2 for a width x height picture; false when it cannot be drawn (a
// vertex out of reach or not a number, or no area).
bool SetupTriangle(const DrawVertex* v0, const DrawVertex* v1, const DrawVertex* v2, int width,
                   int height, const Texels& t, Primitive& p);

// The two triangles `i` (six indices) as one rectangle with axis-aligned edges, when they are
// one: they share a diagonal, the texture coordinates follow x and y (or y and x) alone and the
// colours are affine over the whole, so that one set of planes fits both triangles.
bool SetupRect(const uint32_t* i, const std::vector<DrawVertex>& verts, int width, int height,
               const Texels& t, Primitive& p);

// Picks how to shade `p` from what its texels look like: texels are looked at only when they
// are few next to the pixels, so that looking never costs more than sampling would.
void Classify(Primitive& p, const Texels& t);

// Where drawing may reach: everywhere, or, when only the changes of a picture are drawn, the
// runs of columns that changed in each band of rows.
struct Run {
  int x0, x1;
};

struct Clip {
  // The runs of each band of kTile rows (a constant, so that finding a row's band divides by
  // none); null: no clip.
  const std::vector<Run>* bands = nullptr;

  bool Clipped() const { return bands != nullptr; }
  const std::vector<Run>& Band(int j) const { return bands[static_cast<unsigned>(j) / kTile]; }
  bool RowEmpty(int j) const { return bands && Band(j).empty(); }
  // Whether the box of pixels x0..x1-1, y0..y1-1 (inside the picture) reaches a part that may
  // be drawn; with no clip, whatever the box.
  bool Meets(int x0, int y0, int x1, int y1) const {
    if (!bands) return true;
    if (x0 >= x1 || y0 >= y1) return false;
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
      for (const Run& r : bands[ty]) {  // left to right
        if (r.x0 >= x1) break;
        if (r.x1 > x0) return true;
      }
    return false;
  }
  // Calls fn(x0, x1) for each part of columns lo..hi-1 of row j that may be drawn.
  template <typename Fn>
  void Each(int j, int lo, int hi, Fn&& fn) const {
    if (!bands) {
      fn(lo, hi);
      return;
    }
    for (const Run& r : Band(j)) {
      const int a = std::max(lo, r.x0), b = std::min(hi, r.x1);
      if (a < b) fn(a, b);
    }
  }
};

// Texels that change along one atlas axis only (Primitive::along), under one colour, filtered
// once at every 1/256 texel step along that axis: each pixel of a turned primitive then takes
// its value from the ramp instead of filtering two taps, with the same bits as SampleAlong and
// Modulate would give. Ramps are kept from one picture to the next, since panels and buttons
// draw the same art again, turned or scaled a little more.
class Ramps {
 public:
  struct Ramp {
    uint8_t along;
    int at;
    int32_t lo, hi;  // the 16.16 coordinates along the axis that samples are held to
    uint32_t colour;
    uint64_t used;
    std::vector<uint32_t> values;  // one per 1/256 texel from lo to hi
    // The longest run of one value (a face's inside, or the clear around it), as the 16.16
    // coordinates it spans: pixels there are filled with it, not looked up one by one. None
    // when plainLo > plainHi.
    int32_t plainLo, plainHi;
    uint32_t plain;
  };

  // The ramp of `p` (along set, one colour everywhere) tinted by `colour`, made if missing and
  // worth making; null otherwise.
  const Ramp* Find(const Primitive& p, const Texels& t, uint32_t colour);

 private:
  static constexpr int kMaxSteps = 16384;
  static constexpr int kLeastPlain = 256;  // steps: a texel
  static constexpr size_t kMaxRamps = 16;
  std::vector<Ramp> ramps_;
  uint64_t clock_ = 0;
};

// The picture drawn into, and room for the rows a primitive is shaded in.
struct Target {
  uint8_t* pixels;
  int width;
  uint32_t* span;     // `width` source pixels
  uint32_t* lines;    // two rows of `width` pixels of the atlas, filtered along x
  uint32_t* offsets;  // `width` atlas offsets of the taps along x
  uint8_t* weights;   // and their weights
  Clip clip;
  Ramps* ramps;

  uint8_t* Row(int j, int x) const {
    return pixels +
           (static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

// Draws `p` (set up and classified) into the target, where its clip lets it.
void DrawPrimitive(const Primitive& p, const Texels& t, const Target& target);

// The columns k from 0 to n at which s + k d stays within 0 to top: [lo, hi), narrowed.
void KeepWithin(int64_t s, int64_t d, int64_t top, int64_t& lo, int64_t& hi);

// Whether the list opens with an opaque quad over the whole screen: then the clear never shows.
bool OpensOpaque(const DrawList& list, const Texels& texels);

}  // namespace cw::raster

namespace cw {

struct Rasterizer::Frame {
  int width, height;
  const raster::Texels& texels;
  raster::Target target;
};

}  // namespace cw
