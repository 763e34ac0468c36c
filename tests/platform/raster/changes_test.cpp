// The rasteriser's change tracking: pictures drawn again where they changed, byte for byte as
// a whole picture, drawing little for a little change and nothing for none, and all of it into
// another buffer or for a list it cannot follow.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atlas.h"
#include "platform/raster.h"
#include "support/case_name.h"
#include "support/draw_lists.h"
#include "support/raster_pictures.h"

namespace cw {
namespace {

using namespace test;

struct ChangeCase {
  const char* name;
  std::function<void(Scene&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

const ChangeCase kChanges[] = {
    {"nothing", [](Scene&) {}},
    {"a block moves by a fraction of a pixel", [](Scene& s) { s.blocks[12].y += 0.3f; }},
    {"a block falls a whole row", [](Scene& s) { s.blocks[3].y += 19; }},
    {"a block goes", [](Scene& s) { s.blocks.erase(s.blocks.begin() + 20); }},
    {"a block comes",
     [](Scene& s) {
       s.blocks.push_back({100.5f, 10.25f});
     }},
    {"blocks come and go apart",
     [](Scene& s) {
       s.blocks.erase(s.blocks.begin() + 2);
       s.blocks.erase(s.blocks.begin() + 30);
       s.blocks.insert(s.blocks.begin() + 10, Vec2{180, 150});
     }},
    {"the glow turns", [](Scene& s) { s.turn += 0.05f; }},
    {"the glow goes under the blocks", [](Scene& s) { s.flipOrder = true; }},
    {"the veil darkens", [](Scene& s) { s.veil = 0.45f; }},
    {"every tint changes", [](Scene& s) { s.tint = Color::Hex(0xCC79A7); }},
    {"the panel goes", [](Scene& s) { s.panel = false; }},
    {"the veil goes", [](Scene& s) { s.veiled = false; }},
    {"an opaque card comes over the panel", [](Scene& s) { s.card = true; }},
    {"an opaque card moves over the panel",
     [](Scene& s) {
       s.card = true;
       s.cardAt.x += 9.5f;
       s.cardAt.y += 20;
     }},
    {"the panel moves as a block falls under the veil",
     [](Scene& s) {
       s.panelAt.y -= 3.5f;
       s.blocks[30].y += 6;
     }},
    {"a text changes", [](Scene& s) { s.label = "bars"; }},
    {"a text moves off the picture's edge",
     [](Scene& s) {
       s.labelAt = {205, 170};
     }},
};

// A picture kept from frame to frame, as a window keeps it.
struct KeptPicture {
  KeptBarSource source;
  Rasterizer kept;
  std::vector<uint8_t> picture;
  DrawList list;
  void Draw(const Scene& scene) {
    scene.Build(list);
    kept.DrawChanges(list, &source, picture);
  }
};

class DrawChangesTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(DrawChangesTest, GivesTheBytesOfAWholePictureAndTellsWhatItDrew) {
  KeptPicture k;
  Rasterizer& kept = k.kept;
  std::vector<uint8_t>& picture = k.picture;
  const Scene scene = StartingScene();
  k.Draw(scene);  // the first: all of it
  ASSERT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(kept.changed()[0].width, 211);
  // The change twice over (the second time it builds on the first), then back to the start.
  std::vector<Scene> frames = {scene, scene, StartingScene()};
  GetParam().change(frames[0]);
  GetParam().change(frames[1]);
  GetParam().change(frames[1]);
  for (const Scene& next : frames) {
    const std::vector<uint8_t> before = picture;
    k.Draw(next);
    std::vector<uint8_t> expected;
    Rasterizer().Draw(k.list, &k.source, expected);
    ASSERT_EQ(picture, expected);
    // Outside what it says it drew, the picture is as it was.
    std::vector<bool> drawn(picture.size() / 4, false);
    for (const Rasterizer::Rect& r : kept.changed())
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) drawn[static_cast<size_t>(y * 211 + x)] = true;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i]) continue;
      ASSERT_TRUE(std::equal(&picture[4 * i], &picture[4 * i] + 4, &before[4 * i]))
          << "pixel " << i % 211 << ", " << i / 211;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DrawChangesTest, ::testing::ValuesIn(kChanges), test::CaseName());

TEST(DrawChangesTest, DrawsLittleForALittleChangeAndNothingForNone) {
  KeptPicture k;
  Scene scene = StartingScene();
  k.Draw(scene);
  k.Draw(scene);
  EXPECT_TRUE(k.kept.changed().empty());
  scene.blocks[12].y += 1;
  k.Draw(scene);
  long area = 0;
  for (const Rasterizer::Rect& r : k.kept.changed()) area += static_cast<long>(r.width) * r.height;
  EXPECT_GT(area, 0);
  EXPECT_LE(area, 4L * 32 * 32) << "a block's own tiles, no more";
}

TEST(DrawChangesTest, DrawsItAllIntoAnotherBufferOrWithATriangleOfItsOwn) {
  KeptBarSource source;
  Rasterizer kept;
  Scene scene = StartingScene();
  DrawList list;
  scene.Build(list);
  std::vector<uint8_t> a, b;
  kept.DrawChanges(list, &source, a);
  kept.DrawChanges(list, &source, b);  // another buffer: it holds nothing of the last picture
  EXPECT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(a, b);
  // A triangle of its own (not a quad of four vertices): the whole picture every time.
  list.indices.insert(list.indices.end(), {0, 5, 9});
  list.commands.push_back(
      {DrawCommand::Kind::Triangles, static_cast<uint32_t>(list.indices.size() - 3), 3});
  kept.DrawChanges(list, &source, b);
  kept.DrawChanges(list, &source, b);
  ASSERT_EQ(kept.changed().size(), 1u);
  EXPECT_EQ(kept.changed()[0].height, 173);
  std::vector<uint8_t> expected;
  Rasterizer().Draw(list, &source, expected);
  EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace cw
