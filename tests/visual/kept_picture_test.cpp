// The pictures that are drawn by their changes equal the picture drawn whole, byte for byte:
// the window's kept picture (Rasterizer::DrawChanges, with its kept backdrop picture) and the
// web page's changed rectangles (FindDamage, each redrawn over the canvas's last picture).
// Each holds by construction against its plain twin (Rasterizer::Draw of the same draw list)
// over the example scenarios, a bot game of thousands of frames, and every panel growing in and
// shrinking out, at the window's size and at a phone's. A picture that differs is kept for a
// look (the failure names the files).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bot_run.h"
#include "app/game_ops.h"
#include "app/runner.h"
#include "backend/headless.h"
#include "backend/png_writer.h"
#include "backend/sdl_text.h"
#include "backend/web_damage.h"
#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/raster.h"
#include "scenes/notice.h"
#include "scenes/store_sheet.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

// Where the pictures of a failed comparison are kept.
std::string FaultFolder() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "crosswell-twin-pictures";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Every list presented is drawn as the window draws it (into one kept picture, by its changes);
// on the frames checked it is also drawn whole, and the two must be the same bytes; and where
// the last frame was checked too, the pixels that changed since must lie in the rectangles that
// the web page would draw again.
class TwinPictures {
 public:
  explicit TwinPictures(std::string name) : name_(std::move(name)) {}

  void Present(const DrawList& list, bool check) {
    ++frame_;
    width_ = list.width;
    height_ = list.height;
    kept_.DrawChanges(list, &text_, picture_);
    long area = 0;
    for (const Rasterizer::Rect& r : kept_.changed()) area += static_cast<long>(r.width) * r.height;
    if (area < static_cast<long>(list.width) * list.height) ++partial_;
    if (!check || !fault_.empty()) {
      lastChecked_ = false;
      return;
    }
    ++checked_;
    std::swap(whole_, wholeBefore_);
    whole_.clear();
    plain_.Draw(list, &text_, whole_);
    if (picture_ != whole_) {
      Fault("the kept picture differs from the whole picture", "kept", picture_, whole_);
    } else if (lastChecked_ && whole_.size() == wholeBefore_.size()) {
      CheckDamage(list);
    }
    last_ = list;
    lastChecked_ = true;
  }

  const std::string& fault() const { return fault_; }
  long frames() const { return frame_; }
  long checked() const { return checked_; }
  long partial() const { return partial_; }

 private:
  // The canvas showed the whole picture of the last list: redrawing the damaged rectangles of
  // this one (in whole pixels, as the page's clip rounds them) must give this whole picture.
  void CheckDamage(const DrawList& list) {
    const Damage damage = FindDamage(last_, list);
    if (damage.full) return;
    std::vector<uint8_t> canvas = wholeBefore_;
    for (const DamageRect& r : damage.rects) {
      const int x0 = std::max(0, static_cast<int>(std::floor(r.x0)));
      const int x1 = std::min(list.width, static_cast<int>(std::ceil(r.x1)));
      const int y0 = std::max(0, static_cast<int>(std::floor(r.y0)));
      const int y1 = std::min(list.height, static_cast<int>(std::ceil(r.y1)));
      for (int y = y0; y < y1; ++y) {
        const size_t at =
            (static_cast<size_t>(y) * static_cast<size_t>(list.width) + static_cast<size_t>(x0)) *
            4;
        std::copy_n(whole_.begin() + static_cast<std::ptrdiff_t>(at), (x1 - x0) * 4,
                    canvas.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    if (canvas != whole_)
      Fault("the web page's damaged rectangles miss a change", "canvas", canvas, whole_);
  }

  void Fault(const std::string& what, const std::string& kind, const std::vector<uint8_t>& got,
             const std::vector<uint8_t>& want) {
    size_t first = 0, count = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); i += 4)
      if (!std::equal(got.begin() + static_cast<std::ptrdiff_t>(i),
                      got.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                      want.begin() + static_cast<std::ptrdiff_t>(i)) &&
          count++ == 0)
        first = i / 4;
    const std::string base = FaultFolder() + "/" + name_ + "-frame" + std::to_string(frame_);
    std::ostringstream s;
    s << what << " at frame " << frame_ << ": " << count << " pixels, the first at ("
      << first % static_cast<size_t>(width_) << ", " << first / static_cast<size_t>(width_)
      << "); pictures: " << base << "-" << kind << ".png and " << base << "-whole.png";
    fault_ = s.str();
    std::string error;
    WritePng(base + "-" + kind + ".png", width_, height_, got.data(), &error);
    WritePng(base + "-whole.png", width_, height_, want.data(), &error);
  }

  std::string name_;
  int width_ = 0, height_ = 0;  // of the list drawn last
  SdlTextSource text_;
  Rasterizer kept_, plain_;
  std::vector<uint8_t> picture_, whole_, wholeBefore_;
  DrawList last_;
  bool lastChecked_ = false;
  long frame_ = 0, checked_ = 0, partial_ = 0;
  std::string fault_;
};

// The runner's frames, with their scripted input, presented to the twins: of every `every`
// frames, two in a row are checked (the first always). A script sets `every` with the test's
// own op {"op":"check","every":N}.
class TwinBackend : public Backend {
 public:
  TwinBackend(HeadlessBackend& script, TwinPictures& twins) : script_(script), twins_(twins) {}
  double BeginFrame(const Time& time) override { return script_.BeginFrame(time); }
  void PollInput(InputFrame& frame) override { script_.PollInput(frame); }
  bool WantsDrawList() const override { return true; }
  void Present(const DrawList& list) override {
    twins_.Present(list, since_ % every < 2);
    ++since_;
  }
  AudioDevice* audio() override { return script_.audio(); }

