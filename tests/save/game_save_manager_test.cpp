// The save manager on disk: where the file goes, its exact bytes, atomic replacement, loading
// what is present, files that cannot be read (kept aside), and the keep-alive components.
// The record-stream codec itself is tested in save_format_test.cpp.
#include "save/game_save_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/level.h"
#include "save/save_format.h"
#include "support/case_name.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A progress record and its save manager on a bare engine whose data folder is a fresh one.
class SaveManagerTest : public ::testing::Test {
 protected:
  SaveManagerTest() {
    log.echo = false;
    level = &engine.Create("Level").AddComponent<Level>();
    Set(4, 2, 1, 1);
    save = &engine.Create("GameSaveManager").AddComponent<GameSaveManager>();
    save->level = level;
  }

  void Set(int levelNum, int boomNum, int boom2Num, float volume) {
    level->levelNum = levelNum;
    level->boomNum = boomNum;
    level->boom2Num = boom2Num;
    level->volume = volume;
  }
  void ExpectRecord(int levelNum, int boomNum, int boom2Num, float volume) {
    EXPECT_EQ(level->levelNum, levelNum);
    EXPECT_EQ(level->boomNum, boomNum);
    EXPECT_EQ(level->boom2Num, boom2Num);
    EXPECT_EQ(level->volume, volume);
  }
  std::string folder() const { return dir / "game_SaveData"; }
  std::string file() const { return dir / "game_SaveData/inventory.txt"; }
  void WriteFile(const std::string& bytes) {
    fs::create_directories(folder());
    ASSERT_TRUE(Storage::WriteFileAtomic(file(), bytes));
  }

  TempDir dir;
  Log log;
  Storage storage{dir.path()};
  Engine engine{EngineDef{.log = &log, .storage = &storage}};
  Level* level = nullptr;
  GameSaveManager* save = nullptr;
};

TEST_F(SaveManagerTest, PathsAppendToTheDataFolder) {
  EXPECT_EQ(save->SaveFolder(), dir.path() + "/game_SaveData");
  EXPECT_EQ(save->SaveFile(), dir.path() + "/game_SaveData/inventory.txt");
}

TEST_F(SaveManagerTest, LoadWithoutAFileKeepsTheRecordAndCreatesNothing) {
  save->LoadGame();
  ExpectRecord(4, 2, 1, 1);
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_TRUE(log.captured().empty());
}

TEST_F(SaveManagerTest, FirstSaveCreatesTheFolderAndTheFileByteForByte) {
  Set(2, 5, 3, 1);
  save->SaveGame();
  const std::string json = R"({"levelNum":2,"boomNum":5,"boom2Num":3,"volume":1.0})";
  const std::string expected = Bytes({0x00,
                                      0x01,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0xFF,
                                      0xFF,
                                      0xFF,
                                      0xFF,
                                      0x01,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0x00,
                                      0x06,
                                      0x01,
                                      0x00,
                                      0x00,
                                      0x00,
                                      static_cast<int>(json.size())}) +
                               json + Bytes({0x0B});
  EXPECT_EQ(Storage::ReadFile(file()), expected);
  EXPECT_EQ(Entries(folder()), (std::vector<std::string>{"inventory.txt"}));
}

TEST_F(SaveManagerTest, LoadReadsBackWhatWasSaved) {
  Set(7, 0, 2, 0);
  save->SaveGame();
  Set(1, 1, 1, 1);
  save->LoadGame();
  ExpectRecord(7, 0, 2, 0);
}

TEST_F(SaveManagerTest, MembersMissingFromTheFileKeepTheirValues) {
  // Another order, an unknown member, no "boom2Num".
  WriteFile(EncodeRecordStream(R"({"volume":0,"coins":12,"levelNum":9,"boomNum":4})"));
  save->LoadGame();
  ExpectRecord(9, 4, 1, 0);
}

TEST_F(SaveManagerTest, SavesReplaceTheFileAndLeaveNoTemporaryFiles) {
  save->SaveGame();
  const std::string first = Storage::ReadFile(file()).value();
  // A second name for the file as it is now: rewriting in place would change it too.
  const std::string link = dir / "old-save";
  fs::create_hard_link(file(), link);
  for (int n = 5; n <= 7; ++n) {
    Set(n, 5, 3, 1);
    save->SaveGame();
  }
  EXPECT_EQ(Storage::ReadFile(link), first);
  EXPECT_EQ(Storage::ReadFile(file()),
            EncodeRecordStream(ProgressToJson(ProgressData{7, 5, 3, 1})));
  EXPECT_EQ(Entries(folder()), (std::vector<std::string>{"inventory.txt"}));
}

