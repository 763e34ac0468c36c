// Replays: every game recorded through the real input path (raw finger, mouse and key events
// turned into frames as the window and the browser do, with a real clock's uneven time steps)
// plays again in the headless runner with the same state in every frame, also a game that began
// in the middle of a session. A replay of another version or seed, or one that no longer plays
// the same game, says so; the runner keeps replays of its own games; the last 20 are kept.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/local_store.h"
#include "app/game_dump.h"
#include "app/game_ops.h"
#include "app/replay_recorder.h"
#include "app/replay_window.h"
#include "app/runner.h"
#include "backend/headless.h"
#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "save/game_save_manager.h"
#include "scenes/scenes.h"
#include "support/case_name.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using nlohmann::json;
using testing::TempDir;

// Raw events as a device delivers them, gathered into frames by a TouchTracker, with a clock
// whose frames are never quite equal.
class RawEventBackend : public Backend {
 public:
  TouchTracker tracker;
  bool touchScreen = true;  // false: a desktop window, played with the mouse and keys
  long frame = 0;
  double BeginFrame(const Time&) override {
    ++frame;
    return 1.0 / 60 + static_cast<double>((frame * 7919) % 2001 - 1000) * 1.37e-7;
  }
  void PollInput(InputFrame& f) override {
    tracker.Fill(f);
    f.screenWidth = 1080;
    f.screenHeight = 1920;
    f.pixelsPerPoint = 2;
    f.touchScreen = touchScreen;
  }
  bool WantsDrawList() const override { return false; }
  void Present(const DrawList&) override {}
  AudioDevice* audio() override { return &audio_; }

 private:
  RecordingAudioDevice audio_;
};

// The state after every frame, as the runner's dump has it (without the log).
class DumpTap : public FrameTap {
 public:
  explicit DumpTap(Engine& engine) : keys_(GameDumpKeys(engine)) {}
  void BeforeFrame(Engine&, double&, InputFrame&) override {}
  void AfterFrame(Engine& engine) override {
    json d = EngineDump(engine);
    for (auto& k : keys_) AddDumpValue(d, k.key, k.value());
    dumps.push_back(d.dump());
  }
  std::vector<std::string> dumps;

 private:
  std::vector<DumpKey> keys_;
};

// The centre of a shown button in input points (origin bottom left), or (-1, -1).
Vec2 ButtonPoint(Engine& e, const std::string& name) {
  Button* b = e.FindButton(name);
  if (!b) return {-1, -1};
  for (const UIElement& el : LayoutUI(e, 1080, 1920))
    if (el.object == &b->gameObject()) {
      Vec2 p = el.toScreen.Apply({0, 0});
      return {std::round(p.x), 1920 - std::round(p.y)};
    }
  return {-1, -1};
}

// A session in a headless engine fed by raw events, with the replay recorder on its frames.
class Session {
 public:
  Session()
      : audio_(std::string(CW_SOURCE_DIR) + "/assets", backend.audio()),
        storage_(dir.path()),
        prefs_(storage_, &log_),
        engine(EngineDef{.seed = 20240611,
                         .log = &log_,
                         .audio = &audio_,
                         .storage = &storage_,
                         .prefs = &prefs_}),
        recorder(
            ReplayRecorderDef{.storage = &storage_, .recordedBy = "test", .roundTimeSteps = true}),
        dumps(engine) {
    log_.echo = false;
    TetrisBlock::ResetGrids();
    Storage::CreateDirectories(dir / "game_SaveData");
    Storage::WriteFileAtomic(dir / "game_SaveData/inventory.txt",
                             EncodeRecordStream(ProgressToJson(ProgressData{2, 5, 3, 1})));
    store_.Attach(engine);
    SetStorePlatform(&store_);
    RegisterScenes(engine);
    backend.taps = {&recorder, &dumps};
    InputFrame first;
    engine.input().Begin(first);
    engine.LoadSceneNow(kGameScene);
  }
  ~Session() { SetStorePlatform(nullptr); }