  long every = 1;
  long since_ = 0;  // frames since `every` was set

 private:
  HeadlessBackend& script_;
  TwinPictures& twins_;
};

struct TwinRun {
  int status = 0;
  std::string err;
  std::string fault;
  long frames = 0, checked = 0, partial = 0;
};

// Runs `file` in the runner at width x height with its frames through the twins; `bot` lets
// the bot play. Besides the runner's ops, the script may use `check` (above), `sheet`
// ({"show":true} puts the store's sign-in sheet up, false takes it away) and `notice` (tells
// the save notice that a write failed).
TwinRun RunTwins(const std::string& name, const std::string& file, int width, int height,
                 bool bot = false) {
  TwinPictures twins(name);
  std::unique_ptr<TwinBackend> backend;
  BotTap player(bot::PlayerOptions{});
  RunnerOptions options;
  options.file = file;
  options.width = width;
  options.height = height;
  options.assetsDir = std::string(CW_SOURCE_DIR) + "/assets";
  std::ostringstream out, err;
  RunnerHooks hooks;
  hooks.setUp = [&](ScenarioRunner& runner) {
    backend = std::make_unique<TwinBackend>(runner.backend(), twins);
    if (bot) backend->taps.push_back(&player);
    runner.SetFrameBackend(backend.get());
    runner.AddOp("check", false, [&](const nlohmann::json& line) {
      backend->every = std::max(1, ScenarioRunner::Int(line, "every"));
      backend->since_ = 0;
    });
    auto sheet = std::make_shared<Ref<GameObject>>();
    runner.AddOp("sheet", true, [&runner, sheet](const nlohmann::json& line) {
      if (GameObject* old = sheet->Get()) runner.engine().Destroy(*old);
      if (ScenarioRunner::Bool(line, "show"))
        *sheet = &MakeStoreSheet(runner.engine(), "local-player-0001", [](bool) {});
    });
    runner.AddOp("notice", true, [&runner](const nlohmann::json&) {
      if (auto* notice = runner.engine().FindComponent<SaveNotice>())
        notice->Tell("No space left on device");
    });
  };
  TwinRun r;
  r.status = RunGameScenario(options, out, err, hooks);
  r.err = err.str();
  r.fault = twins.fault();
  r.frames = twins.frames();
  r.checked = twins.checked();
  r.partial = twins.partial();
  return r;
}

struct Size {
  const char* name;
  int width, height;
};
constexpr Size kSizes[] = {{"Window", 540, 960}, {"Phone", 1080, 1920}};
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

void ExpectTwins(const TwinRun& r, long leastChecked) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.fault, "");
  EXPECT_GE(r.checked, leastChecked) << "of " << r.frames << " frames";
  EXPECT_GT(r.partial, r.frames / 4) << "most frames are drawn by their changes";
}

// ---- Every panel growing in and shrinking out. Each script checks every frame of the
// animations, and a few of the frames that only lead up to them.

const std::string kBoard =
    R"({"op":"blocks","well":"N","cells":[[0,0],[1,0],[2,0],[3,0],[0,1],[1,1],[3,1],[4,1],[0,2]]}
{"op":"blocks","well":"W","cells":[[0,0],[1,0],[2,0],[3,0],[4,1],[0,1],[1,2]]}
{"op":"blocks","well":"E","cells":[[4,0],[3,0],[2,0],[4,1],[1,0]]}
)";

