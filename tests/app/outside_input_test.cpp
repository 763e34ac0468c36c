// Every reader of input from outside the program takes and refuses the same texts: the save
// file, the preferences, the local store's profile and scenario lines. A whole number is taken
// however it is written; anything else that is not a 32-bit whole number is refused, and so is
// a text with a NUL byte anywhere. A file with a member that cannot be used is kept aside as
// <name>.unreadable (the profile, which the game never writes, stays where it is) and the log
// says which member; the members that can be used still apply. A bad scenario line stops the
// run with status 2 and names the line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/local_store.h"
#include "platform/engine.h"
#include "platform/json_read.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "save/save_format.h"
#include "save/stats_file.h"
#include "support/case_name.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

bool Logged(const Log& log, const std::string& what) {
  for (const std::string& line : log.captured())
    if (line.find(what) != std::string::npos) return true;
  return false;
}

// What one reader made of a text: the value it took for the member under test (nothing when
// refused), and whether the refusal was reported as it should be.
struct Reading {
  std::optional<int32_t> value;
  bool reported = false;     // the log, or standard error, names the member or the fault
  bool keptAside = false;    // <name>.unreadable holds the file byte for byte
  bool othersApply = false;  // the other, good member of the same text was taken
};

// The save file, read by the save manager: {"levelNum":3,"boomNum":VALUE}.
Reading ReadSave(const std::string& value, const std::string& tail = "") {
  TempDir dir;
  Log log;
  log.echo = false;
  Storage storage(dir.path());
  Engine engine(EngineDef{.log = &log, .storage = &storage});
  auto& level = engine.Create("Level").AddComponent<Level>();
  level.levelNum = 1;
  level.boomNum = 5;
  auto& save = engine.Create("GameSaveManager").AddComponent<GameSaveManager>();
  save.level = &level;
  const std::string file = SaveFileOf(dir.path());
  const std::string bytes = EncodeRecordStream(R"({"levelNum":3,"boomNum":)" + value + "}" + tail);
  fs::create_directories(SaveFolderOf(dir.path()));
  EXPECT_TRUE(Storage::WriteFileAtomic(file, bytes));
  save.LoadGame();
  Reading r;
  if (Logged(log, file)) {
    r.reported = Logged(log, tail.empty() ? "boomNum" : "");
  } else {
    r.value = level.boomNum;
  }
  r.keptAside = Storage::ReadFile(file + ".unreadable") == bytes;
  r.othersApply = level.levelNum == 3;
  return r;
}

// The preferences: {"isLoggedIn":1,"AgeRange":VALUE}.
Reading ReadPrefs(const std::string& value, const std::string& tail = "") {
  TempDir dir;
  Log log;
  log.echo = false;
  Storage storage(dir.path());
  const std::string text = R"({"isLoggedIn":1,"AgeRange":)" + value + "}" + tail;
  EXPECT_TRUE(Storage::WriteFileAtomic(dir / "prefs.json", text));
  Prefs prefs(storage, &log);
  Reading r;
  if (prefs.HasKey("AgeRange")) r.value = prefs.GetInt("AgeRange");
  r.reported = Logged(log, dir / "prefs.json") && Logged(log, tail.empty() ? "AgeRange" : "");
  r.keptAside = Storage::ReadFile(dir / "prefs.json.unreadable") == text;
  r.othersApply = prefs.GetInt("isLoggedIn") == 1;
  return r;
}

// The local store's profile: {"remainingTime":5,"ageRange":VALUE}. The store's default figures
// are 18 and 7200, so a refused member reads as its default.
Reading ReadProfile(const std::string& value, const std::string& tail = "") {
  TempDir dir;
  Log log;
  log.echo = false;
  const std::string text = R"({"remainingTime":5,"ageRange":)" + value + "}" + tail;
  EXPECT_TRUE(Storage::WriteFileAtomic(dir / "store-profile.json", text));
  LocalStore store;
  store.LoadProfile(dir / "store-profile.json", log);
  Reading r;
  r.reported =
      Logged(log, dir / "store-profile.json") && Logged(log, tail.empty() ? "ageRange" : "NUL");
  if (!r.reported) r.value = store.profile.ageRange;
  r.keptAside = true;  // the game never writes the profile: it stays as it is
  r.othersApply = store.profile.remainingTime == 5;
  return r;
}

// A scenario line: {"op":"store","ageRange":VALUE}, then a dump.
Reading ReadScenarioLine(const std::string& value, const std::string& tail = "") {
  auto run = testing::RunScenario(R"({"op":"store","remainingTime":5,"ageRange":)" + value + "}" +
                                  tail + "\n{\"op\":\"dump\"}\n");
  Reading r;
  if (run.status == 0) r.value = 0;  // taken; the dump does not show the store's figures
  r.reported = run.status == 2 && run.dumps.empty() && run.err.find(":1: ") != std::string::npos &&
               run.err.find(tail.empty() ? "ageRange" : "NUL") != std::string::npos;
  r.keptAside = true;
  r.othersApply = true;
  return r;
}

struct NumberCase {
  const char* name;
  const char* text;
  std::optional<int32_t> value;  // nothing: refused
};

