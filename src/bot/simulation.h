// The bot playing its own model of the rules (bot/model.h), without the game: fast enough to
// play many thousands of pieces in a moment, for weighing the planner's choices (docs/bot.md).
// Levels run as in the game: 50 points per level number, a won level and a lost game both
// start an empty board, a loss replays the level.
#pragma once

#include <cstdint>
#include <vector>

#include "bot/planner.h"

namespace cw::bot {

// The seven shapes that the game deals, as a player sees them (for the model only).
const std::vector<Shape>& GameShapes();

struct SimulationResult {
  int levelsWon = 0;
  int level = 1;  // the level being played at the end
  long pieces = 0;
  long score = 0;
  long rows = 0;
  int gameOvers = 0;
};

// Plays `pieces` pieces dealt uniformly at random from `seed`.
SimulationResult Simulate(const Planner& planner, uint64_t seed, long pieces);

}  // namespace cw::bot
