// The game's own operations and dump keys for the scenario runner (docs/scenarios.md).
#pragma once

#include <functional>
#include <iosfwd>

namespace cw {

class ScenarioRunner;
struct RunnerOptions;

// Adds the game's operations and dump keys to a runner (its game host has the game's scenes);
// the `store` operation scripts the runner's local store platform.
void AddGameOps(ScenarioRunner& runner);

// Runs a scenario with the game's scenes and operations; returns the exit status. With a data
// folder to keep, the games played are kept as replays in its replays/.
int RunScenarioFile(const RunnerOptions& options, std::ostream& out, std::ostream& err);

// What a caller adds to a run of RunGameScenario: `setUp` before the first line (a window to
// show the frames, a recorder), `done` after the last, with the exit status.
struct RunnerHooks {
  std::function<void(ScenarioRunner&)> setUp;
  std::function<void(ScenarioRunner&, int status)> done;
};
// RunScenarioFile with hooks of the caller's.
int RunGameScenario(const RunnerOptions& options, std::ostream& out, std::ostream& err,
                    const RunnerHooks& hooks);

}  // namespace cw
