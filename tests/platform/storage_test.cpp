// Storage: atomic replacement of files and the preferences store, including unreadable files.
#include "platform/storage.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Names are sorted because directory iteration has no set order. Tests compare the full list, so a
// leftover temporary shows up whatever it is called.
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
  // The second text is much shorter on purpose: overwriting in place without truncating would
  // leave 995 old bytes behind "short".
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
  // Here the parent folder does not exist, and WriteFileAtomic does not create it. The listing
  // below shows no "missing" folder and no temporary from either failure.
  EXPECT_FALSE(Storage::WriteFileAtomic(dir / "missing/save.bin", "new", &error));
  EXPECT_EQ(Storage::ReadFile(path).value(), "old");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"blocked", "save.bin"}));
}

TEST(StorageTest, ReadFileRefusesFilesLargerThanAsked) {
  TempDir dir;
  ASSERT_TRUE(Storage::WriteFileAtomic(dir / "f", std::string(100, 'x')));
  // The limit is inclusive: a file of 100 bytes is refused at 99 and read at 100. Too large and
  // absent both come back as no value.
  EXPECT_FALSE(Storage::ReadFile(dir / "f", 99).has_value());
  EXPECT_EQ(Storage::ReadFile(dir / "f", 100)->size(), 100u);
  EXPECT_FALSE(Storage::ReadFile(dir / "none").has_value());
}

// The id of a process that has just ended (and been reaped), so no process has it now.
pid_t GoneProcess() {
  pid_t child = ::fork();
  // _exit leaves without running exit handlers or flushing stdio buffers copied from the parent,
  // so the child cannot repeat the test program's output or cleanup.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(StorageTest, StaleTemporariesOfOursAreRemovedAndNothingElse) {
  TempDir dir;
  const std::string gone = std::to_string(GoneProcess());
  // A temporary with this process's own id counts as stale although the process is running, so the
  // cleanup must not run while a write of this process is under way.
  const std::string self = std::to_string(::getpid());
  // The parent serves as another process that is running during the test.
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {"inventory.txt.tmp-" + gone, "prefs.json.tmp-" + self};
  const std::vector<std::string> kept = {
      "prefs.json",
      "stats.json.tmp-" + alive,  // its writer may still be at work
      "notes.tmp-abc",            // not a process id
      "notes.tmp-",
      ".tmp-" + gone,  // no name before the mark
      "notes.tmp-" + gone + "x",
      "notes.tmp-99999999999",  // past any process id
      "notes.tmp-0",
  };
  // Made by hand: a write of ours would itself pass through (and replace) prefs.json.tmp-<self>.
  for (const auto& name : stale) std::ofstream(dir / name) << "x";
  for (const auto& name : kept) std::ofstream(dir / name) << "x";
  // Both names carry a dead process's id, but only regular files may go. The link points to a
  // regular file, so a check that follows links would wrongly take it for one.
  fs::create_directory(dir / ("folder.tmp-" + gone));
  fs::create_symlink(dir / "prefs.json", dir / ("link.tmp-" + gone));

  std::vector<std::string> removed = Storage::RemoveStaleTemporaries(dir.path());
  // The order of the returned names is not part of what is tested, so both sides are sorted before
  // comparing.
  std::sort(removed.begin(), removed.end());
  std::vector<std::string> expected = stale;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  std::vector<std::string> left = kept;
  left.push_back("folder.tmp-" + gone);
  left.push_back("link.tmp-" + gone);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Entries(dir.path()), left);
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(Storage::RemoveStaleTemporaries(dir / "missing").empty());
}

// A file kept aside is copied whole, whatever its size, and an earlier copy is never replaced
// by a different one.
TEST(StorageTest, KeepAsideCopiesAnySizeAndNeverReplacesAnEarlierCopy) {
  TempDir dir;
  const std::string path = dir / "stats.json";
  // This is 5 MiB, so the reads below pass a limit of 8 MiB to get the copy back whole.
  const std::string big(5 << 20, 'b');
  ASSERT_TRUE(Storage::WriteFileAtomic(path, big));
  std::string aside;
  ASSERT_TRUE(Storage::KeepAside(path, &aside));
  EXPECT_EQ(aside, path + ".unreadable");
  EXPECT_EQ(Storage::ReadFile(aside, 8 << 20), big);
  ASSERT_TRUE(Storage::KeepAside(path, &aside));
  EXPECT_EQ(aside, path + ".unreadable") << "the same bytes are kept once";
  // An empty file is also content worth keeping. It differs from the first copy, so it gets the
  // next name, and the big copy must stay as it was.
  ASSERT_TRUE(Storage::WriteFileAtomic(path, ""));
  ASSERT_TRUE(Storage::KeepAside(path, &aside));
  EXPECT_EQ(aside, path + ".unreadable-2");
  EXPECT_EQ(Storage::ReadFile(aside), "");
  EXPECT_EQ(Storage::ReadFile(path + ".unreadable", 8 << 20), big);
}

