// Crosswell in the browser: loads the persistent folder, then wires the engine as the desktop
// does (local store with its sign-in sheet, the start scene first) on the web backend and runs
// it on the page's animation frames; the sounds that the sound worker makes meanwhile join the
// game when they are ready (web_page.js). Also the page's debug hook, which reads the game's
// state, and the screen reader's view of the page (web_access.h).
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include "app/game_dump.h"
#include "app/game_host.h"
#include "app/replay_recorder.h"
#include "app/web_access.h"
#include "backend/web_backend.h"
#include "backend/web_haptics.h"
#include "backend/web_storage.h"
#include "flow/scene_ids.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/storage.h"
#include "platform/ui.h"

extern "C" {
// Calls ready(arg) once the sound worker's clips are WAV files in `dir` (web_page.js), at once
// when they already are.
void cw_sounds_wait(const char* dir, void (*ready)(void*), void* arg);
}

namespace cw {
namespace {

constexpr const char* kDataDir = "/persistent";      // IDBFS: progress and preferences
constexpr const char* kAssetsDir = "/assets";        // made at load, never downloaded
constexpr const char* kSoundsDir = "/assets/Music";  // the sound worker's clips, as WAV files

EM_JS(void, ShowFailure, (const char* message), {
  if (Module['onFailure']) Module['onFailure'](UTF8ToString(message));
});

// Everything the page runs; made once the persistent folder has loaded, kept until it closes.
struct WebGame {
  std::unique_ptr<WebBackend> backend;
  std::unique_ptr<WebHaptics> haptics;
  std::unique_ptr<GameHost> host;
  Engine* engine = nullptr;                  // the host's
  PageAccess access;                         // the screen reader's view of the page
  std::unique_ptr<ReplayRecorder> recorder;  // every game, into /persistent/replays
  std::vector<DumpKey> dumpKeys;
  std::string answer;  // the debug hook's last answer, valid until its next call
};

WebGame* game = nullptr;

void Start() {
  std::string error;
  auto backend = WebBackend::Create(&error);
  if (!backend) {
    ShowFailure(("Crosswell cannot run here: " + error + ".").c_str());
    return;
  }
  auto g = std::make_unique<WebGame>();
  g->backend = std::move(backend);
  g->haptics = std::make_unique<WebHaptics>();
  // No store in the browser: the local store signs the player in on a sheet of its own.
  g->host = std::make_unique<GameHost>(
      *g->backend, GameDef{.seed = static_cast<uint64_t>(
                               std::chrono::system_clock::now().time_since_epoch().count()),
                           .dataDir = kDataDir,
                           .assetsDir = kAssetsDir,
                           .haptics = g->haptics.get(),
                           .signInSheet = true,
                           .prepareStorage = [](Storage& storage) { PersistWrites(storage); }});
  g->engine = &g->host->engine();
  // Replays of every game go to the persistent folder too; a hidden page keeps the game so far.
  g->recorder = std::make_unique<ReplayRecorder>(ReplayRecorderDef{
      .storage = &g->host->storage(), .recordedBy = "browser", .roundTimeSteps = true});
  // The hidden buttons' presses come in before the recorder sees the frame's input.
  g->backend->taps.push_back(&g->access);
  g->backend->taps.push_back(g->recorder.get());
  // The screen size is known before the first scene lays itself out.
  InputFrame first;
  first.screenWidth = g->backend->outputWidth();
  first.screenHeight = g->backend->outputHeight();
  first.pixelsPerPoint = static_cast<float>(g->backend->pixelRatio());
  first.safeArea = g->backend->safeArea();
  g->host->Start(kStartScene, first);
  g->dumpKeys = GameDumpKeys(*g->engine);
  game = g.release();
  game->backend->Run(*game->engine);
}

// The screen rectangle of a shown button in CSS pixels (its bounding box), with its turn in
// degrees and its own width and height along its turned sides, or null.
nlohmann::json ButtonRect(const std::string& name) {
  Engine& e = *game->engine;
  Button* button = e.FindButton(name);
  if (!button) return nullptr;
  int w = game->backend->outputWidth(), h = game->backend->outputHeight();
  for (const UIElement& el : LayoutUI(e, w, h)) {
    if (el.object != &button->gameObject()) continue;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (float sx : {-0.5f, 0.5f})
      for (float sy : {-0.5f, 0.5f}) {
        Vec2 p = el.toScreen.Apply({sx * el.size.x, sy * el.size.y});
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
    double r = game->backend->pixelRatio();
    const Affine2& m = el.toScreen;
    return {{"x", (minX + maxX) / 2 / r},
            {"y", (minY + maxY) / 2 / r},
            {"width", (maxX - minX) / r},
            {"height", (maxY - minY) / r},
            {"angle", std::atan2(m.b, m.a) * 180 / 3.14159265358979},
            {"ownWidth", std::hypot(m.a, m.b) * el.size.x / r},
            {"ownHeight", std::hypot(m.c, m.d) * el.size.y / r}};
  }
  return nullptr;
}

}  // namespace
}  // namespace cw

// The debug hook: the scenario runner's dump of the current state as JSON text (null before
// the game has started). Reading it hands out the sound requests since the previous read.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_debug_state() {
  using cw::game;
  if (!game) return "null";
  nlohmann::json d = cw::EngineDump(*game->engine);
  for (auto& [key, value] : game->dumpKeys) cw::AddDumpValue(d, key, value());
  d["log"] = game->host->log().TakeCaptured();
  // What the engine was given this frame: the screen in pixels, its pixels per CSS pixel and
  // the safe-area insets in pixels.
  const cw::InputFrame& in = game->engine->input().frame();
  d["screen"] = {{"width", in.screenWidth},
                 {"height", in.screenHeight},
                 {"pixelRatio", game->backend->pixelRatio()},
                 {"pixelsPerPoint", in.pixelsPerPoint},
                 {"safeArea",
                  {{"left", in.safeArea.left},
                   {"right", in.safeArea.right},
                   {"top", in.safeArea.top},
                   {"bottom", in.safeArea.bottom}}},
                 {"away", game->backend->away()}};
  // Whether motion is reduced, and whether the system asks for that.
  d["motion"] = {{"reduced", game->engine->reducedMotion()},
                 {"system", game->engine->access().systemReducedMotion}};
  game->answer = d.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return game->answer.c_str();
}

// Where the shown button `name` is (as clicks by name find it), in CSS pixels: its centre x, y,
// the width and height of its bounding box, its turn `angle` in degrees and its `ownWidth` and
// `ownHeight` along its turned sides, as JSON; null when it is not shown.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_debug_button(const char* name) {
  using cw::game;
  if (!game) return "null";
  game->answer = cw::ButtonRect(name).dump();
  return game->answer.c_str();
}

// Whether a game is being played (the game scene is up), for the page's own texts: held
// sideways, only a game in progress is said to be paused.
extern "C" EMSCRIPTEN_KEEPALIVE int cw_game_running() {
  return cw::game && cw::game->engine->activeScene() == cw::kGameScene ? 1 : 0;
}

int main() {
  // The game draws as soon as its progress has loaded; the sounds join it when the sound
  // worker (or the cache) has them: until then effects are silent and the music waits.
  cw::MountPersistentFolder(cw::kDataDir, [] {
    cw::Start();
    cw_sounds_wait(
        cw::kSoundsDir,
        [](void*) {
          if (cw::game) cw::game->host->audio().ClipsArrived();
        },
        nullptr);
  });
  return 0;
}