const std::string kPaused = R"({"op":"progress","levelNum":2}
)" + kBoard + R"({"op":"check","every":15}
{"op":"step","frames":60}
{"op":"check","every":1}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
)";

const std::string kLoss = R"({"op":"progress","levelNum":2}
{"op":"blocks","well":"N","cells":[[0,0],[1,0],[2,0],[3,0],[0,1],[1,1],[2,1],[3,1],[0,2],[1,2],[2,2],[3,2],[0,3],[1,3],[2,3],[3,3],[0,4],[1,4],[2,4],[3,4],[0,5],[1,5],[2,5],[3,5],[0,6],[1,6],[2,6],[3,6],[0,7],[1,7],[2,7],[3,7],[0,8],[1,8],[2,8],[3,8],[0,9],[1,9],[2,9],[3,9],[0,10],[1,10],[2,10],[3,10]]}
{"op":"step","frames":2}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"click","button":"Restart"}
{"op":"step","frames":30}
)";

const std::string kWin = R"({"op":"progress","levelNum":1}
{"op":"pieces","sequence":["I","I","O"]}
{"op":"blocks","well":"N","cells":[[0,0]]}
{"op":"blocks","well":"W","cells":[[0,0]]}
{"op":"blocks","well":"S","cells":[[0,0]]}
{"op":"step","frames":2}
{"op":"click","button":"Read"}
{"op":"step"}
{"op":"key","key":"Down"}
{"op":"check","every":10}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"check","every":1}
{"op":"step","frames":120}
{"op":"click","button":"Restart"}
{"op":"step","frames":30}
)";

const std::string kBothEnds = R"({"op":"progress","levelNum":1}
{"op":"pieces","sequence":["O","O"]}
{"op":"blocks","well":"N","cells":[[0,0]]}
{"op":"blocks","well":"W","cells":[[0,0],[1,0],[4,0],[0,1],[1,1],[4,1],[0,2],[0,3],[0,4],[0,5],[0,6],[0,7],[0,8],[0,9],[0,10],[0,11],[0,12],[0,13]]}
{"op":"step","frames":2}
{"op":"click","button":"Read"}
{"op":"step"}
{"op":"key","key":"Down"}
{"op":"check","every":10}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"check","every":1}
{"op":"step","frames":120}
{"op":"click","button":"Restart"}
{"op":"step","frames":30}
)";

struct PanelCase {
  const char* name;
  int scene;
  std::string script;
};

const PanelCase kPanels[] = {
    {"start scene", 0, R"({"op":"step","frames":40}
)"},
    {"sign in sheet", 0, R"({"op":"step","frames":5}
{"op":"sheet","show":true}
{"op":"step","frames":30}
{"op":"sheet","show":false}
{"op":"step","frames":10}
)"},
    {"under age panel", 0, R"({"op":"store","ageRange":16,"remainingTime":0}
{"op":"step","frames":2}
{"op":"click","button":"Start"}
{"op":"step","frames":60}
{"op":"click","button":"CloseNo18"}
{"op":"step","frames":30}
)"},
    {"instructions", 1, R"({"op":"progress","levelNum":1}
{"op":"step","frames":30}
{"op":"click","button":"Read"}
{"op":"step","frames":30}
)"},
    {"pause", 1, kPaused + R"({"op":"click","button":"Resume"}
{"op":"step","frames":30}
)"},
    {"settings", 1, kPaused + R"({"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"CloseSettings"}
{"op":"step","frames":20}
{"op":"click","button":"Resume"}
{"op":"step","frames":20}
)"},
    {"reset confirmation", 1, kPaused + R"({"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Reset"}
{"op":"step","frames":20}
{"op":"click","button":"CancelReset"}
{"op":"step","frames":20}
{"op":"key","key":"Escape"}
{"op":"step","frames":20}
)"},
    {"how to score", 1, kPaused + R"({"op":"click","button":"Tutorial"}
{"op":"step","frames":20}
{"op":"key","key":"Escape"}
{"op":"step","frames":20}
{"op":"click","button":"Resume"}
{"op":"step","frames":20}
)"},
    {"game over", 1, kLoss},
    {"win", 1, kWin},
    {"both end panels", 1, kBothEnds},
    {"save notice", 1, R"({"op":"progress","levelNum":2}
{"op":"step","frames":10}
{"op":"notice"}
{"op":"step","frames":20}
{"op":"check","every":20}
{"op":"step","frames":100,"dt":0.07}
{"op":"check","every":1}
{"op":"step","frames":20}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
)"},
};