TEST_F(SaveManagerTest, ASaveThatCannotBeWrittenIsLoggedAndChangesNothing) {
  // A plain file where the save folder should be.
  ASSERT_TRUE(Storage::WriteFileAtomic(folder(), "in the way"));
  save->SaveGame();
  EXPECT_EQ(Storage::ReadFile(folder()), "in the way");
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("not saved"), std::string::npos) << log.captured()[0];
}

// Save files that cannot be read: the record stays, the file is kept aside byte for byte and
// left in place until the next save replaces it.
struct BadFile {
  const char* name;
  std::string bytes;
};

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

std::string GoodStream() {
  return EncodeRecordStream(ProgressToJson(ProgressData{9, 8, 7, 0}));
}

class UnreadableSaveTest : public SaveManagerTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnreadableSaveTest, LeavesTheRecordAndKeepsTheFileAside) {
  const std::string& bytes = GetParam().bytes;
  WriteFile(bytes);
  save->LoadGame();
  ExpectRecord(4, 2, 1, 1);
  EXPECT_EQ(Storage::ReadFile(file() + ".unreadable", 1 << 20), bytes);
  EXPECT_EQ(Storage::ReadFile(file(), 1 << 20), bytes) << "the file stays until the next save";
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find(file()), std::string::npos) << log.captured()[0];

  save->SaveGame();
  Set(0, 0, 0, 0);
  save->LoadGame();
  ExpectRecord(4, 2, 1, 1);
  EXPECT_EQ(Entries(folder()),
            (std::vector<std::string>{"inventory.txt", "inventory.txt.unreadable"}));
  EXPECT_EQ(Storage::ReadFile(file() + ".unreadable", 1 << 20), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSaveTest,
    ::testing::Values(BadFile{"Empty", ""}, BadFile{"CutShort", GoodStream().substr(0, 40)},
                      BadFile{"NoMessageEnd", GoodStream().substr(0, GoodStream().size() - 1)},
                      // A record of another type where the root string should be.
                      BadFile{"OtherRecordType",
                              [] {
                                std::string s = GoodStream();
                                s[17] = 0x0C;
                                return s;
                              }()},
                      BadFile{"TextNotAnObject", EncodeRecordStream("[9,8,7]")},
                      // Well-formed, but far larger than any save file of the game.
                      BadFile{"Oversized",
                              EncodeRecordStream(R"({"levelNum":9,"pad":")" +
                                                 std::string(70 * 1024, 'x') + "\"}")}),
    test::CaseName());

// A member the save file's format has no room for (a later version's) would be lost at the next
// save: the record takes what it knows, and the file is kept aside whole first.
TEST_F(SaveManagerTest, MembersOfALaterVersionAreKeptAsideBeforeTheNextSave) {
  const std::string later =
      EncodeRecordStream(R"({"levelNum":3,"boomNum":2,"boom2Num":1,"volume":1.0,"skin":"gold"})");
  WriteFile(later);
  save->LoadGame();
  ExpectRecord(3, 2, 1, 1);
  EXPECT_EQ(Storage::ReadFile(file() + ".unreadable"), later);
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("\"skin\""), std::string::npos) << log.captured()[0];
  save->SaveGame();
  save->LoadGame();
  EXPECT_EQ(Storage::ReadFile(file() + ".unreadable"), later);
  EXPECT_EQ(Entries(folder()),
            (std::vector<std::string>{"inventory.txt", "inventory.txt.unreadable"}));
}

// A save that fails is not undone by the next load: the record as saved lives in memory until
// writing works again, and is then written.
TEST_F(SaveManagerTest, AFailedSaveIsReadBackFromMemoryAndWrittenLater) {
  std::ofstream(folder()) << "in the way";
  Set(7, 0, 2, 0);
  save->SaveGame();
  Set(1, 5, 3, 1);
  save->LoadGame();
  ExpectRecord(7, 0, 2, 0);
  fs::remove(folder());
  ASSERT_TRUE(storage.Write(dir / "prefs.json", "{}"));
  ProgressData data;
  ASSERT_TRUE(ReadProgressFile(file(), data));
  EXPECT_EQ(data.levelNum, 7);
  EXPECT_EQ(data.boom2Num, 2);
  EXPECT_EQ(storage.Unsaved(file()), nullptr);
}

// ---- Keep-alive components ------------------------------------------------------------------

