// The desktop window as a player meets it: the real program (this build, with its sanitizers)
// in a virtual X display of its own, with each renderer (`raster`, our rasteriser drawing into
// the window's surface, `accelerated`, the GPU's path through SDL, and `auto`), is played by keys
// and clicks through Play, the sign-in sheet, "Let's play", a few pieces, pause, settings, "How to
// score", back, and on to a game over. At fixed moments (each panel settled) the window's
// picture, read back from the display, must match the runner's picture of the same moment
// within a small tolerance: the start scene and the sign-in sheet as the runner draws them, and
// the game's moments from the replay that the window recorded of that very game, run again in
// the runner and drawn where the window's picture was taken. A crash, a sanitizer report or a
// mismatch fails the test and keeps the pictures (the failure names the folder).
//
// The moments are found without fixed sleeps: the test waits (up to a generous limit) until
// the window's picture has changed from the last moment and then stays the same.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/game_ops.h"
#include "app/runner.h"
#include "backend/png_writer.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/store_sheet.h"
#include "support/case_name.h"
#include "support/png_image.h"
#include "support/temp_dir.h"
#include "support/x_window.h"

namespace cw {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kWidth = 540, kHeight = 960;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Share of pixels whose largest channel difference exceeds `threshold`.
double Differing(const Picture& a, const Picture& b, int threshold) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 1;
  size_t over = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(static_cast<int>(a.rgba[i + c]) - b.rgba[i + c]));
    if (worst > threshold) ++over;
  }
  return static_cast<double>(over) / static_cast<double>(a.rgba.size() / 4);
}

// A child process, ended (and waited for) with the object unless it ended by itself.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(SIGKILL); }

  // Runs argv with `env` added to this process's environment; standard error (and output) go
  // to `log` when it is given.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& log, int outFd = -1) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      if (!log.empty()) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
          dup2(fd, 2);
          if (outFd < 0) dup2(fd, 1);
        }
      }
      if (outFd >= 0) dup2(outFd, 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return true;
  }
  // Sends `sig` and waits up to `limit` for the end; the exit status, or -1.
  int Stop(int sig, std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (pid_ <= 0) return status_;
    kill(pid_, sig);
    return Wait(limit);
  }
  int Wait(std::chrono::seconds limit) {
    if (pid_ <= 0) return status_;
    const auto end = Clock::now() + limit;
    for (;;) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid_ = 0;
        return status_;
      }
      if (Clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
        pid_ = 0;
        return status_ = -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool running() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = 0;
      return false;
    }
    return true;
  }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A virtual display of its own (Xvfb picks a free number), with the window of the program.
class VirtualDisplay {
 public:
  bool Start(const std::string& dir) {
    xvfb_ = std::make_unique<testing::XServer>(1280, 1200, dir + "/xvfb.log");
    name_ = xvfb_->display();
    if (name_.empty()) return false;
    reader_ = std::make_unique<testing::XWindowReader>(name_);
    return reader_->ok();
  }
  const std::string& name() const { return name_; }

