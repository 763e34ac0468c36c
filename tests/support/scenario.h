// Runs a scenario in-process with the game's scenes, as `crosswell run` would, and keeps what
// it printed: the dumps (one JSON object per line) and the diagnostics.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_ops.h"
#include "app/runner.h"
#include "support/temp_dir.h"

namespace cw::testing {

struct ScenarioResult {
  int status = 0;
  std::vector<nlohmann::json> dumps;
  std::string out;  // standard output as printed: one dump a line
  std::string err;
};

// Runs the scenario file `options.file`.
inline ScenarioResult RunScenarioFileInProcess(RunnerOptions options) {
  if (options.assetsDir.empty()) options.assetsDir = std::string(CW_SOURCE_DIR) + "/assets";
  std::ostringstream out, err;
  ScenarioResult r;
  r.status = RunScenarioFile(options, out, err);
  r.err = err.str();
  r.out = out.str();
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) r.dumps.push_back(nlohmann::json::parse(line));
  return r;
}

// Runs `script`, the text of a scenario file.
inline ScenarioResult RunScenario(const std::string& script, RunnerOptions options = {}) {
  TempDir dir;
  std::string file = dir / "scenario.jsonl";
  { std::ofstream(file) << script; }
  options.file = file;
  return RunScenarioFileInProcess(std::move(options));
}

}  // namespace cw::testing
