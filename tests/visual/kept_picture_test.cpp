// A game played frame by frame into one kept picture (Rasterizer::DrawChanges, as a window
// that keeps its picture draws it) comes out, every frame, byte for byte as the whole picture
// drawn from nothing: through moves, drops, hub turns, clears and a panel coming and going.
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl_text.h"
#include "platform/draw_list.h"
#include "platform/raster.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

TEST(KeptPictureTest, EveryFrameIsTheWholePicture) {
  testing::Game game(testing::GameOptions{.width = 180, .height = 320});
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {0, 1}});
  game.Blocks(kPlaneW, {{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  SdlTextSource text;
  ASSERT_TRUE(text.ready());
  Rasterizer kept, whole;
  std::vector<uint8_t> picture, expected;
  DrawList list;
  int partial = 0;
  for (int frame = 0; frame < 150; ++frame) {
    switch (frame) {
      case 5:
      case 40:
        game.Key(Key::Down);
        break;
      case 20:
      case 60:
        game.Key(Key::Q);
        break;
      case 30:
        game.Key(Key::Left);
        break;
      case 90:
        game.Click("Pause");
        break;
      case 120:
        game.Click("Resume");
        break;
      default:
        break;
    }
    game.Step();
    game.engine().BuildDrawList(list);
    kept.DrawChanges(list, &text, picture);
    whole.Draw(list, &text, expected);
    ASSERT_EQ(picture, expected) << "frame " << frame;
    long area = 0;
    for (const Rasterizer::Rect& r : kept.changed()) area += static_cast<long>(r.width) * r.height;
    if (area < 180L * 320) ++partial;
  }
  EXPECT_GT(partial, 50) << "most frames draw only a part of the picture";
}

}  // namespace
}  // namespace cw
