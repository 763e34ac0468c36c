// The records file: written and read back whole, and read like every outside file: what
// cannot be used is named, the rest is kept, and the file is copied aside before anything can
// overwrite it.
#include "save/stats_file.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/storage.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using testing::TempDir;

PlayerRecords Sample() {
  return PlayerRecords{.gamesPlayed = 12,
                       .levelsWon = 4,
                       .piecesPlaced = 340,
                       .rowsCleared = 201,
                       .bombsUsed = 3,
                       .bestLevel = 5,
                       .bestScore = 260,
                       .bestRows = 14,
                       .bestCombo = 9};
}

TEST(StatsFileTest, RecordsSurviveAWriteAndARead) {
  TempDir dir;
  Storage storage(dir.path());
  std::string error;
  ASSERT_TRUE(WriteRecordsFile(storage, Sample(), &error)) << error;
  EXPECT_EQ(StatsFileOf(dir.path()), dir / "game_SaveData/stats.json");
  std::string aside;
  RecordsRead read = ReadRecordsFile(StatsFileOf(dir.path()), &aside);
  EXPECT_TRUE(read.found);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.records, Sample());
  EXPECT_TRUE(aside.empty());
  // Beside the save file, not in it: no save file was written.
  EXPECT_FALSE(Storage::FileExists(dir / "game_SaveData/inventory.txt"));
}

TEST(StatsFileTest, NoFileGivesZerosAndNoProblem) {
  TempDir dir;
  RecordsRead read = ReadRecordsFile(dir / "stats.json");
  EXPECT_FALSE(read.found);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.records, PlayerRecords{});
}

TEST(StatsFileTest, MembersOfOtherNamesAreLeftAlone) {
  RecordsRead read = RecordsFromJson(R"({"version":2,"bestScore":40,"fastestLevel":12.5})");
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.records.bestScore, 40);
}

struct BadText {
  const char* name;
  const char* text;
  const char* named;  // what the problem names
  int32_t bestScore;  // what still comes through
};

const BadText kBadTexts[] = {
    {"not json", "{\"bestScore\":", "not valid JSON", 0},
    {"an array", "[1,2]", "not a JSON object", 0},
    {"a string where a count goes", R"({"bestScore":7,"gamesPlayed":"many"})", "gamesPlayed", 7},
    {"a negative best", R"({"bestScore":-5,"bestRows":3})", "bestScore", 0},
    {"a fraction", R"({"bestScore":12,"bestCombo":2.5})", "bestCombo", 12},
    {"a best beyond 32 bits", R"({"bestScore":3000000000})", "bestScore", 0},
};

void PrintTo(const BadText& c, std::ostream* os) {
  *os << c.name;
}

class StatsFileBadTextTest : public ::testing::TestWithParam<BadText> {};

TEST_P(StatsFileBadTextTest, IsNamedAndTheRestKept) {
  const BadText& c = GetParam();
  RecordsRead read = RecordsFromJson(c.text);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].find(c.named), std::string::npos) << read.problems[0];
  EXPECT_EQ(read.records.bestScore, c.bestScore);
}

INSTANTIATE_TEST_SUITE_P(Table, StatsFileBadTextTest, ::testing::ValuesIn(kBadTexts),
                         test::CaseName());

TEST(StatsFileTest, ABadFileIsKeptAsideWithoutLosingAnEarlierCopy) {
  TempDir dir;
  std::string path = dir / "stats.json";
  { std::ofstream(path) << "first bad file"; }
  std::string aside;
  ReadRecordsFile(path, &aside);
  EXPECT_EQ(aside, path + ".unreadable");
  EXPECT_EQ(Storage::ReadFile(aside), "first bad file");

  // Reading the same file again finds its copy already there.
  ReadRecordsFile(path, &aside);
  EXPECT_EQ(aside, path + ".unreadable");

  // Another bad file does not overwrite the first copy.
  { std::ofstream(path) << R"({"bestScore":"lots"})"; }
  ReadRecordsFile(path, &aside);
  EXPECT_EQ(aside, path + ".unreadable-2");
  EXPECT_EQ(Storage::ReadFile(path + ".unreadable"), "first bad file");
  EXPECT_EQ(Storage::ReadFile(path), R"({"bestScore":"lots"})") << "the file itself stays";
}

