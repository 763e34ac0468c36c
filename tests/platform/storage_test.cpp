// Storage: atomic replacement of files and the preferences store, including unreadable files.
#include "platform/storage.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StorageTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  TempDir dir;
  std::string path = dir / "save.bin";
  ASSERT_TRUE(Storage::WriteFileAtomic(path, std::string(1000, 'a')));
  ASSERT_TRUE(Storage::WriteFileAtomic(path, "short"));
  EXPECT_EQ(Storage::ReadFile(path).value(), "short");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"save.bin"}));
}

TEST(StorageTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
  TempDir dir;
  std::string path = dir / "save.bin";
  ASSERT_TRUE(Storage::WriteFileAtomic(path, "old"));
  // A folder in the way of the rename: the new contents cannot take the old file's place.
  std::string blocked = dir / "blocked";
  fs::create_directory(blocked);
  fs::create_directory(blocked + "/inner");
  std::string error;
  EXPECT_FALSE(Storage::WriteFileAtomic(blocked, "new", &error));
  EXPECT_NE(error.find("rename"), std::string::npos) << error;
  EXPECT_FALSE(Storage::WriteFileAtomic(dir / "missing/save.bin", "new", &error));
  EXPECT_EQ(Storage::ReadFile(path).value(), "old");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"blocked", "save.bin"}));
}

TEST(StorageTest, ReadFileRefusesFilesLargerThanAsked) {
  TempDir dir;
  ASSERT_TRUE(Storage::WriteFileAtomic(dir / "f", std::string(100, 'x')));
  EXPECT_FALSE(Storage::ReadFile(dir / "f", 99).has_value());
  EXPECT_EQ(Storage::ReadFile(dir / "f", 100)->size(), 100u);
  EXPECT_FALSE(Storage::ReadFile(dir / "none").has_value());
}

TEST(PrefsTest, ValuesPersistOnlyAfterSave) {
  TempDir dir;
  Storage storage(dir / "data");
  Log log;
  {
    Prefs prefs(storage, &log);
    EXPECT_EQ(prefs.GetInt("isLoggedIn"), 0);
    EXPECT_EQ(prefs.GetInt("AgeRange", 7), 7);
    prefs.SetInt("isLoggedIn", 1);
    prefs.SetInt("AgeRange", 18);
    EXPECT_TRUE(prefs.Save());
    prefs.SetInt("RemainingTime", 30);  // never saved
  }
  Prefs again(storage, &log);
  EXPECT_EQ(again.GetInt("isLoggedIn"), 1);
  EXPECT_EQ(again.GetInt("AgeRange"), 18);
  EXPECT_FALSE(again.HasKey("RemainingTime"));
}

TEST(PrefsTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  Storage storage(dir.path());
  { std::ofstream(dir / "prefs.json") << "{not json"; }
  Log log;
  log.echo = false;
  Prefs prefs(storage, &log);
  EXPECT_FALSE(prefs.HasKey("isLoggedIn"));
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("unreadable"), std::string::npos);
  EXPECT_EQ(Storage::ReadFile(dir / "prefs.json.unreadable").value(), "{not json");
  prefs.SetInt("isLoggedIn", 1);
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(Prefs(storage, &log).GetInt("isLoggedIn"), 1);
}

TEST(PrefsTest, OnlyWholeNumbersInRangeAreRead) {
  TempDir dir;
  Storage storage(dir.path());
  { std::ofstream(dir / "prefs.json") << R"({"a": 3, "b": 2.5, "c": "x", "d": 99999999999})"; }
  Log log;
  Prefs prefs(storage, &log);
  EXPECT_EQ(prefs.GetInt("a"), 3);
  EXPECT_FALSE(prefs.HasKey("b"));
  EXPECT_FALSE(prefs.HasKey("c"));
  EXPECT_FALSE(prefs.HasKey("d"));
}

}  // namespace
}  // namespace cw
