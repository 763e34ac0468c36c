// The game in progress comes back: a game left by closing the program, or by a kill, is rebuilt
// from its journal at the next entry into the game scene, exactly (wells, piece, score, combo,
// multipliers, preview, bombs), paused on its pause panel; a journal that cannot be used is
// kept aside and the level starts fresh with nothing else lost; a game that ended does not
// come back.
#include "app/game_journal.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/replay_recorder.h"
#include "platform/storage.h"
#include "support/case_name.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Level 3 with 4 bombs: an I piece, an O and an L clear a row of the north well (10 points,
// combo 2, the multipliers moved), a turn of the hub, and the next piece halfway down.
const std::string kPlay = R"({"op":"progress","levelNum":3,"boomNum":4}
{"op":"pieces","sequence":["O","L","T","S","Z"]}
{"op":"step","frames":30}
{"op":"key","key":"Left"}
{"op":"step","frames":2}
{"op":"key","key":"Down"}
{"op":"step","frames":120}
{"op":"key","key":"Right"}
{"op":"step","frames":2}
{"op":"key","key":"Down"}
{"op":"step","frames":120}
{"op":"key","key":"Left"}
{"op":"step","frames":2}
{"op":"key","key":"Down"}
{"op":"step","frames":120}
{"op":"key","key":"Q"}
{"op":"step","frames":50}
)";

const std::string kComeBack = R"({"op":"step"}
{"op":"dump"}
)";

// What must come back exactly.
json Kept(const json& dump) {
  const json& g = dump["game"];
  return {{"wells", dump["wells"]},
          {"score", g["score"]},
          {"combo", g["combo"]},
          {"coefficients", g["coefficients"]},
          {"levelNum", g["levelNum"]},
          {"piece", dump["piece"]},
          {"preview", dump["preview"]},
          {"plane", dump["spawner"]["plane"]},
          {"bombs", dump["progress"]["boomNum"]}};
}

std::string Log(const json& dump) {
  std::string all;
  for (const json& line : dump["log"]) all += line.get<std::string>() + "\n";
  return all;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

testing::ScenarioResult Play(const std::string& script, const std::string& data) {
  return testing::RunScenario(script, RunnerOptions{.dataDir = data});
}

// `killed`: the last frames of the falling piece's fall (at most a quarter second) may be lost;
// where it is, which it is, and everything else is exact.
void ExpectBackAsItWas(const json& before, const std::string& data, bool killed = false) {
  auto back = Play(kComeBack, data);
  ASSERT_EQ(back.status, 0) << back.err;
  ASSERT_EQ(back.dumps.size(), 1u);
  const json& d = back.dumps[0];
  json want = Kept(before), got = Kept(d);
  if (killed) {
    EXPECT_EQ(got["piece"]["template"], want["piece"]["template"]);
    EXPECT_NEAR(got["piece"]["position"][1].get<double>(), want["piece"]["position"][1], 1.0);
    want.erase("piece");
    got.erase("piece");
  }
  EXPECT_EQ(got, want);
  EXPECT_GT(Kept(before)["score"], 0) << "the game scored before it was left";
  EXPECT_EQ(d["game"]["gamePause"], true);
  EXPECT_EQ(d["panels"]["pause"], true) << "it waits on its pause panel";
  EXPECT_NE(Log(d).find("journal: the game in progress is back"), std::string::npos) << Log(d);
}

TEST(GameJournalTest, AGameLeftByClosingComesBackExactlyOnItsPausePanel) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  auto left = Play(kPlay + R"({"op":"dump"}
)",
                   data);
  ASSERT_EQ(left.status, 0) << left.err;
  ASSERT_FALSE(Read(JournalFileOf(data)).empty());
  ExpectBackAsItWas(left.dumps[0], data);

  // It plays on as one game: its replay, closed again, plays back to the end in the runner.
  auto on = Play(R"({"op":"step","frames":20}
{"op":"click","button":"Resume"}
{"op":"step","frames":200}
{"op":"dump"}
)",
                 data);
  ASSERT_EQ(on.status, 0) << on.err;
  EXPECT_EQ(on.dumps[0]["game"]["gamePause"], false);
  auto replays = fs::directory_iterator(data + "/replays");
  std::vector<std::string> files;
  for (const auto& f : replays) files.push_back(f.path().string());
  ASSERT_EQ(files.size(), 1u) << "the game went on in the replay it began";
  RunnerOptions replay{.file = files[0]};
  auto played = testing::RunScenarioFileInProcess(replay);
  EXPECT_EQ(played.status, 0) << played.err;
}