int LiveCount(const Engine& e, const std::string& name) {
  int n = 0;
  for (GameObject* o : e.Objects())
    if (o->name() == name && !o->destroyPending()) ++n;
  return n;
}

void Step(Engine& e) {
  e.Frame(1.0 / 60, InputFrame{});
}

TEST(KeepAliveTest, PersistentObjectKeepsTheFirstCopyAndLaterOnesRemoveThemselves) {
  Engine e;
  e.RegisterScene(0, "scene", [](Engine& en) {
    en.Create("Keeper").AddComponent<PersistentObject>();
    en.Create("Plain");
  });
  e.LoadSceneNow(0);
  Ref<GameObject> first = e.Find("Keeper");
  for (int i = 0; i < 3; ++i) {
    e.LoadSceneNow(0);
    Step(e);
  }
  EXPECT_EQ(LiveCount(e, "Keeper"), 1);
  EXPECT_EQ(e.Find("Keeper"), first.Get());
  EXPECT_EQ(LiveCount(e, "Plain"), 1);

  // Once the kept one is gone, the next copy takes its place.
  e.Destroy(*first);
  Step(e);
  e.LoadSceneNow(0);
  Ref<GameObject> second = e.Find("Keeper");
  ASSERT_TRUE(second);
  e.LoadSceneNow(0);
  Step(e);
  EXPECT_EQ(LiveCount(e, "Keeper"), 1);
  EXPECT_EQ(e.Find("Keeper"), second.Get());
}

TEST(KeepAliveTest, SaveObjectKeepsEveryCopy) {
  Engine e;
  e.RegisterScene(0, "scene", [](Engine& en) { en.Create("Saved").AddComponent<SaveObject>(); });
  for (int i = 0; i < 3; ++i) {
    e.LoadSceneNow(0);
    Step(e);
  }
  EXPECT_EQ(LiveCount(e, "Saved"), 3);
}

// ---- Across starts of the application -------------------------------------------------------

TEST(SaveAcrossStartsTest, AMuteIsStillThereAtTheNextStart) {
  TempDir dir;
  auto first = testing::RunScenario(R"({"op":"progress","levelNum":2}
{"op":"step"}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Mute"}
{"op":"step"}
{"op":"dump"}
)",
                                    RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(first.dumps.size(), 1u);
  EXPECT_EQ(first.dumps[0]["progress"]["volume"], 0.0);

  auto second = testing::RunScenario("{\"op\":\"step\"}\n{\"op\":\"dump\"}\n",
                                     RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(second.dumps.size(), 1u);
  const auto& d = second.dumps[0];
  EXPECT_EQ(d["progress"]["volume"], 0.0);
  EXPECT_EQ(d["progress"]["levelNum"], 2);
  EXPECT_EQ(d["audio"]["music"]["volume"], 0.0);
}

TEST(SaveAcrossStartsTest, AnUnreadableFileLeavesTheScenesValuesUntilTheNextSave) {
  TempDir dir;
  const std::string file = dir / "game_SaveData/inventory.txt";
  fs::create_directories(dir / "game_SaveData");
  ASSERT_TRUE(Storage::WriteFileAtomic(file, "not a save file"));

  auto first = testing::RunScenario("{\"op\":\"step\"}\n{\"op\":\"dump\"}\n",
                                    RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto& d = first.dumps.at(0);
  EXPECT_EQ(d["progress"],
            (nlohmann::json{{"levelNum", 1}, {"boomNum", 5}, {"boom2Num", 3}, {"volume", 1.0}}));
  EXPECT_EQ(d["panels"]["instructions"], true);
  bool logged = false;
  for (const auto& line : d["log"])
    logged |= line.get<std::string>().find(file) != std::string::npos;
  EXPECT_TRUE(logged) << d["log"].dump();
  EXPECT_EQ(Storage::ReadFile(file), "not a save file");
  EXPECT_EQ(Storage::ReadFile(file + ".unreadable"), "not a save file");

  // The next save, a mute, writes a whole file again.
  auto second = testing::RunScenario(R"({"op":"step"}
{"op":"click","button":"Read"}
{"op":"step"}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Mute"}
{"op":"step"}
)",
                                     RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Storage::ReadFile(file), EncodeRecordStream(ProgressToJson(ProgressData{1, 5, 3, 0})));
}

TEST(SaveAcrossStartsTest, TheRunnersProgressBeforeTheFirstLoadKeepsAnUnreadableFileAside) {
  TempDir dir;
  const std::string file = dir / "game_SaveData/inventory.txt";
  fs::create_directories(dir / "game_SaveData");
  const std::string bad = EncodeRecordStream(R"({"levelNum":4.5,"boomNum":1})");
  ASSERT_TRUE(Storage::WriteFileAtomic(file, bad));
  auto run = testing::RunScenario("{\"op\":\"progress\",\"volume\":0}\n{\"op\":\"dump\"}\n",
                                  RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Storage::ReadFile(file + ".unreadable"), bad);
  EXPECT_EQ(run.dumps.at(0)["progress"],
            (nlohmann::json{{"levelNum", 1}, {"boomNum", 1}, {"boom2Num", 3}, {"volume", 0.0}}));
}

TEST(SaveAcrossStartsTest, AStartRemovesTheTemporariesThatACrashLeft) {
  TempDir dir;
  // The id of a process that has ended: a crash between its write and its rename.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  fs::create_directories(dir / "game_SaveData");
  fs::create_directories(dir / "replays");
  const std::vector<std::string> stale = {"prefs.json.tmp-" + gone,
                                          "game_SaveData/inventory.txt.tmp-" + gone,
                                          "replays/000007-level3.jsonl.tmp-" + gone};
  for (const std::string& name : stale) std::ofstream(dir / name) << "half a file";
  std::ofstream(dir / "game_SaveData/notes.txt") << "not ours to remove";

  auto run = testing::RunScenario("{\"op\":\"dump\"}\n", RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "game_SaveData/notes.txt"));
  int logged = 0;
  for (const auto& line : run.dumps.at(0)["log"])
    logged += line.get<std::string>().find(".tmp-" + gone) != std::string::npos;
  EXPECT_EQ(logged, 3) << run.dumps[0]["log"].dump();
}

