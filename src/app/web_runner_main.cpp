// The scenario runner compiled to WebAssembly, for tests only: tests/web/determinism.test.js
// runs scenarios/long_game.jsonl with it in the browser and checks that what it prints hashes
// to the value the desktop builds give. A program of its own (build/web/runner-test/), built
// with exceptions, which the runner uses for the faults of a script; never part of the page in
// build/web/site, which stays without them.
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

#include <emscripten/emscripten.h>

#include "app/game_ops.h"
#include "app/runner.h"
#include "backend/png_writer.h"

namespace cw {

// Screenshots draw text with SDL_ttf and write PNG files with libpng, which the web build does
// not have: the screenshot operation stops the run with this reason.
bool RenderScreenshot(const DrawList&, const std::string&, std::string* error) {
  if (error) *error = "screenshots are not available in the browser";
  return false;
}

namespace {

constexpr const char* kScript = "/scenario.jsonl";  // in the page's memory file system
constexpr const char* kAssetsDir = "/assets";       // the sounds, preloaded with the page

std::string output;  // standard output of the last run: one dump a line
std::string errors;  // its standard error

}  // namespace
}  // namespace cw

// Runs the scenario `script` (the text of a scenario file) with `seed`, as `crosswell run` would;
// returns the exit status. cw_run_output and cw_run_errors then hold what it printed.
extern "C" EMSCRIPTEN_KEEPALIVE int cw_run_scenario(const char* script, double seed) {
  {
    std::ofstream(cw::kScript, std::ios::binary) << script;
  }
  cw::RunnerOptions options;
  options.file = cw::kScript;
  options.seed = static_cast<uint64_t>(seed);
  options.assetsDir = cw::kAssetsDir;
  std::ostringstream out, err;
  int status = cw::RunScenarioFile(options, out, err);
  cw::output = out.str();
  cw::errors = err.str();
  return status;
}

// The bytes of the last run's standard output (not terminated), and how many there are.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_run_output() {
  return cw::output.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE size_t cw_run_output_size() {
  return cw::output.size();
}

// The last run's standard error, as text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_run_errors() {
  return cw::errors.c_str();
}

int main() {
  return 0;
}