  void Frame() { RunFrames(engine, backend, 1); }
  void Tap(Vec2 p, int frames = 3) {
    tracker().FingerDown(0, p);
    Frame();
    for (int i = 1; i < frames; ++i) Frame();
    tracker().FingerUp(0, p);
    Frame();
  }
  // A finger drawn from `from` by `by` over `frames` frames, at whole pixels as devices report.
  void Swipe(Vec2 from, Vec2 by, int frames) {
    tracker().FingerDown(0, from);
    Frame();
    for (int i = 1; i <= frames; ++i) {
      Vec2 at = from + by * (static_cast<float>(i) / static_cast<float>(frames));
      tracker().FingerMove(0, {std::round(at.x), std::round(at.y)});  // whole pixels
      Frame();
    }
    tracker().FingerUp(0, from + by);
    Frame();
  }
  void Key(cw::Key k) {
    tracker().KeyDown(k);
    Frame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bool GameOverShown() {
    GameObject* o = engine.Find("GameManager");
    auto* gm = o ? o->GetComponent<GameManager>() : nullptr;
    return gm && gm->gameOverObj && gm->gameOverObj->activeSelf();
  }
  TouchTracker& tracker() { return backend.tracker; }

  TempDir dir;
  RawEventBackend backend;

 private:
  Log log_;
  Audio audio_;
  Storage storage_;
  Prefs prefs_;
  LocalStore store_;

 public:
  Engine engine;
  ReplayRecorder recorder;
  DumpTap dumps;
};

// A minute of varied play: taps, swipes both ways, a mouse drag, keys, a bomb by its button, a
// pause by Escape and one by the window losing focus, resumed by the Resume button.
void VariedPlay(Session& s) {
  const Vec2 middle{540, 1100};
  s.Frames(30);
  s.Tap(middle);
  s.Swipe(middle, {-300, 0}, 8);
  s.Frames(20);
  s.Swipe(middle, {0, -400}, 5);
  s.Frames(80);
  s.Key(Key::Q);
  s.Frames(12);
  s.Swipe(middle, {250, 10}, 6);
  s.tracker().MouseDown({500, 1200});
  s.Frame();
  s.tracker().MouseMove({500, 900});
  s.Frame();
  s.tracker().MouseUp({500, 900});
  s.Frames(90);
  s.Tap(ButtonPoint(s.engine, "Boom2"));
  s.Frames(40);
  s.Key(Key::Escape);
  s.Frames(20);
  s.Key(Key::Escape);
  s.Frames(30);
  s.tracker().Focus(false);
  s.Frames(10);
  s.tracker().Focus(true);
  s.Frames(10);
  s.Tap(ButtonPoint(s.engine, "Resume"));
  s.Frames(60);
}

// Runs a replay file in the runner with a dump after every frame.
struct Played {
  int status = 0;
  std::string err;
  std::vector<std::string> dumps;
};
// `atEnd` looks at the runner's game once the replay has run.
Played PlayReplay(const std::string& file, RunnerOptions options = {},
                  const std::function<void(ScenarioRunner&)>& atEnd = {}) {
  options.file = file;
  options.assetsDir = std::string(CW_SOURCE_DIR) + "/assets";
  std::unique_ptr<DumpTap> tap;
  RunnerHooks hooks;
  hooks.setUp = [&tap](ScenarioRunner& runner) {
    tap = std::make_unique<DumpTap>(runner.engine());
    runner.backend().taps.push_back(tap.get());
  };
  Played p;
  std::ostringstream out, err;
  hooks.done = [&](ScenarioRunner& runner, int) {
    p.dumps = tap->dumps;
    if (atEnd) atEnd(runner);
  };
  p.status = RunGameScenario(options, out, err, hooks);
  p.err = err.str();
  return p;
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The first index where two dump streams differ, or -1.
long FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

TEST(ReplayTest, GamesRecordedFromRawInputPlayAgainFrameForFrame) {
  Session s;
  VariedPlay(s);
  // Drop every piece where it comes until the game is lost, then try again: a second game
  // begins in the middle of the session, with the clocks and the generator where they are.
  for (int i = 0; i < 4000 && !s.GameOverShown(); ++i) {
    if (i % 45 == 0) s.tracker().KeyDown(Key::Down);
    s.Frame();
  }
  ASSERT_TRUE(s.GameOverShown());
  s.Frames(40);
  size_t firstGameFrames = s.dumps.dumps.size() + 4;  // the restart's tap is 4 frames long
  s.Tap(ButtonPoint(s.engine, "Restart"));
  VariedPlay(s);
  s.recorder.Finish();

  std::vector<std::string> files = ReplayRecorder::List(s.dir.path());
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(s.recorder.written(), files);
  std::string text = Read(files[0]);
  EXPECT_EQ(text.rfind("# Crosswell replay: level 2, lost", 0), 0u) << text.substr(0, 120);
  EXPECT_NE(text.find("\"op\":\"steps\",\"us\":["), std::string::npos) << "a real clock's steps";
  EXPECT_NE(text.find("\"op\":\"touch\",\"phase\":\"moved\""), std::string::npos);
  EXPECT_NE(text.find("\"op\":\"mouse\",\"action\":\"held\""), std::string::npos);
  EXPECT_NE(text.find("\"op\":\"focus\",\"focused\":false"), std::string::npos);

  std::vector<std::string> first(s.dumps.dumps.begin(), s.dumps.dumps.begin() + firstGameFrames);
  std::vector<std::string> second(s.dumps.dumps.begin() + firstGameFrames, s.dumps.dumps.end());
  Played one = PlayReplay(files[0]);
  ASSERT_EQ(one.status, 0) << one.err << text.substr(0, 2000);
  EXPECT_EQ(one.dumps.size(), first.size());
  EXPECT_EQ(FirstDifference(one.dumps, first), -1);

  Played two = PlayReplay(files[1]);
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.dumps.size(), second.size());
  long at = FirstDifference(two.dumps, second);
  EXPECT_EQ(at, -1) << "first difference in frame " << at << ":\n"
                    << (at >= 0 && at < static_cast<long>(two.dumps.size()) ? two.dumps[at] : "")
                    << "\n"
                    << (at >= 0 && at < static_cast<long>(second.size()) ? second[at] : "");
}

// A desktop game: a right-click turns the hub, Escape pauses and Enter presses Resume. The
// replay keeps the screen's way of play (the instructions name the mouse and keys), the right
// button and Enter, and plays the same game again.
TEST(ReplayTest, ADesktopGameKeepsItsWayOfPlayTheRightButtonAndEnter) {
  Session s;
  s.backend.touchScreen = false;
  auto at = [&s](const char* key, const char* field) {
    return json::parse(s.dumps.dumps.back())[key][field];
  };
  s.Frames(30);
  json plane = at("spawner", "plane");
  s.tracker().RightMouseDown({300, 1500});
  s.Frames(20);
  EXPECT_NE(at("spawner", "plane"), plane) << "the right-click turns the hub";
  s.Key(Key::Escape);
  s.Frames(20);
  EXPECT_EQ(at("panels", "pause"), true);
  s.Key(Key::Enter);
  s.Frames(30);
  EXPECT_EQ(at("panels", "pause"), false) << "Enter presses Resume";
  s.Key(Key::Down);
  s.Frames(60);
  s.recorder.Finish();

  std::vector<std::string> files = ReplayRecorder::List(s.dir.path());
  ASSERT_EQ(files.size(), 1u);
  std::string text = Read(files[0]);
  EXPECT_NE(text.find(R"("touch":false)"), std::string::npos);
  EXPECT_NE(text.find(R"({"op":"key","key":"Enter"})"), std::string::npos);
  EXPECT_NE(text.find(R"("button":"right")"), std::string::npos);

  bool desktopHelp = false, touchHelp = true;
  Played p = PlayReplay(files[0], {}, [&](ScenarioRunner& runner) {
    GameObject* d = runner.engine().FindIncludingInactive("DesktopHelp");
    GameObject* t = runner.engine().FindIncludingInactive("TouchHelp");
    desktopHelp = d && d->activeSelf();
    touchHelp = t && t->activeSelf();
  });
  ASSERT_EQ(p.status, 0) << p.err << text.substr(0, 2000);
  EXPECT_EQ(p.dumps.size(), s.dumps.dumps.size());
  EXPECT_EQ(FirstDifference(p.dumps, s.dumps.dumps), -1);
  EXPECT_TRUE(desktopHelp && !touchHelp) << "the replay is played as on the desktop";
}

// A recorded game of the runner's own, for the checks below; `end` gets the state it ended in.
std::string RecordedReplay(TempDir& dir, json* end = nullptr) {
  auto r = testing::RunScenario(R"({"op":"progress","levelNum":3}
{"op":"pieces","sequence":["T"]}
{"op":"step","frames":30}
{"op":"blocks","well":"N","cells":[[0,0],[4,0]]}
{"op":"key","key":"Down"}
{"op":"step","frames":90}
{"op":"click","button":"Boom"}
{"op":"mouse","action":"down","x":500,"y":1200}
{"op":"step"}
{"op":"mouse","action":"held","x":300,"y":1200}
{"op":"step","frames":120,"dt":0.02}
{"op":"dump"}
)",
                                RunnerOptions{.dataDir = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  if (end && !r.dumps.empty()) *end = r.dumps.back();
  std::vector<std::string> files = ReplayRecorder::List(dir.path());
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? "" : files[0];
}

TEST(ReplayTest, TheRunnerKeepsItsGamesWithTheirScriptedChanges) {
  TempDir dir;
  json end;
  std::string file = RecordedReplay(dir, &end);
  std::string text = Read(file);
  EXPECT_NE(text.find(R"({"op":"pieces","sequence":["T"]})"), std::string::npos);
  EXPECT_NE(text.find(R"({"op":"blocks","well":"N","cells":[[0,0],[4,0]]})"), std::string::npos);
  EXPECT_NE(text.find(R"({"op":"click","button":"Boom"})"), std::string::npos);

  // Played again, it ends where the original did.
  TempDir other;
  Write(other / "replay.jsonl", text);
  Played again = PlayReplay(other / "replay.jsonl");
  ASSERT_EQ(again.status, 0) << again.err;
  ASSERT_FALSE(again.dumps.empty());
  // The runner's dump holds the sounds since the run began, the tap's those of the frame.
  json last = json::parse(again.dumps.back());
  end.erase("log");
  end["audio"].erase("sounds");
  last["audio"].erase("sounds");
  EXPECT_EQ(last, end);
  EXPECT_EQ(end["frame"], 241);
}

struct Refusal {
  const char* name;
  std::function<std::string(std::string)> change;  // of the replay's text
  RunnerOptions options;
  int status;
  std::string message;
};

const Refusal kRefusals[] = {
    {"another version",
     [](std::string t) {
       std::string ours = std::string(R"("version":")") + GameVersion() + "\"";
       return t.replace(t.find(ours), ours.size(), R"("version":"0.0.1")");
     },
     {},
     2,
     "recorded by Crosswell 0.0.1"},
    {"another seed asked for", [](std::string t) { return t; },
     RunnerOptions{.seed = 9, .seedGiven = true}, 2, "--seed 9 would play another game"},
    {"a header after the scene loaded",
     [](std::string t) {
       return R"({"op":"step"})"
              "\n" +
              t;
     },
     {},
     2,
     "before anything loads a scene"},
    {"the generator changed",
     [](std::string t) {
       size_t at = t.find(R"("seed":)");
       return t.replace(at, 8, R"("seed":5)");
     },
     {},
     3,
     "went differently from the recording at frame"},
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class ReplayRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplayRefusalTest, SaysSoInsteadOfPlayingAnotherGame) {
  const Refusal& c = GetParam();
  TempDir dir;
  std::string text = c.change(Read(RecordedReplay(dir)));
  TempDir other;
  Write(other / "replay.jsonl", text);
  Played p = PlayReplay(other / "replay.jsonl", c.options);
  EXPECT_EQ(p.status, c.status) << p.err;
  EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayRefusalTest, ::testing::ValuesIn(kRefusals),
                         test::CaseName());

TEST(ReplayTest, TheLastTwentyAreKept) {
  TempDir dir;
  // Files in replays/ that the recorder did not write: never counted, never removed.
  const std::string replays = ReplayRecorder::FolderOf(dir.path());
  std::filesystem::create_directories(replays + "/000031-level2.jsonl");
  Write(replays + "/000001-my-notes.jsonl", "notes");
  Write(replays + "/000002-level2.jsonl.txt", "notes");
  Write(dir / "outside.txt", "not a replay");
  std::filesystem::create_symlink(dir / "outside.txt", replays + "/000003-level2.jsonl");
  std::filesystem::create_symlink(dir / "outside.txt", replays + "/000030-level2.jsonl");
  std::string script = R"({"op":"progress","levelNum":2})"
                       "\n";
  for (int i = 0; i < 23; ++i)
    script += R"({"op":"step","frames":2})"
              "\n"
              R"({"op":"load","scene":1})"
              "\n";
  script += R"({"op":"step","frames":2})"
            "\n";
  auto r = testing::RunScenario(script, RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files = ReplayRecorder::List(dir.path());
  ASSERT_EQ(files.size(), 20u);
  // Number 3 is a link's name, so the third game took number 4.
  EXPECT_EQ(std::filesystem::path(files.front()).filename(), "000006-level2.jsonl");
  EXPECT_EQ(std::filesystem::path(files.back()).filename(), "000025-level2.jsonl");
  EXPECT_EQ(Read(replays + "/000001-my-notes.jsonl"), "notes");
  EXPECT_EQ(Read(replays + "/000002-level2.jsonl.txt"), "notes");
  EXPECT_TRUE(std::filesystem::is_symlink(replays + "/000003-level2.jsonl"));
  EXPECT_TRUE(std::filesystem::is_symlink(replays + "/000030-level2.jsonl"));
  EXPECT_TRUE(std::filesystem::is_directory(replays + "/000031-level2.jsonl"));
  EXPECT_EQ(Read(dir / "outside.txt"), "not a replay");
  // Each ends with the load that ended its game, and plays on its own.
  std::string last = Read(files[10]);
  EXPECT_NE(last.find(R"({"op":"load","scene":1})"), std::string::npos);
  Played p = PlayReplay(files[10]);
  EXPECT_EQ(p.status, 0) << p.err;
}

// Past number 999999 the names grow a digit: a new game never takes the place of a kept one,
// and the oldest go first as before.
TEST(ReplayTest, NumbersNeverWrapOntoAKeptReplay) {
  TempDir dir;
  const std::string replays = ReplayRecorder::FolderOf(dir.path());
  std::filesystem::create_directories(replays);
  Write(replays + "/999999-level2.jsonl", "# kept\n");
  auto r = testing::RunScenario(R"({"op":"progress","levelNum":2}
{"op":"step","frames":2}
{"op":"load","scene":1}
{"op":"step","frames":2}
)",
                                RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const std::string& f : ReplayRecorder::List(dir.path()))
    names.push_back(std::filesystem::path(f).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"999999-level2.jsonl", "1000000-level2.jsonl",
                                             "1000001-level2.jsonl"}));
  EXPECT_EQ(Read(replays + "/999999-level2.jsonl"), "# kept\n");
}

