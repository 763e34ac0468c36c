// The game's state as JSON, key by key: what the scenario runner's dump prints
// (docs/scenarios.md) and what the web page's debug hook returns. It only reads; operations
// that change the game are the runner's (game_ops.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cw {

class Engine;

// A key of the dump and how to fill it. "a.b" keys fill member b of object a.
struct DumpKey {
  std::string key;
  std::function<nlohmann::json()> value;
};

// The game's keys (account, spawner, piece, wells, panels, progress, ...) for this engine,
// which must outlive them. `audio.sounds` hands out the requests since it was last read.
std::vector<DumpKey> GameDumpKeys(Engine& engine);

// The engine's own part: frame, time, realtime, timeScale, scene.
nlohmann::json EngineDump(const Engine& engine);

// Puts `value` into `out` under `key` (an "a.b" key fills member b of object a).
void AddDumpValue(nlohmann::json& out, const std::string& key, nlohmann::json value);

// The names of the piece templates, in the spawner's order ("I", "O", ...).
const std::vector<std::string>& PieceTemplateNames();

}  // namespace cw
