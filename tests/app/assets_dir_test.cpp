// The program finds its assets from its own place: installed (bin/ and share/crosswell under
// one prefix, wherever that is), in the build tree (laid out the same way), or beside it.
#include "app/assets_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

struct Layout {
  const char* name;
  const char* program;              // from the folder's root
  std::vector<const char*> assets;  // folders holding a Music/ folder
  const char* found;                // what AssetsDirFor gives, from the root; "" for none
};

const Layout kLayouts[] = {
    {"installed", "usr/bin/crosswell", {"usr/share/crosswell"}, "usr/share/crosswell"},
    {"installed under a moved prefix",
     "opt/games/crosswell/bin/crosswell",
     {"opt/games/crosswell/share/crosswell"},
     "opt/games/crosswell/share/crosswell"},
    {"build tree",
     "build/release/src/crosswell",
     {"build/release/share/crosswell"},
     "build/release/share/crosswell"},
    {"beside the program", "portable/crosswell", {"portable/assets"}, "portable/assets"},
    {"installed wins over beside",
     "usr/bin/crosswell",
     {"usr/share/crosswell", "usr/bin/assets"},
     "usr/share/crosswell"},
    {"a share folder without Music", "usr/bin/crosswell", {}, ""},
    {"nothing", "lonely/crosswell", {}, ""},
};

void PrintTo(const Layout& l, std::ostream* os) {
  *os << l.name;
}

class AssetsDirTest : public ::testing::TestWithParam<Layout> {};

TEST_P(AssetsDirTest, FindsTheAssetsFromTheProgramsPlace) {
  const Layout& l = GetParam();
  testing::TempDir root;
  const fs::path base = fs::canonical(root.path());
  fs::create_directories((base / l.program).parent_path());
  std::ofstream(base / l.program) << "";
  fs::create_directories(base / "usr/share/crosswell");  // a share folder, Music or not
  for (const char* a : l.assets) fs::create_directories(base / a / "Music");
  const std::string want = *l.found ? (base / l.found).string() : "";
  EXPECT_EQ(AssetsDirFor((base / l.program).string()), want);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AssetsDirTest, ::testing::ValuesIn(kLayouts), test::CaseName());

}  // namespace
}  // namespace cw
