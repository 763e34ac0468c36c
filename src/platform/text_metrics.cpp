#include "platform/text_metrics.h"

#include <cstdint>

namespace cw {

namespace {

// Advances of the code points 32 to 126, in 1/1000 em, read from the font files at 1000 px
// without hinting.
constexpr uint16_t kRegular[95] = {
    318,  401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337,  //
    637,  637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 531,  //
    1000, 685, 687, 699, 771, 632, 576, 775, 752, 295, 295, 656, 558, 863, 749, 788,  //
    604,  788, 695, 635, 611, 732, 685, 989, 686, 611, 686, 391, 337, 391, 838, 500,  //
    500,  613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612,  //
    635,  635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838};
constexpr uint16_t kBold[95] = {
    349,  457, 521, 838, 696, 1002, 873, 307,  458, 458, 523, 838, 380, 416,  380, 366,  //
    696,  696, 696, 696, 696, 696,  696, 696,  696, 696, 400, 400, 838, 838,  838, 581,  //
    1000, 774, 763, 734, 831, 684,  684, 821,  837, 373, 373, 775, 638, 996,  837, 851,  //
    733,  851, 771, 721, 683, 813,  774, 1104, 771, 725, 726, 458, 366, 458,  838, 500,  //
    500,  675, 716, 593, 716, 679,  436, 716,  712, 343, 343, 666, 343, 1042, 712, 688,  //
    716,  716, 494, 596, 479, 712,  652, 924,  646, 652, 583, 712, 366, 712,  838};

struct Wide {
  uint32_t codePoint;
  uint16_t regular, bold;
};
constexpr Wide kOthers[] = {
    {0x00B7, 318, 380},    // middle dot
    {0x00D7, 838, 838},    // multiplication sign
    {0x2013, 500, 500},    // en dash
    {0x2014, 1000, 1000},  // em dash
    {0x2022, 590, 639},    // bullet
    {0x2026, 1000, 1000},  // ellipsis
    {0x2191, 838, 838},    // arrows up and down
    {0x2193, 838, 838},    //
    {0x2212, 838, 838},    // minus sign
    {0x25B2, 769, 769},    // triangles up and down
    {0x25BC, 769, 769},    //
};

// The next code point of `text` from `i` (moved past it); a broken sequence counts as one
// unknown sign per byte.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t b = byte(i);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    uint8_t c = byte(i + static_cast<size_t>(k));
    if ((c >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

float MeasureText(std::string_view text, float fontSize, bool bold) {
  const uint16_t* ascii = bold ? kBold : kRegular;
  long units = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodePoint(text, i);
    int advance = 1000;
    if (cp >= 32 && cp < 127) {
      advance = ascii[cp - 32];
    } else {
      for (const Wide& w : kOthers)
        if (w.codePoint == cp) advance = bold ? w.bold : w.regular;
    }
    units += advance;
  }
  return static_cast<float>(units) * fontSize / 1000.0f;
}

float FitFontSize(std::string_view text, float fontSize, bool bold, float maxWidth) {
  float width = MeasureText(text, fontSize, bold);
  if (width <= maxWidth || width <= 0) return fontSize;
  return maxWidth > 0 ? fontSize * maxWidth / width : 0;
}

}  // namespace cw
