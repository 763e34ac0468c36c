// Crosswell: plays the game in a window, or runs a scenario headless (`crosswell run FILE`).
// One command line, two programs (src/CMakeLists.txt): `crosswell` is built without the window
// and hands the window's commands over to `crosswell-window` (CW_WINDOW_PROGRAM), the same
// command line with the window inside, so that headless runs load no window library.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>

#include <CLI/CLI.hpp>

#include "app/assets_dir.h"
#include "app/bot_run.h"
#include "app/desktop.h"
#include "app/game_ops.h"
#include "app/program_files.h"
#include "app/replay_window.h"
#include "app/runner.h"
#include "flow/scene_ids.h"
#include "version/version.h"

// In sanitizer builds: fontconfig keeps its configuration for the life of the process and frees
// it only on FcFini, which SDL_ttf users do not call; LeakSanitizer asks this hook which leaks
// are not ours. Other builds never call it.
extern "C" const char* __lsan_default_suppressions() {
  // A suppression is one line of the form leak:pattern; leaks whose stack passes through a module
  // with this name are left out of the report.
  return "leak:libfontconfig.so\n";
}

namespace {

// "WxH" with whole numbers in a sane range.
bool ParseSize(const std::string& text, int& w, int& h) {
  // Static, as building a regex is costly and the pattern does not change.
  static const std::regex pattern(R"((\d{2,5})x(\d{2,5}))");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return false;
  // At most five digits reach stoi, so it cannot overflow. The bounds below still matter: 10x20
  // and 99999x99999 fit the pattern but are refused, with w and h already written, so callers must
  // not use them after false.
  w = std::stoi(m[1]);
  h = std::stoi(m[2]);
  return w >= 16 && h >= 16 && w <= 16384 && h <= 16384;
}

}  // namespace

