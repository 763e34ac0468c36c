// The game's own operations and dump keys for the scenario runner (docs/scenarios.md).
#pragma once

#include <functional>
#include <iosfwd>

namespace cw {

class ScenarioRunner;
class LocalStore;
struct RunnerOptions;

// Adds the game's operations and dump keys to a runner whose engine has the game's scenes;
// `store` is the local store platform that the `store` operation scripts.
void AddGameOps(ScenarioRunner& runner, LocalStore& store);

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
