// The game's own operations and dump keys for the scenario runner (docs/scenarios.md).
#pragma once

#include <iosfwd>

namespace cw {

class ScenarioRunner;
struct RunnerOptions;

// Adds the game's operations and dump keys to a runner whose engine has the game's scenes.
void AddGameOps(ScenarioRunner& runner);

// Runs a scenario with the game's scenes and operations; returns the exit status.
int RunScenarioFile(const RunnerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cw
