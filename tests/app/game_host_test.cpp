// The one assembly of a game: the host's start clears what interrupted writes left in every
// folder the game writes to (the replays too), and the process-wide state (the store platform,
// the static wells) belongs to the newest host alive and goes back when it ends.
#include "app/game_host.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "account/store_platform.h"
#include "backend/headless.h"
#include "core/tetris_block.h"
#include "platform/frame_loop.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using testing::TempDir;

// The id of a process that has ended (a child that was waited for).
std::string GoneProcessId() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

TEST(GameHostTest, ItsStartRemovesWhatInterruptedWritesLeftInEveryFolderOfTheGame) {
  TempDir dir;
  const std::string gone = GoneProcessId();
  const std::string left[] = {"prefs.json.tmp-" + gone, "game_SaveData/inventory.txt.tmp-" + gone,
                              "replays/000007-window.jsonl.tmp-" + gone};
  Storage::CreateDirectories(dir / "game_SaveData");
  Storage::CreateDirectories(dir / "replays");
  for (const std::string& name : left) std::ofstream(dir / name) << "half";
  std::ofstream(dir / "replays/000006-window.jsonl") << "{}";  // a kept replay stays

  HeadlessBackend backend(1080, 1920);
  GameHost host(backend, GameDef{.dataDir = dir.path(), .echoLog = false});
  for (const std::string& name : left) EXPECT_FALSE(Storage::FileExists(dir / name)) << name;
  EXPECT_TRUE(Storage::FileExists(dir / "replays/000006-window.jsonl"));
  std::string said;
  for (const std::string& line : host.log().TakeCaptured()) said += line + "\n";
  EXPECT_NE(said.find("replays/000007-window.jsonl.tmp-"), std::string::npos) << said;
}

TEST(GameHostTest, TheNewestHostOwnsTheProcessWideStateUntilItEnds) {
  TempDir first, second;
  HeadlessBackend backend(1080, 1920);
  GameHost outer(backend, GameDef{.dataDir = first.path(), .echoLog = false});
  EXPECT_EQ(&CurrentStorePlatform(), &outer.store());
  {
    GameHost inner(backend, GameDef{.dataDir = second.path(), .echoLog = false});
    EXPECT_EQ(&CurrentStorePlatform(), &inner.store());
    inner.Start(kGameScene);
    RunFrames(inner.engine(), backend, 3);
    GameObject& block = inner.engine().Create("Block");
    TetrisBlock::SettleBlock(kPlaneE, 2, 0, block.transform());
    ASSERT_TRUE(TetrisBlock::GetGrid(kPlaneE)[2][0]);
  }
  EXPECT_EQ(&CurrentStorePlatform(), &outer.store()) << "the store goes back to the older game";
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    for (const auto& column : TetrisBlock::GetGrid(plane))
      for (const auto& cell : column) EXPECT_FALSE(cell.WasSet()) << "the wells start empty";
}

}  // namespace
}  // namespace cw