  // The program's window, once it is shown at the size asked for (up to `limit`).
  bool FindWindow(Child& program, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && program.running()) {
      window_ = reader_->Find("Crosswell", kWidth, kHeight);
      if (window_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  Picture Grab() {
    Picture p;
    if (!reader_->Read(window_, p.width, p.height, p.rgba)) p = {};
    return p;
  }

  // xdotool, at this display and window.
  bool Do(const std::string& args) {
    const std::string command = "DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  bool Key(const std::string& key) {
    return Do("key --window " + std::to_string(window_) + " " + key);
  }
  bool Click(float x, float y) {
    return Do("mousemove --window " + std::to_string(window_) + " " +
              std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
              " click 1");
  }

 private:
  std::unique_ptr<testing::XServer>
      xvfb_;  // ended last, after the reader has closed its connection
  std::string name_;
  std::unique_ptr<testing::XWindowReader> reader_;
  unsigned long window_ = 0;
};

// ---- The runner's side: pictures of the same moments, and where buttons are.

struct RunnerView {
  int status = 0;
  std::string err;
  std::vector<Picture> shots;         // in the order of the script's `shot` lines
  std::map<std::string, Vec2> where;  // button centres, pixels from the top left
};

// A picture taken while a replay plays (a replay holds only what was recorded, so no `shot`
// line can go into it): when its n-th `key` line (counted from 1) has been read, or, with
// `afterKey`, the first input line after it. An input line only queues input for the next
// frame, so the picture is the one just before that input.
struct ShotAt {
  int key;
  bool afterKey;
};

// Runs `script` at the window's size as a desktop (mouse and keys, one pixel a point). Besides
// the runner's ops: `shot` keeps the picture, `where` {"button"} keeps a button's centre, and
// `sheet` puts the store's sign-in sheet up. For a replay, pictures are kept at `at` and at its
// end instead.
RunnerView RunView(const std::string& script, const std::vector<ShotAt>& at = {},
                   bool atEnd = false) {
  testing::TempDir dir;
  const std::string file = dir / "view.jsonl";
  { std::ofstream(file) << script; }
  RunnerOptions options;
  options.file = file;
  options.width = kWidth;
  options.height = kHeight;
  options.assetsDir = std::string(CW_SOURCE_DIR) + "/assets";
  RunnerView view;
  RunnerHooks hooks;
  auto shot = [&view](ScenarioRunner& runner) {
    DrawList list;
    runner.engine().BuildDrawList(list);
    Picture p;
    std::string error;
    if (RenderOffscreen(list, p.rgba, &error)) {
      p.width = list.width;
      p.height = list.height;
    }
    view.shots.push_back(std::move(p));
  };
  int keys = 0;
  size_t next = 0;
  hooks.setUp = [&](ScenarioRunner& runner) {
    runner.AddOp("shot", true, [&](const json&) { shot(runner); });
    runner.OnLineDone([&](const std::string& op, const json&, const std::string&) {
      const bool input = op == "key" || op == "mouse" || op == "touch" || op == "click";
      if (op == "key") ++keys;
      const bool nthKey = next < at.size() && op == "key" && keys == at[next].key;
      if (input && next < at.size() &&
          (at[next].afterKey ? keys >= at[next].key && !nthKey : nthKey)) {
        shot(runner);
        ++next;
      }
    });
    runner.AddOp("where", true, [&](const json& line) {
      const std::string name = ScenarioRunner::String(line, "button");
      Button* button = runner.engine().FindButton(name);
      if (!button) return;
      for (const UIElement& el : LayoutUI(runner.engine(), kWidth, kHeight))
        if (el.object == &button->gameObject()) view.where[name] = el.toScreen.Apply({0, 0});
    });
    runner.AddOp("sheet", true, [&runner](const json& line) {
      MakeStoreSheet(runner.engine(), ScenarioRunner::String(line, "account"), [](bool) {});
    });
  };
  if (atEnd) hooks.done = [&](ScenarioRunner& runner, int) { shot(runner); };
  std::ostringstream out, err;
  view.status = RunGameScenario(options, out, err, hooks);
  view.err = err.str();
  return view;
}

// ---- The session.

class WindowSession {
 public:
  WindowSession(std::string renderer, std::string dir)
      : renderer_(std::move(renderer)), dir_(std::move(dir)) {}

  bool Start() {
    if (!display_.Start(dir_)) return Fail("no virtual display (Xvfb) could start");
    { std::ofstream(dir_ + "/lsan.supp") << "leak:libdbus\nleak:libfontconfig\nleak:libX11\n"; }
    const std::string log = dir_ + "/program.log";
    const bool ok = program_.Start(
        {CW_CROSSWELL_BINARY, "--renderer", renderer_, "--size", "540x960", "--seed", "7",
         "--data-dir", dir_ + "/data"},
        {"DISPLAY=" + display_.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
         "LSAN_OPTIONS=suppressions=" + dir_ + "/lsan.supp",
         // The GPU's driver (Mesa's, loaded and unloaded by SDL) leaves allocations that
         // LeakSanitizer can no longer name: with it, only the leak check is off.
         std::string("ASAN_OPTIONS=abort_on_error=1:detect_leaks=") +
             (renderer_ == "accelerated" ? "0" : "1"),
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"},
        log);
    if (!ok) return Fail("the program could not start");
    if (!display_.FindWindow(program_, std::chrono::seconds(60)))
      return Fail("the window did not show at 540 x 960");
    return true;
  }

  // Waits until the picture differs from the last moment's and then stays the same for
  // `still` (within a few pixels that breathe: a second, longer than a panel's animation and
  // than a stall of a loaded machine is likely to be); keeps it as the moment `name`. With
  // `like`, the picture must also come near it (the same screen, give or take what lies under
  // a panel's backdrop).
  bool Settle(const std::string& name, const Picture* like = nullptr,
              std::chrono::milliseconds still = std::chrono::milliseconds(1000)) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    Picture last;
    auto since = Clock::now();
    bool moved = last_.rgba.empty();
    while (Clock::now() < end) {
      if (!program_.running()) return Fail("the program ended before " + name);
      Picture now = display_.Grab();
      if (!moved && Differing(now, last_, 16) > 0.002) moved = true;
      if (last.rgba.empty() || Differing(now, last, 16) > 0.0005) {
        last = std::move(now);
        since = Clock::now();
      } else if (moved && Clock::now() - since >= still &&
                 (!like || Differing(last, *like, 40) < 0.06)) {
        last_ = last;
        moments_.push_back({name, last});
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    moments_.push_back({name + "_unsettled", last});
    return Fail("the picture never settled at " + name);
  }

  VirtualDisplay& display() { return display_; }
  Child& program() { return program_; }
  struct Moment {
    std::string name;
    Picture picture;
  };
  const std::vector<Moment>& moments() const { return moments_; }
  const std::string& fault() const { return fault_; }
  bool Fail(const std::string& why) {
    if (fault_.empty()) fault_ = why;
    return false;
  }
  const Picture& last() const { return last_; }

 private:
  std::string renderer_, dir_;
  VirtualDisplay display_;
  Child program_;
  Picture last_;
  std::vector<Moment> moments_;
  std::string fault_;
};

void Keep(const std::string& path, const Picture& p) {
  std::string error;
  if (!p.rgba.empty()) WritePng(path, p.width, p.height, p.rgba.data(), &error);
}

class WindowTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowTest, PlaysThroughEveryPanelAsTheRunnerDrawsIt) {
  for (const char* tool : {"Xvfb", "xdotool"})
    ASSERT_TRUE(OnPath(tool)) << tool << " is missing: scripts/deps.sh window installs it";
  const std::string renderer = GetParam();
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("crosswell-window-" + renderer + "-" + std::to_string(getpid())))
                              .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  // Where the buttons are, from the runner: the start scene's, the sheet's and the game's.
  RunnerView start = RunView(R"({"op":"screen","touch":false,"pixelsPerPoint":1}
{"op":"store","account":null}
{"op":"load","scene":0}
{"op":"step","frames":60}
{"op":"shot"}
{"op":"where","button":"Start"}
{"op":"sheet","account":"local-player-0001"}
{"op":"step","frames":30}
{"op":"shot"}
{"op":"where","button":"StoreSignIn"}
{"op":"load","scene":1}
{"op":"progress","levelNum":1}
{"op":"step","frames":30}
{"op":"shot"}
)");
  ASSERT_EQ(start.status, 0) << start.err;
  RunnerView game = RunView(R"({"op":"screen","touch":false,"pixelsPerPoint":1}
{"op":"progress","levelNum":2}
{"op":"step","frames":60}
{"op":"click","button":"Pause"}
{"op":"step","frames":30}
{"op":"where","button":"Settings"}
{"op":"where","button":"Tutorial"}
{"op":"shot"}
{"op":"click","button":"Settings"}
{"op":"step","frames":30}
{"op":"shot"}
{"op":"click","button":"CloseSettings"}
{"op":"step","frames":30}
{"op":"click","button":"Tutorial"}
{"op":"step","frames":30}
{"op":"shot"}
{"op":"load","scene":1}
{"op":"progress","levelNum":1}
{"op":"step","frames":2}
{"op":"click","button":"Read"}
{"op":"step","frames":2}
{"op":"blocks","well":"N","cells":[[0,0],[1,0],[2,0],[3,0],[0,1],[1,1],[2,1],[3,1],[0,2],[1,2],[2,2],[3,2],[0,3],[1,3],[2,3],[3,3],[0,4],[1,4],[2,4],[3,4],[0,5],[1,5],[2,5],[3,5],[0,6],[1,6],[2,6],[3,6],[0,7],[1,7],[2,7],[3,7],[0,8],[1,8],[2,8],[3,8],[0,9],[1,9],[2,9],[3,9],[0,10],[1,10],[2,10],[3,10]]}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"shot"}
)");
  ASSERT_EQ(game.status, 0) << game.err;
  for (const char* b : {"Start", "StoreSignIn"}) ASSERT_TRUE(start.where.count(b)) << b;
  for (const char* b : {"Settings", "Tutorial"}) ASSERT_TRUE(game.where.count(b)) << b;

  WindowSession s(renderer, dir);
  ASSERT_EQ(start.shots.size(), 3u);
  ASSERT_EQ(game.shots.size(), 4u);
  const Picture &atStart = start.shots[0], &atSheet = start.shots[1], &atRules = start.shots[2];
  const Picture &atPause = game.shots[0], &atSettings = game.shots[1], &atScore = game.shots[2],
                &atOver = game.shots[3];
  bool ok = s.Start() && s.Settle("start", &atStart);
  VirtualDisplay& d = s.display();
  // Play, then "Sign in" on the sheet: the game opens with "How to play".
  ok = ok && d.Click(start.where["Start"].x, start.where["Start"].y) &&
       s.Settle("sign_in", &atSheet);
  ok = ok && d.Click(start.where["StoreSignIn"].x, start.where["StoreSignIn"].y) &&
       s.Settle("instructions", &atRules);
  // "Let's play" (Enter), a few pieces dropped, then pause, settings, back, "How to score",
  // back. Each key is one `key` line of the replay, which the moments are found by.
  ok = ok && d.Key("Return");
  for (int i = 0; ok && i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ok = d.Key("Down");
  }
  ok = ok && d.Key("Escape") && s.Settle("pause", &atPause);  // after key 5
  ok = ok && d.Click(game.where["Settings"].x, game.where["Settings"].y) &&
       s.Settle("settings", &atSettings);
  ok = ok && d.Key("Escape") && s.Settle("pause_again", &atPause);  // after key 6
  ok = ok && d.Click(game.where["Tutorial"].x, game.where["Tutorial"].y) &&
       s.Settle("how_to_score", &atScore);
  ok = ok && d.Key("Escape") && s.Settle("back", &atPause);  // after key 7
  // Resume, then drop pieces (by Down: Space would press the end panel's button) until the
  // game is over: the picture then comes near the runner's game over and stays still (give or
  // take the glow of what stands above the line).
  ok = ok && d.Key("Escape");
  bool over = false;
  for (int i = 0; ok && !over && i < 60; ++i) {
    ok = d.Key("Down");
    // Watch for a second and a half: over once near the game over and still for a second.
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    Picture still;
    auto since = Clock::now();
    while (ok && !over && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      Picture now = d.Grab();
      if (Differing(now, atOver, 40) >= 0.06 || Differing(now, still, 16) > 0.003) {
        still = std::move(now);
        since = Clock::now();
      } else if (Clock::now() - since >= std::chrono::seconds(1)) {
        over = true;
      }
    }
  }
  if (ok && !over) s.Fail("no game over after 60 pieces");
  ok = ok && over && s.Settle("game_over", &atOver, std::chrono::milliseconds(300));
  if (!over) s.Settle("not_over");
  // A player closes the window (the window system's close asks the program to quit, as this
  // signal does); the program ends as it would, and its sanitizers report at its end.
  const int status = s.program().running() ? s.program().Stop(SIGTERM) : s.program().Wait({});
  const std::string log = ReadFile(dir + "/program.log");
  for (const auto& [name, guide] : {std::pair<const char*, const Picture*>{"start", &atStart},
                                    {"sign_in", &atSheet},
                                    {"instructions", &atRules},
                                    {"pause", &atPause},
                                    {"settings", &atSettings},
                                    {"how_to_score", &atScore},
                                    {"game_over", &atOver}})
    Keep(dir + "/guide-" + name + ".png", *guide);
  for (const auto& m : s.moments()) Keep(dir + "/window-" + m.name + ".png", m.picture);
  EXPECT_EQ(s.fault(), "") << "pictures and the program's log in " << dir;
  EXPECT_EQ(status, 0) << "the program's log: " << dir << "/program.log";
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  if (!ok) return;

  // The runner's pictures of the same moments.
  std::vector<std::pair<std::string, Picture>> want = {{"start", start.shots.at(0)},
                                                       {"sign_in", start.shots.at(1)}};
  std::string replayFile;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/data/replays"))
    replayFile = e.path().string();  // the one game played
  ASSERT_FALSE(replayFile.empty()) << "the window kept no replay";
  // Key 1 is "Let's play", 5 the pause, 6 back from the settings, 7 back from "How to score".
  RunnerView replay =
      RunView(ReadFile(replayFile), {{1, false}, {5, true}, {6, false}, {7, false}}, true);
  ASSERT_EQ(replay.status, 0) << replay.err;
  ASSERT_EQ(replay.shots.size(), 5u);
  const char* names[] = {"instructions", "pause", "settings", "how_to_score", "game_over"};
  for (size_t i = 0; i < 5; ++i) want.emplace_back(names[i], replay.shots[i]);

  for (const auto& [name, picture] : want) {
    Keep(dir + "/runner-" + name + ".png", picture);
    const Picture* got = nullptr;
    for (const auto& m : s.moments())
      if (m.name == name) got = &m.picture;
    ASSERT_NE(got, nullptr) << name;
    const double differing = Differing(*got, picture, 40);
    EXPECT_LT(differing, 0.01) << name << ": " << differing * 100
                               << "% of the pixels differ; the pictures are in " << dir;
  }
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// `auto` is what a player gets by default: in a virtual display (software GL only) it is our
// rasteriser, as on a desktop without a GPU.
INSTANTIATE_TEST_SUITE_P(Renderers, WindowTest, ::testing::Values("raster", "accelerated", "auto"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           return test::CamelName(p.param);
                         });

}  // namespace
}  // namespace cw
