// A save that fails is told on screen, once, with its reason, and the game goes on: in a game
// whose save file cannot be replaced, when the browser reports a failed write, and end to end
// in the program with a data folder that it may not write to.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "scenes/notice.h"
#include "support/game_fixture.h"
#include "support/play.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing::Game;
using testing::GameOptions;
using testing::SavedProgress;

SaveNotice& NoticeOf(Game& game) {
  auto* notice = game.engine().FindComponent<SaveNotice>();
  EXPECT_NE(notice, nullptr);
  return *notice;
}

// The save file's place is taken by a folder, so every save fails at its rename, whoever runs
// the test (permissions do not stop the superuser).
void BlockTheSaveFile(Game& game) {
  const std::string file = game.dataDir() + "/game_SaveData/inventory.txt";
  fs::remove(file);
  fs::create_directories(file + "/in-the-way");
}

void Mute(Game& game) {
  game.manager()->Mute();
  game.Step();
}

TEST(SaveNoticeTest, AFailedSaveIsToldOnceWithItsReasonAndPlayGoesOn) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  SaveNotice& notice = NoticeOf(game);
  EXPECT_FALSE(notice.told());
  EXPECT_FALSE(notice.shown());

  BlockTheSaveFile(game);
  Mute(game);
  EXPECT_TRUE(notice.shown());
  EXPECT_EQ(notice.reason(), "Is a directory");
  EXPECT_EQ(game.level()->volume, 0.0f) << "the change itself stands for this run";
  EXPECT_FALSE(game.manager()->gamePause) << "play goes on";
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  bool logged = false;
  for (const std::string& line : game.log().captured())
    logged |= line.find("not saved") != std::string::npos;
  EXPECT_TRUE(logged);

  // It leaves by itself on real time, also while the game is paused.
  game.manager()->Pause();
  // One frame has run since the failure.
  const int end = static_cast<int>((2 * SaveNotice::kFadeSeconds + SaveNotice::kShownSeconds) * 60);
  game.Step(end - 3);
  EXPECT_TRUE(notice.shown());
  game.Step(4);
  EXPECT_FALSE(notice.shown());

  // Further failures are not told again, in this scene or the next.
  Mute(game);
  EXPECT_FALSE(notice.shown());
  game.engine().LoadScene(kGameScene);
  game.Step(2);
  Mute(game);
  EXPECT_FALSE(NoticeOf(game).shown());
  EXPECT_EQ(&NoticeOf(game), &notice) << "one notice for the whole run";
}

TEST(SaveNoticeTest, AFailureTheBrowserReportsLaterIsToldToo) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  game.storage().ReportWriteFailure("the browser did not keep the files: QuotaExceededError");
  game.Step();
  SaveNotice& notice = NoticeOf(game);
  EXPECT_TRUE(notice.shown());
  EXPECT_EQ(notice.reason(), "QuotaExceededError");
  EXPECT_TRUE(SavedProgress(game).has_value());
}

TEST(SaveNoticeTest, TheNoticeTakesNoTapAwayFromWhatLiesUnderIt) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  game.storage().ReportWriteFailure("x: No space left on device");
  game.Step(30);
  ASSERT_TRUE(NoticeOf(game).shown());
  const int w = 1080, h = 1920;
  std::vector<UIElement> layout = LayoutUI(game.engine(), w, h);
  bool found = false;
  for (const UIElement& el : layout) {
    if (el.object->name() != "SaveNoticeFace") continue;
    found = true;
    Vec2 centre = el.toScreen.Apply({0, 0});
    GameObject* hit = HitTestUI(layout, {centre.x, static_cast<float>(h) - centre.y}, h);
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->Parent())
      EXPECT_NE(t->gameObject().name(), "SaveNotice") << "the notice caught the tap";
  }
  EXPECT_TRUE(found);
}

TEST(SaveNoticeTest, ReasonsAreWordedForOneLine) {
  const struct {
    const char* why;
    const char* reason;
  } cases[] = {
      {"cannot create /d/game_SaveData/inventory.txt.tmp-7: No space left on device",
       "No space left on device"},
      {"cannot create the folder /d/game_SaveData: Read-only file system", "Read-only file system"},
      {"storage refused the write.", "Storage refused the write"},
      {"", "The file could not be written"},
      {"x: a reason far too long to stand on one line of the notice card at all",
       "A reason far too long to stand on one..."},
  };
  for (const auto& c : cases) EXPECT_EQ(NoticeReason(c.why), c.reason) << c.why;
}

// ---- End to end: the program with a data folder that it may not write to --------------------

// Runs the program on `script` with this data folder, as an ordinary user when the tests run as
// the superuser (whom permissions do not stop). Returns standard output; -1 status when it
// could not be run.
struct ProgramRun {
  int status = -1;
  std::vector<nlohmann::json> dumps;
};

ProgramRun RunProgram(const testing::TempDir& dir, const std::string& dataDir,
                      const std::string& script) {
  const std::string file = dir / "scenario.jsonl";
  { std::ofstream(file) << script; }
  std::string prefix;
  if (::geteuid() == 0) prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const std::string command = prefix + CW_CROSSWELL_BINARY + " run " + file + " --data-dir " +
                              dataDir + " 2>" + (dir / "stderr.txt");
  ProgramRun run;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return run;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  int status = ::pclose(out);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    run.dumps.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}

TEST(SaveNoticeProgramTest, AReadOnlyDataFolderIsToldAndTheGamePlaysOn) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs setpriv to run the program as an ordinary user";
  testing::TempDir dir;
  const std::string data = dir / "data";
  const std::string save = data + "/game_SaveData/inventory.txt";
  fs::create_directories(data + "/game_SaveData");
  const std::string bytes = EncodeRecordStream(ProgressToJson(ProgressData{3, 5, 3, 1}));
  ASSERT_TRUE(Storage::WriteFileAtomic(save, bytes));
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.path(), readOnly | fs::perms::owner_write);  // the script is readable
  for (const std::string& p : {data, data + "/game_SaveData"}) fs::permissions(p, readOnly);

  auto run = RunProgram(dir, data, R"({"op":"step"}
{"op":"dump"}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Mute"}
{"op":"step"}
{"op":"dump"}
{"op":"click","button":"Mute"}
{"op":"step","frames":600}
{"op":"dump"}
)");
  for (const std::string& p : {data, data + "/game_SaveData"}) fs::permissions(p, fs::perms::all);
  std::ifstream err(dir / "stderr.txt");
  std::string errText((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  ASSERT_EQ(run.status, 0) << errText;
  ASSERT_EQ(run.dumps.size(), 3u) << errText;
  EXPECT_TRUE(run.dumps[0]["notice"].is_null()) << "nothing to tell before a save";
  const auto& told = run.dumps[1];
  EXPECT_EQ(told["notice"]["shown"], true) << told.dump();
  EXPECT_EQ(told["notice"]["title"], SaveNotice::kTitle);
  EXPECT_EQ(told["notice"]["reason"], "Permission denied");
  EXPECT_EQ(told["progress"]["volume"], 0.0);
  const auto& later = run.dumps[2];
  EXPECT_EQ(told["frame"], 42);
  EXPECT_EQ(later["frame"], 642) << "the game ran on";
  EXPECT_EQ(later["progress"]["volume"], 1.0) << "the second mute took effect in play";
  EXPECT_EQ(later["notice"]["shown"], false) << "told once, then gone";
  EXPECT_EQ(Storage::ReadFile(save), bytes) << "the file on disk is untouched";
}

}  // namespace
}  // namespace cw
