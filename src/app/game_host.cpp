#include "app/game_host.h"

#include <vector>

#include "account/store_platform.h"
#include "core/tetris_block.h"
#include "platform/backend.h"
#include "save/game_save_manager.h"
#include "scenes/scenes.h"
#include "scenes/store_sheet.h"

namespace cw {

namespace {

// The hosts alive, oldest first; the process-wide state belongs to the newest.
std::vector<GameHost*>& Alive() {
  static std::vector<GameHost*> hosts;
  return hosts;
}

// The storage's start: runs before Prefs, the first member that reads the folder.
Storage& StartedStorage(Storage& storage, Log& log, const GameDef& def) {
  if (def.prepareStorage) def.prepareStorage(storage);
  StartGameStorage(storage, log);
  return storage;
}

Log& QuietOrEcho(Log& log, bool echo) {
  log.echo = echo;
  return log;
}

}  // namespace

GameHost::GameHost(Backend& backend, GameDef def)
    : def_(std::move(def)),
      backend_(backend),
      storage_(def_.dataDir),
      prefs_(StartedStorage(storage_, QuietOrEcho(log_, def_.echoLog), def_), &log_),
      audio_(def_.assetsDir, backend.audio()),
      store_(def_.signInSheet ? SignInSheet(MakeStoreSheet) : SignInSheet{}),
      engine_(EngineDef{.seed = def_.seed,
                        .log = &log_,
                        .audio = &audio_,
                        .storage = &storage_,
                        .prefs = &prefs_,
                        .haptics = def_.haptics}) {
  audio_.StreamClipsLongerThan(def_.streamClipsLongerThan);
  if (!def_.storeProfile.empty()) store_.LoadProfile(def_.storeProfile, log_);
  // The wells are static: a new game starts with them empty, whatever ran before it.
  TetrisBlock::ResetGrids();
  store_.Attach(engine_);
  SetStorePlatform(&store_);
  Alive().push_back(this);
  RegisterScenes(engine_);
}

GameHost::~GameHost() {
  std::vector<GameHost*>& alive = Alive();
  const bool wasCurrent = !alive.empty() && alive.back() == this;
  std::erase(alive, this);
  if (!wasCurrent) return;
  // The state goes back to the host before this one, if any is still alive.
  SetStorePlatform(alive.empty() ? nullptr : &alive.back()->store_);
  // Nothing of this game stays in the wells for the next one to find.
  TetrisBlock::ResetGrids();
}

void GameHost::Start(int scene, const InputFrame& first) {
  engine_.input().Begin(first);
  engine_.LoadSceneNow(scene);
}

}  // namespace cw