// A write that fails stays in memory and goes to disk with the next write that works.
TEST(StorageTest, AFailedWriteWaitsInMemoryUntilWritingWorksAgain) {
  TempDir dir;
  Storage storage(dir.path());
  std::string told;
  storage.onWriteFailed = [&](const std::string& why) { told = why; };
  // A regular file stands where the path needs a folder, so each write below it fails until this
  // file is removed.
  std::ofstream(dir / "folder") << "in the way";
  const std::string path = dir / "folder/records.json";
  EXPECT_FALSE(storage.Write(path, "first"));
  // Only the latest contents are held for a path: "second" replaces the waiting "first", which
  // never reaches the disk.
  EXPECT_FALSE(storage.Write(path, "second"));
  EXPECT_FALSE(told.empty());
  ASSERT_NE(storage.Unsaved(path), nullptr);
  EXPECT_EQ(*storage.Unsaved(path), "second");
  EXPECT_TRUE(storage.Write(dir / "other.json", "x")) << "other files still write";
  // A successful write elsewhere does not discard what still cannot be written.
  EXPECT_NE(storage.Unsaved(path), nullptr);

  fs::remove(dir / "folder");
  // Writing another file is enough to bring the waiting one to disk. Its folder no longer exists
  // in any form by now, so Storage has to create it, unlike WriteFileAtomic.
  EXPECT_TRUE(storage.Write(dir / "other.json", "y"));
  EXPECT_EQ(storage.Unsaved(path), nullptr);
  EXPECT_EQ(Storage::ReadFile(path), "second");
}

TEST(PrefsTest, ValuesPersistOnlyAfterSave) {
  TempDir dir;
  Storage storage(dir / "data");
  Log log;
  {
    Prefs prefs(storage, &log);
    // A key that is absent reads as 0, or as the default given by the caller, as with 7 on the
    // next line.
    EXPECT_EQ(prefs.GetInt("isLoggedIn"), 0);
    EXPECT_EQ(prefs.GetInt("AgeRange", 7), 7);
    prefs.SetInt("isLoggedIn", 1);
    prefs.SetInt("AgeRange", 18);
    EXPECT_TRUE(prefs.Save());
    // The enclosing block ends right after this, so the test also shows that destroying Prefs does
    // not save.
    prefs.SetInt("RemainingTime", 30);  // never saved
  }
  // A second store on the same folder has only the file to go by, so it sees what Save wrote and
  // nothing later.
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
  // Reading happens in the constructor. The stream above was closed by its own block, so the text
  // is already on disk.
  Prefs prefs(storage, &log);
  EXPECT_FALSE(prefs.HasKey("isLoggedIn"));
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_NE(log.captured()[0].find("unreadable"), std::string::npos);
  EXPECT_EQ(Storage::ReadFile(dir / "prefs.json.unreadable").value(), "{not json");
  // The bad file must not block later saves: new values go to prefs.json, while the old text stays
  // in the copy beside it.
  prefs.SetInt("isLoggedIn", 1);
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(Prefs(storage, &log).GetInt("isLoggedIn"), 1);
}

TEST(PrefsTest, OnlyWholeNumbersInRangeAreReadAndAFileWithOthersIsKeptAside) {
  TempDir dir;
  Storage storage(dir.path());
  // The text is valid JSON, so each value is judged by itself: 2.5 has a fraction, "x" is no
  // number, and 99999999999 exceeds the 2147483647 a 32-bit int can hold.
  const std::string text = R"({"a": 3, "b": 2.5, "c": "x", "d": 99999999999, "e": 4.0})";
  { std::ofstream(dir / "prefs.json") << text; }
  Log log;
  log.echo = false;
  Prefs prefs(storage, &log);
  EXPECT_EQ(prefs.GetInt("a"), 3);
  EXPECT_EQ(prefs.GetInt("e"), 4) << "a whole number written as a float";
  // Refused values count as absent: they are not rounded, clamped or stored as 0.
  EXPECT_FALSE(prefs.HasKey("b"));
  EXPECT_FALSE(prefs.HasKey("c"));
  EXPECT_FALSE(prefs.HasKey("d"));
  // The copy holds the full original text, the accepted values included, although those were also
  // read.
  EXPECT_EQ(Storage::ReadFile(dir / "prefs.json.unreadable"), text);
  // One message covers the whole file and names each refused key, in place of one message per key.
  ASSERT_EQ(log.captured().size(), 1u);
  for (const char* key : {"\"b\"", "\"c\"", "\"d\""})
    EXPECT_NE(log.captured()[0].find(key), std::string::npos) << log.captured()[0];
}

}  // namespace
}  // namespace cw
