#include "app/desktop.h"

#include <cstdlib>
#include <iostream>

#include "app/bot_run.h"
#include "app/game_host.h"
#include "app/replay_recorder.h"
#include "backend/sdl_backend.h"
#include "platform/frame_loop.h"
#include "platform/storage.h"
#include "version/version.h"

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
      SdlBackendOptions{.width = options.width,
                        .height = options.height,
                        .render = render,
                        .iconFile = options.assetsDir + "/icons/crosswell-64.png",
                        .windowClass = kAppId},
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
  // Without a store on this machine, the local store signs the player in on a sheet of its
  // own; its account and figures come from a profile in the configuration folder. The music
  // (38 s, 1.7 MB) plays from its file; the effects are short and held in memory.
  GameHost host(*backend, GameDef{.seed = options.seed,
                                  .dataDir = options.dataDir.empty() ? Storage::DefaultDataDir()
                                                                     : options.dataDir,
                                  .assetsDir = options.assetsDir,
                                  .streamClipsLongerThan = 10,
                                  .signInSheet = true,
                                  .storeProfile = StoreProfilePath()});
  // Every game is kept as a replay in the data folder's replays/.
  ReplayRecorder recorder(ReplayRecorderDef{
      .storage = &host.storage(), .recordedBy = "window", .roundTimeSteps = true});
  // The bot plays first in each frame, so that the replay holds its input too.
  BotTap bot(bot::PlayerOptions{});
  if (options.bot) backend->taps.push_back(&bot);
  backend->taps.push_back(&recorder);
  host.Start(options.scene);
  RunUntilQuit(host.engine(), *backend);
  recorder.Finish();
  return 0;
}

}  // namespace cw