// Lines that no recording holds, in a file with a replay header: refused with their line
// before anything runs, by `crosswell run` and by the replay window alike. Nothing is written
// (a shared replay's screenshot once replaced a file of the player's), and a replay runs no
// longer than a recording can.
struct ForeignLine {
  const char* name;
  const char* line;  // @FILE@ is a file of the player's
  bool atStart;      // before the header rather than at the end
  const char* message;
};

const ForeignLine kForeignLines[] = {
    {"a screenshot", R"({"op":"screenshot","path":"@FILE@"})", false,
     R"("screenshot" is not part of one)"},
    {"a screenshot before the header", R"({"op":"screenshot","path":"@FILE@"})", true,
     R"("screenshot" is not part of one)"},
    {"a dump", R"({"op":"dump"})", false, R"("dump" is not part of one)"},
    {"endless frames", R"({"op":"step","frames":2147483647})", false, "more than 2160000 frames"},
    {"frames past a recording's", R"({"op":"step","frames":2159800})", false,
     "more than 2160000 frames"},
};

void PrintTo(const ForeignLine& c, std::ostream* os) {
  *os << c.name;
}

class ReplayForeignLineTest : public ::testing::TestWithParam<ForeignLine> {};

TEST_P(ReplayForeignLineTest, IsRefusedWithItsLineAndNothingIsWritten) {
  const ForeignLine& c = GetParam();
  TempDir dir;
  std::string text = Read(RecordedReplay(dir));
  TempDir other;
  const std::string mine = other / "notes.txt";
  Write(mine, "the player's notes");
  std::string line = c.line;
  if (size_t at = line.find("@FILE@"); at != std::string::npos) line.replace(at, 6, mine);
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  text = c.atStart ? line + "\n" + text : text + line + "\n";
  const std::string where = ":" + std::to_string(c.atStart ? 1 : lines + 1) + ": ";
  Write(other / "replay.jsonl", text);

  Played p = PlayReplay(other / "replay.jsonl");
  EXPECT_EQ(p.status, 2) << p.err;
  EXPECT_NE(p.err.find(where), std::string::npos) << p.err;
  EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
  EXPECT_EQ(Read(mine), "the player's notes");

  if (!c.atStart) {
    std::string why;
    EXPECT_FALSE(CheckReplayFile(other / "replay.jsonl", &why));
    EXPECT_NE(why.find(where), std::string::npos) << why;
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayForeignLineTest, ::testing::ValuesIn(kForeignLines),
                         test::CaseName());

// Fields of the wrong kind in a replay's header or screen: both readers refuse them with a
// message (the replay window once stopped on an uncaught exception).
struct IllTypedField {
  const char* name;
  const char* from;
  const char* to;
  const char* message;
};

const IllTypedField kIllTypedFields[] = {
    {"a numeric version", "\"version\":\"", "\"version\":1,\"was\":\"",
     R"(field "version" must be a string)"},
    {"a width as text", "\"width\":1080", "\"width\":\"1080\"",
     R"(field "width" must be a whole number)"},
    {"a seed as text",
     "\"seed\":", "\"seed\":\"1\",\"was\":", R"(field "seed" must be a whole number from 0 up)"},
    {"a huge time scale", "\"timeScale\":", "\"timeScale\":1e300,\"was\":",
     R"(field "timeScale" must be between 0 and 100)"},
};

void PrintTo(const IllTypedField& c, std::ostream* os) {
  *os << c.name;
}

class ReplayIllTypedFieldTest : public ::testing::TestWithParam<IllTypedField> {};

TEST_P(ReplayIllTypedFieldTest, IsRefusedByBothReaders) {
  const IllTypedField& c = GetParam();
  TempDir dir;
  std::string text = Read(RecordedReplay(dir));
  size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
  text.replace(at, std::string(c.from).size(), c.to);
  TempDir other;
  Write(other / "replay.jsonl", text);
  std::string why;
  EXPECT_FALSE(CheckReplayFile(other / "replay.jsonl", &why));
  EXPECT_NE(why.find(c.message), std::string::npos) << why;
  Played p = PlayReplay(other / "replay.jsonl");
  EXPECT_EQ(p.status, 2) << p.err;
  EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayIllTypedFieldTest, ::testing::ValuesIn(kIllTypedFields),
                         test::CaseName());

}  // namespace
}  // namespace cw
