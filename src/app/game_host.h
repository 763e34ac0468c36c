// GameHost: the one assembly of a game, for every front end (the window, the page, the runner,
// the bot, the benchmarks and the tests' fixtures). A front end brings a backend and a small
// GameDef; the host builds the log, the storage (and starts it), the preferences, the audio,
// the engine and the local store, and owns the process-wide state of the game: the store
// platform the game talks to and the static well grids. Frames, taps and scene choice stay
// with the front end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "account/local_store.h"
#include "flow/scene_ids.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace cw {

class Backend;
class Haptics;

struct GameDef {
  uint64_t seed = 1;
  std::string dataDir;    // the persistent data folder (made when first written to)
  std::string assetsDir;  // the folder that holds Music/ with the sound clips
  // Clips longer than this many seconds play from their files, the rest from memory (0: all
  // from memory).
  float streamClipsLongerThan = 0;
  Haptics* haptics = nullptr;  // the device's vibration (the engine's counting one when null)
  bool echoLog = true;         // log lines also go to standard error
  // The local store signs the player in on a sheet of its own (a player is there: the window,
  // the page); without it, it answers at once as its profile says (runner, bot, tests).
  bool signInSheet = false;
  std::string storeProfile;  // a profile file for the local store (empty: its defaults)
  // Called with the storage as soon as it is made, before anything reads or writes it (the
  // page persists every write from there on).
  std::function<void(Storage&)> prepareStorage;
};

class GameHost {
 public:
  // Builds the game on `backend`'s audio device; the newest host is the one the process-wide
  // state belongs to until it ends.
  GameHost(Backend& backend, GameDef def);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // Gives the engine its first input (the screen size, before the first scene lays itself
  // out) and loads `scene` at once (flow/scene_ids.h).
  void Start(int scene, const InputFrame& first = {});

  Engine& engine() { return engine_; }
  Backend& backend() { return backend_; }
  Log& log() { return log_; }
  Audio& audio() { return audio_; }
  Storage& storage() { return storage_; }
  Prefs& prefs() { return prefs_; }
  // The local store platform that the game talks to while this host lives.
  LocalStore& store() { return store_; }
  const GameDef& def() const { return def_; }

 private:
  GameDef def_;
  Backend& backend_;
  Log log_;
  Storage storage_;
  Prefs prefs_;
  Audio audio_;
  LocalStore store_;
  Engine engine_;
};

}  // namespace cw
