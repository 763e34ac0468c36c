#include "app/desktop.h"

#include <iostream>

#include "platform/audio.h"
#include "platform/backend/sdl_backend.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "scenes/scenes.h"

namespace cw {

int RunDesktop(const DesktopOptions& options) {
  std::string error;
  auto backend = SdlBackend::Create(
      SdlBackendOptions{.width = options.width, .height = options.height}, &error);
  if (!backend) {
    std::cerr << "crosswell: cannot open a window: " << error << "\n"
              << "  (headless runs need no window: ./play run FILE)\n";
    return 1;
  }
  Log log;
  Audio audio(options.assetsDir, backend->audio());
  Storage storage(options.dataDir.empty() ? Storage::DefaultDataDir() : options.dataDir);
  Prefs prefs(storage, &log);
  Engine engine(EngineDef{.seed = options.seed,
                          .log = &log,
                          .audio = &audio,
                          .storage = &storage,
                          .prefs = &prefs});
  RegisterScenes(engine);
  engine.LoadSceneNow(options.scene);
  RunFrames(engine, *backend);
  return 0;
}

}  // namespace cw