// Declares the options, parses once, then goes to the subcommand that was given; with none, the
// game window opens. Both builds parse the same command line, so an error or --help is answered by
// whichever runs first, and the headless one passes argv on untouched. A bad command line or size
// ends with status 2.
int main(int argc, char** argv) {
  CLI::App app{
      "Crosswell: four wells, one falling piece. Plays in a window; `run` runs a "
      "scenario headless."};
  app.set_version_flag("--version", std::string(cw::kGameName) + " " + cw::kGameVersion);

  std::string dataDir, size;
  int scene = cw::kStartScene;
  uint64_t seed = 0;
  app.add_option("--data-dir", dataDir,
                 "Folder for saved progress and preferences (default: "
                 "$XDG_DATA_HOME/crosswell or ~/.local/share/crosswell)");
  app.add_option("--scene", scene, "Scene to start in: 0 start scene (default), 1 game scene")
      ->check(CLI::Range(0, 1));
  app.add_option("--seed", seed, "Random seed (default: from the clock)");
  app.add_option("--size", size, "Window size in points, WxH (default 540x960, at least 360x640)");
  std::string renderer = "auto";
  app.add_option("--renderer", renderer,
                 "How the window draws: auto (default), raster (our software rasteriser) or "
                 "accelerated (the GPU through SDL)")
      ->check(CLI::IsMember({"auto", "raster", "accelerated"}));

  auto* run = app.add_subcommand("run", "Run a scenario file headless (docs/scenarios.md)");
  std::string file, runDataDir, runSize = "1080x1920";
  uint64_t runSeed = 1;
  // A headless run starts in the game scene, unlike the window, which opens on the start scene.
  int runScene = cw::kGameScene;
  run->add_option("FILE", file, "Scenario file of JSON lines; - reads standard input")->required();
  run->add_option("--seed", runSeed, "Random seed (default 1)");
  run->add_option("--data-dir", runDataDir,
                  "Persistent data folder to use and keep (default: a fresh temporary one)");
  run->add_option("--scene", runScene, "Scene to load first: 0 or 1 (default 1)")
      ->check(CLI::Range(0, 1));
  run->add_option("--size", runSize, "Screen size in pixels, WxH (default 1080x1920)");

  auto* replay = app.add_subcommand(
      "replay", "Play a replay back in a window at real speed (Space pauses, Right is faster)");
  std::string replayFile;
  replay
      ->add_option("FILE", replayFile, "Replay file (the data folder's replays/ holds the last 20)")
      ->required();

  auto* botCmd = app.add_subcommand(
      "bot", "Let the bot play headless and print a line per level and a summary (docs/bot.md)");
  cw::BotRunOptions botOptions;
  bool noBombs = false;
  std::string botDataDir;
  botCmd->add_option("--seed", botOptions.seed, "Random seed (default 1)");
  botCmd->add_option("--pieces", botOptions.pieces, "Pieces to place (default 1000)")
      ->check(CLI::Range(1L, 100000000L));
  botCmd->add_flag("--no-bombs", noBombs, "Never use the bombs");
  botCmd->add_flag("--touch", botOptions.touch, "Play by touch (swipes and taps), not by keys");
  botCmd
      ->add_option("--depth", botOptions.depth,
                   "How far the bot looks: 1 the piece, 2 with the next, 3 (default) beyond")
      ->check(CLI::Range(1, 3));
  botCmd->add_option("--data-dir", botDataDir,
                     "Data folder to use and keep, with replays of every game (default: a "
                     "fresh temporary one)");
  botCmd->add_flag("--quiet", botOptions.quiet, "Print the summary only");
  botCmd->add_flag("--model", botOptions.model,
                   "Play the bot's own model of the rules instead of the game (for tuning)");

  bool withBot = false;
  app.add_flag("--bot", withBot, "Let the bot play in the window (starts in the game scene)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version through the same exception type as real errors; exit
    // prints the text and returns 0 for those. Its various error codes all become 2, the status
    // that a bad size gives as well.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (*botCmd) {
    botOptions.bombs = !noBombs;
    // An empty string means that the option was not given; the folder is then left unset, which
    // asks for a temporary one.
    if (!botDataDir.empty()) botOptions.dataDir = botDataDir;
    botOptions.assetsDir = cw::FindAssetsDir();
    return cw::RunBot(botOptions, std::cout, std::cerr);
  }

  if (*replay) {
#ifdef CW_WINDOW_PROGRAM
    return cw::RunReplayWindow(
        cw::ReplayWindowOptions{.file = replayFile, .assetsDir = cw::FindAssetsDir()});
#else
    // This build cannot show a replay, so the window program gets the same argv and parses it
    // again there.
    return cw::RunWindowProgram(argv);
#endif
  }

  if (*run) {
    cw::RunnerOptions options;
    options.file = file;
    options.seed = runSeed;
    // Counts the option instead of comparing the value, because --seed 1 looks just like the
    // default. A replay recorded with seed 42 plays under a plain run but is refused with an
    // explicit --seed 1.
    options.seedGiven = run->count("--seed") > 0;
    if (!runDataDir.empty()) options.dataDir = runDataDir;
    options.scene = runScene;
    if (!ParseSize(runSize, options.width, options.height)) {
      std::cerr << "crosswell: --size must look like 1080x1920\n";
      return 2;
    }
    options.assetsDir = cw::FindAssetsDir();
    return cw::RunScenarioFile(options, std::cout, std::cerr);
  }

#ifndef CW_WINDOW_PROGRAM
  return cw::RunWindowProgram(argv);
#else
  cw::DesktopOptions options;
  options.dataDir = dataDir;
  // --bot alone moves the start to the game scene, while an explicit --scene wins: --bot --scene 0
  // still opens the start scene.
  options.scene = withBot && app.count("--scene") == 0 ? cw::kGameScene : scene;
  options.bot = withBot;
  // Zero stands for no seed given, so --seed 0 also takes one from the clock.
  options.seed =
      seed != 0
          ? seed
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Without --size, the width and height that DesktopOptions starts with stay in force.
  if (!size.empty() && !ParseSize(size, options.width, options.height)) {
    std::cerr << "crosswell: --size must look like 540x960\n";
    return 2;
  }
  options.assetsDir = cw::FindAssetsDir();
  options.renderer = renderer;
  return cw::RunDesktop(options);
#endif
}
