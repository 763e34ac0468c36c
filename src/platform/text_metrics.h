// How wide a line of text is drawn, without a font at hand: the advance widths of the game's
// typeface (DejaVu Sans and DejaVu Sans Bold) for printable ASCII and the few other signs the
// game shows, in thousandths of the font size. Layout uses it to keep text inside its boxes
// (a long number shrinks to fit); a wider fallback font on some screen would still fit, since
// DejaVu Sans is among the widest sans-serif faces.
#pragma once

#include <string_view>

namespace cw {

// Width of one line of UTF-8 text at `fontSize`, in the units of fontSize. Code points without
// a width of their own count as a whole em.
float MeasureText(std::string_view text, float fontSize, bool bold);

// The size at which a line of `fontSize` fits `maxWidth`: fontSize itself when it fits, else
// the size that makes it exactly as wide as maxWidth.
float FitFontSize(std::string_view text, float fontSize, bool bold, float maxWidth);

}  // namespace cw