// A stored level is used only within the playable range, where its target (levelNum x 50), its
// next level's label and a win's increment fit; any other stored level is a member that cannot
// be used: the scene's level 1 stands and the file is kept aside. The bombs still apply.
struct StoredLevelCase {
  const char* name;
  const char* stored;  // the JSON text of "levelNum"
  int played;          // 1 with the file kept aside, or the stored level
};

void PrintTo(const StoredLevelCase& c, std::ostream* os) {
  *os << c.stored;
}

class StoredLevelTest : public ::testing::TestWithParam<StoredLevelCase> {};

TEST_P(StoredLevelTest, OnlyPlayableLevelsAreUsedAndTheTargetFits) {
  const StoredLevelCase& c = GetParam();
  TempDir dir;
  const std::string file = dir / "game_SaveData/inventory.txt";
  const std::string bytes = EncodeRecordStream(std::string(R"({"levelNum":)") + c.stored +
                                               R"(,"boomNum":2,"boom2Num":1,"volume":1.0})");
  fs::create_directories(dir / "game_SaveData");
  ASSERT_TRUE(Storage::WriteFileAtomic(file, bytes));

  auto run = testing::RunScenario("{\"op\":\"step\"}\n{\"op\":\"dump\"}\n",
                                  RunnerOptions{.dataDir = dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto& d = run.dumps.at(0);
  EXPECT_EQ(d["progress"]["levelNum"], c.played);
  EXPECT_EQ(d["progress"]["boomNum"], 2) << "the usable members still apply";
  EXPECT_EQ(d["game"]["levelScore"], static_cast<int64_t>(c.played) * 50);
  // The last level is won into itself: the HUD promises no level past it.
  EXPECT_EQ(d["hud"]["levelNext"], std::to_string(std::min(c.played + 1, kLastLevelNum)));
  const bool keptAside = c.played == 1;
  EXPECT_EQ(Storage::ReadFile(file + ".unreadable") == bytes, keptAside);
  bool named = false;
  for (const auto& line : d["log"])
    named |= line.get<std::string>().find("levelNum") != std::string::npos;
  EXPECT_EQ(named, keptAside) << d["log"].dump();
}

INSTANTIATE_TEST_SUITE_P(Levels, StoredLevelTest,
                         ::testing::Values(StoredLevelCase{"largest int32", "2147483647", 1},
                                           StoredLevelCase{"target past int32", "42949673", 1},
                                           StoredLevelCase{"one past the last level", "1000001", 1},
                                           StoredLevelCase{"zero", "0", 1},
                                           StoredLevelCase{"negative", "-3", 1},
                                           StoredLevelCase{"last level", "1000000", kLastLevelNum},
                                           StoredLevelCase{"whole float", "7.0", 7}),
                         test::CaseName());

}  // namespace
}  // namespace cw
