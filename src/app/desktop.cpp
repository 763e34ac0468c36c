#include "app/desktop.h"

#include <cstdlib>
#include <iostream>

#include "account/local_store.h"
#include "app/bot_run.h"
#include "app/replay_recorder.h"
#include "backend/sdl_backend.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "scenes/scenes.h"
#include "scenes/store_sheet.h"

namespace cw {

std::string StoreProfilePath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/crosswell/store-profile.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/crosswell/store-profile.json";
  return "store-profile.json";
}

int RunDesktop(const DesktopOptions& options) {
  std::string error;
  const SdlRenderPath render = options.renderer == "raster"        ? SdlRenderPath::Raster
                               : options.renderer == "accelerated" ? SdlRenderPath::Accelerated
                                                                   : SdlRenderPath::Auto;
  auto backend = SdlBackend::Create(
      SdlBackendOptions{.width = options.width, .height = options.height, .render = render},
      &error);
  if (!backend) {
    std::cerr << "crosswell: cannot open a window: " << error << "\n"
              << "  Without a window, `crosswell run FILE` plays a scenario headless "
                 "(docs/scenarios.md) and `crosswell bot` lets the bot play (docs/bot.md).\n";
    return 1;
  }
  if (backend->smallerThanAsked())
    std::cerr << "crosswell: the window is " << backend->windowWidth() << "x"
              << backend->windowHeight() << ", smaller than the " << options.width << "x"
              << options.height << " asked: that is what fits the display\n";
  Log log;
  Audio audio(options.assetsDir, backend->audio());
  // The music (38 s, 1.7 MB) plays from its file; the effects are short and held in memory.
  audio.StreamClipsLongerThan(10);
  Storage storage(options.dataDir.empty() ? Storage::DefaultDataDir() : options.dataDir);
  StartGameStorage(storage, log);
  Prefs prefs(storage, &log);
  Engine engine(EngineDef{
      .seed = options.seed, .log = &log, .audio = &audio, .storage = &storage, .prefs = &prefs});
  // Without a store on this machine, the local store signs the player in on a sheet of its
  // own; its account and figures come from a profile in the configuration folder.
  LocalStore store(MakeStoreSheet);
  store.LoadProfile(StoreProfilePath(), log);
  store.Attach(engine);
  SetStorePlatform(&store);
  RegisterScenes(engine);
  // Every game is kept as a replay in the data folder's replays/.
  ReplayRecorder recorder(
      ReplayRecorderDef{.storage = &storage, .recordedBy = "window", .roundTimeSteps = true});
  // The bot plays first in each frame, so that the replay holds its input too.
  BotTap bot(bot::PlayerOptions{});
  if (options.bot) backend->taps.push_back(&bot);
  backend->taps.push_back(&recorder);
  engine.LoadSceneNow(options.scene);
  RunUntilQuit(engine, *backend);
  recorder.Finish();
  SetStorePlatform(nullptr);
  return 0;
}

}  // namespace cw