// A journal that does not name its replay goes on in a new one, numbered as any new replay:
// after the newest kept, never wrapping onto a number that is taken.
TEST(GameJournalTest, AJournalWithoutItsReplaysNameGoesOnInANewReplayAfterTheKeptOnes) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  auto left = Play(kPlay, data);
  ASSERT_EQ(left.status, 0) << left.err;
  const std::string journal = Read(JournalFileOf(data));
  ASSERT_EQ(journal.rfind("# ", 0), 0u) << journal;
  Write(JournalFileOf(data), journal.substr(journal.find('\n') + 1));
  const std::string replays = data + "/replays";
  for (const auto& f : fs::directory_iterator(replays)) fs::remove(f.path());
  Write(replays + "/999999-level3.jsonl", "# kept\n");

  auto back = Play(kComeBack, data);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(Log(back.dumps[0]).find("journal: the game in progress is back"), std::string::npos);
  std::vector<std::string> names;
  for (const std::string& f : ReplayRecorder::List(data))
    names.push_back(fs::path(f).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"999999-level3.jsonl", "1000000-level3.jsonl"}));
  EXPECT_EQ(Read(replays + "/999999-level3.jsonl"), "# kept\n");
}

// Left in the settings with the sound, the music and the motion just switched: each stays as
// the player left it (playing the journal's presses of the switches again must not flip them
// back), and the game comes back on its pause panel.
TEST(GameJournalTest, LeftInTheSettingsItComesBackOnThePausePanelWithTheSoundAsSaved) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  auto left = Play(kPlay + R"({"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Mute"}
{"op":"step"}
{"op":"click","button":"Music"}
{"op":"step"}
{"op":"click","button":"Motion"}
{"op":"step"}
{"op":"dump"}
)",
                   data);
  ASSERT_EQ(left.status, 0) << left.err;
  ASSERT_EQ(left.dumps[0]["progress"]["volume"], 0);
  ASSERT_EQ(left.dumps[0]["audio"]["music"]["playing"], false);
  const json switches = json::parse(Read(data + "/prefs.json"));
  ASSERT_EQ(switches["music"], 0);
  ASSERT_EQ(switches["reduceMotion"], 1);
  auto back = Play(R"({"op":"step","frames":2}
{"op":"dump"}
)",
                   data);
  ASSERT_EQ(back.status, 0) << back.err;
  const json& d = back.dumps[0];
  EXPECT_EQ(Kept(d), Kept(left.dumps[0]));
  EXPECT_EQ(d["progress"]["volume"], 0);
  EXPECT_EQ(d["audio"]["music"]["playing"], false);
  EXPECT_EQ(json::parse(Read(data + "/prefs.json")), switches);
  EXPECT_EQ(d["panels"]["settings"], false);
  EXPECT_EQ(d["panels"]["pause"], true);
  EXPECT_EQ(d["game"]["gamePause"], true);
}

