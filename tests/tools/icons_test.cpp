// Every icon of the game comes from its one source (assets/icons/crosswell.svg): the committed
// pictures are what tools/gen_icons makes of it, at the sizes their names give.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage.h"
#include "support/png_image.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Bare file names in a sorted set, so two folders compare equal whatever order they are listed in.
std::set<std::string> PngsIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  return names;
}

// Generates the icons afresh into a temporary folder, then compares names, bytes and picture sizes
// with the committed ones. The folder goes away on every return, a failed ASSERT included.
TEST(IconsTest, TheCommittedIconsAreWhatTheirSourceGives) {
  const std::string committed = std::string(CW_SOURCE_DIR) + "/assets/icons";
  testing::TempDir made;
  const std::string command = "bash '" + std::string(CW_SOURCE_DIR) +
                              "/tools/gen_icons/gen_icons.sh' '" + made.path() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::set<std::string> names = PngsIn(committed);
  EXPECT_EQ(PngsIn(made.path()), names) << "an icon the generator makes is not committed, or the "
                                           "other way round";
  // Two empty folders would compare equal and the loop below would check nothing.
  ASSERT_FALSE(names.empty());
  // The captured digits are the side in pixels: crosswell-maskable-512.png gives 512, as
  // crosswell-512.png does.
  const std::regex sized(R"(crosswell-(?:maskable-)?(\d+)\.png)");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto want = Storage::ReadFile(committed + "/" + name, 1 << 20);
    auto got = Storage::ReadFile(made / name, 1 << 20);
    ASSERT_TRUE(want && got);
    EXPECT_TRUE(*want == *got) << "differs from what tools/gen_icons/gen_icons.sh makes; run it";
    std::smatch m;
    // The whole name must match, so a PNG named in any other way fails the test.
    ASSERT_TRUE(std::regex_match(name, m, sized));
    testing::RgbaImage image;
    ASSERT_TRUE(testing::ReadPng(committed + "/" + name, image));
    // Width and height are both held to the one number, so each icon must be square.
    EXPECT_EQ(image.width, std::stoi(m[1]));
    EXPECT_EQ(image.height, std::stoi(m[1]));
  }
}

}  // namespace
}  // namespace cw
