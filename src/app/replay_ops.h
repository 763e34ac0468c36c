// The runner's operations that replays need (docs/scenarios.md): `replay` (the header: game
// version, seed and clocks), `screen` (the recorded screen), `stats` (the player's records) and
// `expect` (a check of the game's state, which stops the run with status 3 when it fails).
// `steps` is the runner's own. Also the recorder of the runner's games (--data-dir).
#pragma once

#include <memory>

namespace cw {

class ScenarioRunner;
class ReplayRecorder;

void AddReplayOps(ScenarioRunner& runner);

// Records every game that the runner plays into its data folder's replays/ (the operations that
// change the game other than through its input are copied in); call Finish() on it when the
// run has ended.
std::unique_ptr<ReplayRecorder> RecordRunnerGames(ScenarioRunner& runner);

}  // namespace cw