// The records are read by the rules of every outside file: a NUL byte anywhere is refused (it
// would silently end the text, and the next save would lose the rest), and whole values written
// as floats count.
TEST(StatsFileTest, TheSharedRulesOfOutsideFilesApply) {
  RecordsRead nul =
      RecordsFromJson(std::string(R"({"bestScore":5})") + '\0' + R"(,"gamesPlayed":500})");
  ASSERT_EQ(nul.problems.size(), 1u);
  EXPECT_NE(nul.problems[0].find("NUL"), std::string::npos) << nul.problems[0];

  RecordsRead whole = RecordsFromJson(R"({"gamesPlayed":700.0,"bestScore":5e1})");
  EXPECT_TRUE(whole.problems.empty()) << whole.problems.front();
  EXPECT_EQ(whole.records.gamesPlayed, 700);
  EXPECT_EQ(whole.records.bestScore, 50);
}

// A file far larger than any records file is not used, but kept aside whole before the next
// save replaces it.
TEST(StatsFileTest, AnOversizedFileIsKeptAsideWhole) {
  TempDir dir;
  Storage storage(dir.path());
  const std::string path = StatsFileOf(dir.path());
  ASSERT_TRUE(WriteRecordsFile(storage, Sample(), nullptr));
  const std::string big = R"({"gamesPlayed":500,"notes":")" + std::string(3 << 20, 'x') + "\"}";
  ASSERT_TRUE(Storage::WriteFileAtomic(path, big));
  std::string aside;
  RecordsRead read = ReadRecordsFile(path, &aside);
  EXPECT_FALSE(read.problems.empty());
  EXPECT_EQ(aside, path + ".unreadable");
  EXPECT_EQ(Storage::ReadFile(aside, 8 << 20), big);
  ASSERT_TRUE(WriteRecordsFile(storage, read.records, nullptr));
  EXPECT_EQ(Storage::ReadFile(aside, 8 << 20), big) << "the copy outlives the next save";
}

// What a later version wrote survives this one's save: members of other names are written
// back as they stand, and a file of another version is also kept aside whole first.
TEST(StatsFileTest, WhatThisVersionDoesNotKnowIsKept) {
  TempDir dir;
  Storage storage(dir.path());
  const std::string path = StatsFileOf(dir.path());
  ASSERT_TRUE(WriteRecordsFile(storage, Sample(), nullptr));
  const std::string later =
      R"({"version":2,"gamesPlayed":12,"fastestLevel":12.5,"perWell":{"E":3,"N":[1,2]}})";
  ASSERT_TRUE(Storage::WriteFileAtomic(path, later));
  RecordsRead read = ReadRecordsFile(path);
  EXPECT_TRUE(read.laterVersion);
  read.records.gamesPlayed += 1;
  ASSERT_TRUE(WriteRecordsFile(storage, read.records, nullptr));

  auto written = nlohmann::json::parse(*Storage::ReadFile(path));
  EXPECT_EQ(written["gamesPlayed"], 13);
  EXPECT_EQ(written["version"], 1);
  EXPECT_EQ(written["fastestLevel"], 12.5);
  EXPECT_EQ(written["perWell"], nlohmann::json::parse(R"({"E":3,"N":[1,2]})"));
  EXPECT_EQ(Storage::ReadFile(path + ".unreadable"), later);

  // Written again, the members stay and no further copy is made.
  ASSERT_TRUE(WriteRecordsFile(storage, read.records, nullptr));
  EXPECT_EQ(nlohmann::json::parse(*Storage::ReadFile(path))["fastestLevel"], 12.5);
  EXPECT_FALSE(Storage::FileExists(path + ".unreadable-2"));
}

}  // namespace
}  // namespace cw
