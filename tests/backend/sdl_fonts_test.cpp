// The widths the layout measures text with (platform/text_metrics) agree with the font that
// draws it: SDL_ttf's own measure of the same lines, at the sizes the game uses.
#include "backend/sdl_fonts.h"

#include <gtest/gtest.h>

#include "platform/text_metrics.h"

namespace cw {
namespace {

TEST(SdlFontsTest, MeasuredWidthsMatchTheFontWithinTwoPercent) {
  FontCache fonts;
  ASSERT_TRUE(fonts.ready());
  const char* lines[] = {"Level cleared!",
                         "points to go",
                         "Reset progress?",
                         "X1.3",
                         "A row is worth 10 \xC3\x97 its well's multiplier",
                         "123456789",
                         "Keep every well below the dashed line."};
  for (bool bold : {false, true})
    for (int size : {36, 72})
      for (const char* line : lines) {
        TTF_Font* font = fonts.Get(size, bold, 0);
        ASSERT_NE(font, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, line, &w, &h), 0);
        float measured = MeasureText(line, static_cast<float>(size), bold);
        EXPECT_NEAR(measured, w, 0.02f * static_cast<float>(w) + 2)
            << line << " at " << size << (bold ? " bold" : "");
      }
}

}  // namespace
}  // namespace cw
