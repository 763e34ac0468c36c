// The runner's operations that replays need (docs/scenarios.md): `replay` (the header: game
// version, seed and clocks), `screen` (the recorded screen), `stats` (the player's records) and
// `expect` (a check of the game's state, which stops the run with status 3 when it fails).
// `steps` is the runner's own. Also the recorder of the runner's games (--data-dir).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/runner.h"

namespace cw {

class ReplayRecorder;

// Adds the replay's operations, and the rules for a file with a replay header (what a recording
// holds, its frames at most: ScenarioRunner::SetReplayRules).
void AddReplayOps(ScenarioRunner& runner);

// What a file with a replay header may hold: the operations a recording writes, and at most
// the frames a recording keeps.
const ScenarioRunner::ReplayRules& RecordingRules();

// A replay's header line, read by the rules of every scenario field; throws ScenarioError for a
// field that cannot be used. The one reader of headers, for `run` and the replay window.
struct ReplayHeader {
  std::string version;
  uint64_t seed = 0;
  int scene = 1;
  uint64_t frame = 0;
  double time = 0, realtime = 0, timeScale = 1;
};
ReplayHeader ReadReplayHeader(const nlohmann::json& line);

// Records every game that the runner plays into its data folder's replays/ (the operations that
// change the game other than through its input are copied in); call Finish() on it when the
// run has ended.
std::unique_ptr<ReplayRecorder> RecordRunnerGames(ScenarioRunner& runner);

}  // namespace cw
