// The headless scenario runner: runs the game without a window, frame by frame, from a script
// of JSON lines (docs/scenarios.md). Its format is a public interface: operations and dump keys
// are only ever added. The runner's game is assembled by a GameHost (app/game_host.h) on the
// headless backend. The engine-level operations live here; the game adds its own through AddOp
// and AddDumpKey (game_ops.cpp).
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input.h"

namespace cw {

class Backend;
class Engine;
class GameHost;
class HeadlessBackend;
class LocalStore;
class Storage;

struct RunnerOptions {
  std::string file;  // "-" reads standard input
  uint64_t seed = 1;
  bool seedGiven = false;  // the seed was asked for (a replay's own seed must then agree)
  std::optional<std::string> dataDir;  // kept; a fresh temporary folder otherwise
  int scene = 1;
  int width = 1080, height = 1920;
  std::string assetsDir;  // where the sound clips live
};

// A fault in one line of a script; the runner reports it with the line number and stops.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A check of the script (a replay's `expect`) that the game did not meet: the run stops with
// status 3.
struct ScenarioMismatch : ScenarioError {
  using ScenarioError::ScenarioError;
};

class ScenarioRunner {
 public:
  explicit ScenarioRunner(RunnerOptions options);
  ~ScenarioRunner();

  // Runs the whole script; returns the exit status (0, or 2 for a bad script or file).
  int Run(std::ostream& out, std::ostream& err);

  // An operation: `needsScene` ones load the first scene before they run.
  using OpHandler = std::function<void(const nlohmann::json& line)>;
  void AddOp(std::string name, bool needsScene, OpHandler handler);
  // A key of the dump object, filled when the dump is made.
  void AddDumpKey(std::string key, std::function<nlohmann::json()> value);
  // Runs once, just after the first scene load (settings made before it apply there).
  void OnFirstLoad(std::function<void()> f) { firstLoad_.push_back(std::move(f)); }
  // Runs before every `step`.
  void OnBeforeStep(std::function<void()> f) { beforeStep_.push_back(std::move(f)); }
  // Runs after every line that ran without a fault, with its op, the line and its text.
  using LineHook = std::function<void(const std::string& op, const nlohmann::json& line,
                                      const std::string& text)>;
  void OnLineDone(LineHook f) { lineDone_.push_back(std::move(f)); }
  // Frames of `step` run through this backend from now on (a window that shows them); it
  // takes its input from the headless backend's script. Null: the headless backend itself.
  void SetFrameBackend(Backend* backend) { frameBackend_ = backend; }
  // The scene that the first load brings, until that load has happened.
  void SetFirstScene(int scene) { options_.scene = scene; }
  const RunnerOptions& options() const { return options_; }
  // What a file with a replay header (a line whose op is `headerOp`, anywhere in it) may do: it
  // is someone else's input, so every line of it must be one of `ops` (what a recording holds;
  // any other is refused with its line, before it runs) and its frames (`step`, `steps`) may
  // add up to `mostFrames` at most, as a recording's do.
  struct ReplayRules {
    std::string headerOp;
    std::set<std::string> ops;
    long mostFrames = 0;
  };
  void SetReplayRules(ReplayRules rules) { replayRules_ = std::move(rules); }
  // True while a file with a replay header runs.
  bool playingReplay() const { return replay_; }
  // The screen as a `screen` line gives it; a field left out stays empty. Throws ScenarioError
  // for a field that cannot be used (the `screen` op and the replay window read it alike).
  struct ScreenLine {
    std::optional<int> width, height;
    std::optional<float> pixelsPerPoint;
    std::optional<Insets> safeArea;
    std::optional<bool> touch;
  };
  static ScreenLine ReadScreen(const nlohmann::json& line);
  // The number of frames that a `step` or `steps` line runs (0 for other lines); throws
  // ScenarioError for fields that cannot be used.
  static long FramesOf(const std::string& op, const nlohmann::json& line);
  // Throws ScenarioError when a line of a replay (op `op`) is not one that `rules` let a replay
  // hold, or when its frames take the replay's so far (`frames`, counted on) past their most.
  static void CheckReplayLine(const ReplayRules& rules, const std::string& op,
                              const nlohmann::json& line, long& frames);
  // Runs frames for an op, through the frame backend; false when the player closed the window
  // (the run then ends after this line).
  bool RunFramesFor(long frames);

  Engine& engine() { return *engine_; }
  HeadlessBackend& backend() { return *backend_; }
  GameHost& host() { return *host_; }
  Storage& storage();
  // The local store platform of the run, answering at once as its profile says.
  LocalStore& store();
  bool sceneLoaded() const { return loaded_; }
  void EnsureSceneLoaded();

  // A line that ran but could not do what it asked (a click that a player could not make): the
  // message goes to standard error with the line number, and to the game's log; the run goes on.
  void Warn(const std::string& message);

  // Field readers: a missing field gives the fallback; a field of the wrong type is an error.
  static const nlohmann::json& Required(const nlohmann::json& line, const char* name);
  static int Int(const nlohmann::json& line, const char* name, std::optional<int> fallback = {});
  static double Number(const nlohmann::json& line, const char* name,
                       std::optional<double> fallback = {});
  static std::string String(const nlohmann::json& line, const char* name,
                            std::optional<std::string> fallback = {});
  static bool Bool(const nlohmann::json& line, const char* name, std::optional<bool> fallback = {});

 private:
  void AddEngineOps();
  nlohmann::json Dump();
  void RunLine(const nlohmann::json& line);
  // Why a player could not click this button now (hidden, or another element on top at its
  // centre); nothing when a touch there would reach it.
  std::optional<std::string> WhyNotClickable(const std::string& name);

  RunnerOptions options_;
  std::string tempDir_;  // removed at exit
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<GameHost> host_;  // the game, with the game's scenes
  Engine* engine_ = nullptr;        // the host's
  bool loaded_ = false;
  std::ostream* err_ = nullptr;  // while Run runs
  int lineNumber_ = 0;
  struct Op {
    bool needsScene;
    OpHandler handler;
  };
  std::map<std::string, Op> ops_;
  std::vector<std::pair<std::string, std::function<nlohmann::json()>>> dumpKeys_;
  std::vector<std::function<void()>> firstLoad_;
  std::vector<std::function<void()>> beforeStep_;
  std::vector<LineHook> lineDone_;
  Backend* frameBackend_ = nullptr;
  ReplayRules replayRules_;
  bool replay_ = false;
  long replayFrames_ = 0;
  bool stopped_ = false;  // the player closed the window that shows the run
};

}  // namespace cw