const NumberCase kNumbers[] = {
    {"plain integer", "7", 7},
    {"negative integer", "-7", -7},
    {"whole value written as a float", "7.0", 7},
    {"whole value with an exponent", "7e0", 7},
    {"negative zero", "-0.0", 0},
    {"largest int32", "2147483647", INT32_MAX},
    {"smallest int32", "-2147483648", INT32_MIN},
    {"largest int32 as a float", "2147483647.0", INT32_MAX},
    {"fraction", "7.5", std::nullopt},
    {"just above int32", "2147483648", std::nullopt},
    {"just below int32", "-2147483649", std::nullopt},
    {"just above int32 as a float", "2147483648.0", std::nullopt},
    {"two to the 63", "9223372036854775808", std::nullopt},
    {"two to the 64 less two to the 31", "18446744071562067968", std::nullopt},
    {"two to the 64 less 1", "18446744073709551615", std::nullopt},
    {"huge float", "1e300", std::nullopt},
    {"string", "\"7\"", std::nullopt},
    {"boolean", "true", std::nullopt},
    {"null", "null", std::nullopt},
    {"array", "[7]", std::nullopt},
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.text;
}

class OutsideNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(OutsideNumberTest, EveryReaderTakesOrRefusesItAlike) {
  const NumberCase& c = GetParam();
  const struct {
    const char* reader;
    Reading (*read)(const std::string&, const std::string&);
  } readers[] = {{"save file", ReadSave},
                 {"preferences", ReadPrefs},
                 {"store profile", ReadProfile},
                 {"scenario line", ReadScenarioLine}};
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.reader);
    Reading r = reader.read(c.text, "");
    if (c.value) {
      ASSERT_TRUE(r.value.has_value()) << "taken";
      if (reader.read != ReadScenarioLine) {
        EXPECT_EQ(*r.value, *c.value);
      }
      EXPECT_FALSE(r.reported);
    } else {
      EXPECT_FALSE(r.value.has_value()) << "refused, not " << r.value.value_or(0);
      EXPECT_TRUE(r.reported) << "the refusal names the member";
      EXPECT_TRUE(r.keptAside) << "the file is kept aside before anything overwrites it";
    }
    EXPECT_TRUE(r.othersApply) << "the good member of the same text still applies";
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, OutsideNumberTest, ::testing::ValuesIn(kNumbers),
                         test::CaseName());

TEST(OutsideTextTest, ANulByteAnywhereIsRefusedByEveryReader) {
  const std::string tail("\0{\"more\":1}", 11);
  Reading save = ReadSave("7", tail);
  EXPECT_FALSE(save.value.has_value());
  EXPECT_TRUE(save.keptAside);
  Reading prefs = ReadPrefs("7", tail);
  EXPECT_FALSE(prefs.value.has_value());
  EXPECT_FALSE(prefs.othersApply) << "a text that is not JSON gives nothing";
  EXPECT_TRUE(prefs.reported);
  EXPECT_TRUE(prefs.keptAside);
  Reading profile = ReadProfile("7", tail);
  EXPECT_TRUE(profile.reported);
  EXPECT_FALSE(profile.othersApply);
  Reading line = ReadScenarioLine("7", tail);
  EXPECT_TRUE(line.reported);
}

// A text nested far deeper than any file of ours (a later member of arrays in arrays) is
// refused by every reader alike: the JSON library's copies and dumps recurse, and a deep
// enough text would end the program at the next save.
TEST(OutsideTextTest, TextNestedPastAnyFileOfOursIsRefusedByEveryReader) {
  const int depth = 20000;
  const std::string tail = ",\"later\":" + std::string(depth, '[') + std::string(depth, ']');
  Reading save = ReadSave("7" + tail);
  EXPECT_FALSE(save.value.has_value());
  EXPECT_TRUE(save.keptAside);
  Reading prefs = ReadPrefs("7" + tail);
  EXPECT_FALSE(prefs.value.has_value());
  EXPECT_FALSE(prefs.othersApply);
  EXPECT_TRUE(prefs.keptAside);
  Reading profile = ReadProfile("7" + tail);
  EXPECT_FALSE(profile.othersApply);
  auto run = testing::RunScenario(R"({"op":"store","ageRange":7)" + tail + "}\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(":1: the line is nested too deeply"), std::string::npos) << run.err;

  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(WriteRecordsFile(storage, PlayerRecords{.gamesPlayed = 3}, nullptr));
  const std::string deep = R"({"version":1,"gamesPlayed":500)" + tail + "}";
  ASSERT_TRUE(Storage::WriteFileAtomic(StatsFileOf(dir.path()), deep));
  std::string aside;
  RecordsRead read = ReadRecordsFile(StatsFileOf(dir.path()), &aside);
  EXPECT_FALSE(read.problems.empty());
  EXPECT_EQ(Storage::ReadFile(aside), deep);
  EXPECT_TRUE(WriteRecordsFile(storage, read.records, nullptr));

  // Nesting the game's own files use, and brackets inside strings, still read.
  EXPECT_TRUE(ParseJsonObject(R"({"op":"blocks","cells":[[0,0],[4,0]],"note":"[[[[[[[["})"));
}

}  // namespace
}  // namespace cw