// The program itself, killed with SIGKILL mid-level: after a dump it pauses and runs on (the
// runner reads its whole script first), and is killed once the pause is in the journal.
TEST(GameJournalTest, AProgramKilledMidLevelComesBackExactly) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    std::freopen("/dev/null", "w", stderr);
    ::execl(CW_CROSSWELL_BINARY, CW_CROSSWELL_BINARY, "run", "-", "--data-dir", data.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  const std::string script = kPlay + R"({"op":"dump"}
{"op":"click","button":"Pause"}
{"op":"step","frames":100000000}
)";
  ASSERT_EQ(::write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ::close(in[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  for (int i = 0;
       i < 200 && Read(JournalFileOf(data)).find("\"button\":\"Pause\"") == std::string::npos; ++i)
    ::usleep(50'000);
  ::usleep(200'000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(out[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "killed, not ended";
  json before = json::parse(line, nullptr, false);
  ASSERT_TRUE(before.is_object()) << line;
  ExpectBackAsItWas(before, data, /*killed=*/true);
}

// A journal that cannot be used: kept aside byte for byte, the level starts fresh, the save
// file and the records are as they were, and the log says why.
struct Damage {
  const char* name;
  std::string (*spoil)(std::string journal);
  const char* why;  // in the log line
};

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

const Damage kDamages[] = {
    {"a line that is not JSON",
     [](std::string j) {
       return ReplaceFirst(j, "{\"op\":\"key\"", "{\"op\":key\"\n{\"op\":\"key\"");
     },
     "line"},
    {"another version of the game",
     [](std::string j) { return ReplaceFirst(j, "\"version\":\"", "\"version\":\"9."); },
     "another version"},
    {"a game that went otherwise",
     [](std::string j) {
       // The last check of the wells no longer holds.
       size_t at = j.rfind("\"wells\":\"");
       return j.replace(at + 9, 8, "00000000");
     },
     "went otherwise"},
    {"a game of another level",
     [](std::string j) { return ReplaceFirst(j, "\"levelNum\":3", "\"levelNum\":4"); }, "level 4"},
    {"a game that does not come to the saved progress",
     [](std::string j) { return ReplaceFirst(j, "\"boomNum\":4", "\"boomNum\":3"); },
     "progress saved since"},
    {"a test operation",
     [](std::string j) { return j + "{\"op\":\"blocks\",\"well\":\"N\",\"cells\":[[0,5]]}\n"; },
     "\"blocks\""},
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class DamagedJournalTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedJournalTest, IsKeptAsideAndTheLevelStartsFreshLosingNothingElse) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  ASSERT_EQ(Play(kPlay, data).status, 0);
  const std::string journal = JournalFileOf(data);
  const std::string spoiled = GetParam().spoil(Read(journal));
  { std::ofstream(journal, std::ios::binary) << spoiled; }
  const std::string save = Read(data + "/game_SaveData/inventory.txt");
  const std::string stats = Read(data + "/game_SaveData/stats.json");

  auto fresh = Play(kComeBack, data);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  const json& d = fresh.dumps[0];
  EXPECT_EQ(d["game"]["score"], 0);
  EXPECT_EQ(d["game"]["levelNum"], 3);
  EXPECT_EQ(d["game"]["gamePause"], false) << "a fresh level 3 plays at once";
  for (const char* well : {"E", "S", "W", "N"}) EXPECT_TRUE(d["wells"][well].empty()) << well;
  EXPECT_EQ(Read(journal + ".unreadable"), spoiled);
  EXPECT_EQ(Read(data + "/game_SaveData/inventory.txt"), save) << "bombs and level as they were";
  EXPECT_EQ(Read(data + "/game_SaveData/stats.json"), stats);
  const std::string log = Log(d);
  EXPECT_NE(log.find("journal: " + journal), std::string::npos) << log;
  EXPECT_NE(log.find(GetParam().why), std::string::npos) << log;
  EXPECT_NE(log.find("the level starts fresh"), std::string::npos) << log;
  // The fresh level keeps a journal of its own.
  EXPECT_NE(Read(journal).find("\"op\":\"replay\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Journals, DamagedJournalTest, ::testing::ValuesIn(kDamages),
                         test::CaseName());

TEST(GameJournalTest, ALastLineThatAKillCutShortIsLeftOut) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  auto left = Play(kPlay + "{\"op\":\"dump\"}\n", data);
  ASSERT_EQ(left.status, 0) << left.err;
  { std::ofstream(JournalFileOf(data), std::ios::app) << "{\"op\":\"step\",\"fra"; }
  ExpectBackAsItWas(left.dumps[0], data);
  EXPECT_FALSE(fs::exists(JournalFileOf(data) + ".unreadable"));
}

// A game ended by the player or by the game does not come back.
struct Ending {
  const char* name;
  std::string script;  // after kPlay
  bool journalLeft;    // a new game began (and was left by closing)
};

const Ending kEndings[] = {
    {"title screen",
     R"({"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Exit3"}
{"op":"step","frames":5}
)",
     false},
    {"restart on the pause panel",
     R"({"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Restart3"}
{"op":"step","frames":5}
)",
     true},
    {"game over",
     R"({"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
)",
     false},
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

class EndedGameTest : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedGameTest, DoesNotComeBack) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  auto ended = Play(kPlay + GetParam().script + "{\"op\":\"dump\"}\n", data);
  ASSERT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(!Read(JournalFileOf(data)).empty(), GetParam().journalLeft)
      << "an ended game's journal is emptied";
  if (std::string(GetParam().name) == "game over") {
    ASSERT_EQ(ended.dumps[0]["panels"]["gameOver"], true) << "the stack reached the line";
  }
  auto next = Play(kComeBack, data);
  ASSERT_EQ(next.status, 0) << next.err;
  const json& d = next.dumps[0];
  EXPECT_EQ(d["game"]["score"], 0);
  for (const char* well : {"E", "S", "W", "N"}) EXPECT_TRUE(d["wells"][well].empty()) << well;
  EXPECT_FALSE(fs::exists(JournalFileOf(data) + ".unreadable"));
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedGameTest, ::testing::ValuesIn(kEndings), test::CaseName());

TEST(GameJournalTest, RestartOnThePausePanelStartsTheLevelAgain) {
  testing::TempDir dir;
  auto r = Play(kPlay + R"({"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Restart3"}
{"op":"step","frames":2}
{"op":"dump"}
)",
                dir / "data");
  ASSERT_EQ(r.status, 0) << r.err;
  const json& d = r.dumps[0];
  EXPECT_EQ(d["game"]["levelNum"], 3);
  EXPECT_EQ(d["game"]["score"], 0);
  EXPECT_EQ(d["game"]["gamePause"], false);
  EXPECT_EQ(d["panels"]["pause"], false);
  for (const char* well : {"E", "S", "W", "N"}) EXPECT_TRUE(d["wells"][well].empty()) << well;
}

}  // namespace
}  // namespace cw