struct PanelAtSize {
  PanelCase panel;
  Size size;
};
void PrintTo(const PanelAtSize& c, std::ostream* os) {
  *os << c.panel.name << " at " << c.size.width << "x" << c.size.height;
}

std::vector<PanelAtSize> PanelsAtSizes() {
  std::vector<PanelAtSize> out;
  for (const Size& s : kSizes)
    for (const PanelCase& p : kPanels) out.push_back({p, s});
  return out;
}

class PanelTwinsTest : public ::testing::TestWithParam<PanelAtSize> {};

TEST_P(PanelTwinsTest, KeptPictureIsTheWholePictureAtEveryFrame) {
  const PanelAtSize& c = GetParam();
  testing::TempDir dir;
  const std::string file = dir / "panel.jsonl";
  {
    std::ofstream(file) << (c.panel.scene == 0 ? "{\"op\":\"load\",\"scene\":0}\n" : "")
                        << c.panel.script;
  }
  const std::string name = test::CamelName(c.panel.name) + c.size.name;
  TwinRun r = RunTwins(name, file, c.size.width, c.size.height);
  ExpectTwins(r, 30);
}

INSTANTIATE_TEST_SUITE_P(Table, PanelTwinsTest, ::testing::ValuesIn(PanelsAtSizes()),
                         [](const ::testing::TestParamInfo<PanelAtSize>& p) {
                           return test::CamelName(p.param.panel.name) + p.param.size.name;
                         });

// ---- The example scenarios: a quarter of the frames at the window's size, one in forty at
// the phone's (two in a row each time, so that the web page's rectangles are checked too).

struct ExampleAtSize {
  std::string name, path;
  Size size;
  int every;
};
void PrintTo(const ExampleAtSize& c, std::ostream* os) {
  *os << c.path << " at " << c.size.width << "x" << c.size.height;
}

std::vector<ExampleAtSize> Examples() {
  std::vector<ExampleAtSize> out;
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(CW_SOURCE_DIR) + "/scenarios"))
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const Size& s : kSizes)
    for (const auto& f : files)
      out.push_back(
          {test::CamelName(f.stem().string()) + s.name, f.string(), s, s.width > 540 ? 80 : 8});
  return out;
}

class ExampleTwinsTest : public ::testing::TestWithParam<ExampleAtSize> {};

TEST_P(ExampleTwinsTest, KeptPictureIsTheWholePicture) {
  const ExampleAtSize& c = GetParam();
  testing::TempDir dir;
  const std::string file = dir / "example.jsonl";
  {
    std::ofstream(file) << "{\"op\":\"check\",\"every\":" << c.every << "}\n"
                        << std::ifstream(c.path).rdbuf();
  }
  TwinRun r = RunTwins(c.name, file, c.size.width, c.size.height);
  ExpectTwins(r, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ExampleTwinsTest, ::testing::ValuesIn(Examples()),
                         [](const ::testing::TestParamInfo<ExampleAtSize>& p) {
                           return p.param.name;
                         });

// ---- A bot game of thousands of frames at the window's size (a shorter one at the phone's):
// pieces, clears, bombs, hub turns, level banners.

class BotTwinsTest : public ::testing::TestWithParam<Size> {};

TEST_P(BotTwinsTest, KeptPictureIsTheWholePicture) {
  const Size& s = GetParam();
  testing::TempDir dir;
  const std::string file = dir / "bot.jsonl";
  {
    std::ofstream(file) << "{\"op\":\"progress\",\"levelNum\":2}\n"
                        << "{\"op\":\"check\",\"every\":" << (s.width > 540 ? 48 : 16) << "}\n"
                        << "{\"op\":\"step\",\"frames\":" << (s.width > 540 ? 1200 : 3000) << "}\n";
  }
  TwinRun r = RunTwins(std::string("Bot") + s.name, file, s.width, s.height, /*bot=*/true);
  ExpectTwins(r, 50);
}

INSTANTIATE_TEST_SUITE_P(Table, BotTwinsTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::string(p.param.name);
                         });

// ---- A small game in the test fixture: through moves, drops, hub turns, clears and a panel
// coming and going, every frame.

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
