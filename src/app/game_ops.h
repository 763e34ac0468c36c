// The game's own operations and dump keys for the scenario runner (docs/scenarios.md).
#pragma once

#include <iosfwd>

namespace cw {

class ScenarioRunner;
class LocalStore;
struct RunnerOptions;

// Adds the game's operations and dump keys to a runner whose engine has the game's scenes;
// `store` is the local store platform that the `store` operation scripts.
void AddGameOps(ScenarioRunner& runner, LocalStore& store);

// Runs a scenario with the game's scenes and operations; returns the exit status.
int RunScenarioFile(const RunnerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cw
