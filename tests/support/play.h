// Playing pieces in a test game: turning the hub to a well, dropping the falling piece until it
// locks, and reading what the save file holds.
#pragma once

#include <optional>

#include "support/game_fixture.h"

namespace cw::testing {

// Turns the hub with Q until `plane` is the active well and the last turn has ended.
inline void TurnTo(Game& game, int plane) {
  for (int turns = 0; turns < 4 && game.spawner()->plane != plane; ++turns) {
    game.Key(Key::Q);
    game.Step();
    for (int i = 0; i < 60 && game.spawner()->isSpinning; ++i) game.Step();
  }
  ASSERT_EQ(game.spawner()->plane, plane);
}

// Waits for the falling piece, drops it and steps until it has locked (the frame of the lock
// is the last one run). False when no piece came or it never locked.
inline bool DropAndLock(Game& game, int limit = 600) {
  if (!game.StepUntilPiece()) return false;
  game.Key(Key::Down);
  for (int i = 0; i < limit; ++i) {
    game.Step();
    if (!game.piece()) return true;
  }
  return false;
}

// The progress record in the game's save file, or nothing when there is no readable one.
inline std::optional<ProgressData> SavedProgress(Game& game) {
  auto bytes = Storage::ReadFile(game.dataDir() + "/game_SaveData/inventory.txt");
  if (!bytes) return std::nullopt;
  auto text = DecodeRecordStream(*bytes);
  ProgressData data;
  if (!text || !ApplyProgressJson(*text, data)) return std::nullopt;
  return data;
}

}  // namespace cw::testing
