// Runs a scenario in-process with the game's scenes, as `crosswell run` would, and keeps what
// it printed: the dumps (one JSON object per line) and the diagnostics.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_ops.h"
#include "app/runner.h"
#include "support/temp_dir.h"

namespace cw::testing {

struct ScenarioResult {
  int status = 0;
  std::vector<nlohmann::json> dumps;
  std::string err;
};

inline ScenarioResult RunScenario(const std::string& script, RunnerOptions options = {}) {
  TempDir dir;
  std::string file = dir / "scenario.jsonl";
  { std::ofstream(file) << script; }
  options.file = file;
  if (options.assetsDir.empty()) options.assetsDir = std::string(CW_SOURCE_DIR) + "/assets";
  std::ostringstream out, err;
  ScenarioResult r;
  r.status = RunScenarioFile(options, out, err);
  r.err = err.str();
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) r.dumps.push_back(nlohmann::json::parse(line));
  return r;
}

}  // namespace cw::testing
