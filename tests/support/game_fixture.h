// A game in a headless engine for tests, assembled as the program does it (app/game_host.h): the
// game's scenes, a recording audio device, a fresh data folder, scripted input and frames of a
// fixed length. By default the saved level is 2,
// so the game scene starts Playing (level 1 opens with the instruction panel).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/local_store.h"
#include "app/game_host.h"
#include "audio/sound_manager.h"
#include "backend/headless.h"
#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "fx/line_parent.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/haptics.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "save/save_format.h"
#include "scenes/game_scene.h"
#include "scenes/pieces.h"
#include "spawn/spawn_tetromino.h"
#include "support/temp_dir.h"

namespace cw::testing {

struct GameOptions {
  int levelNum = 2;  // written to the save file before the first load (0: no save file)
  int boomNum = 5, boom2Num = 3;
  float volume = 1;
  int scene = kGameScene;
  int width = 1080, height = 1920;
  // The screen: pixels per point (0: unknown), safe-area insets (pixels), touch or mouse.
  float pixelsPerPoint = 0;
  Insets safeArea{};
  bool touchScreen = true;
  Haptics* haptics = nullptr;  // the device's vibration (the engine's counting one when null)
  bool soundFiles = true;      // false: no clip loads (long runs that only look at the board)
};

class Game {
 public:
  explicit Game(GameOptions options = {})
      : backend_(options.width, options.height),
        host_(backend_,
              GameDef{.seed = 1,
                      .dataDir = dir_.path(),
                      .assetsDir =
                          options.soundFiles ? std::string(CW_SOURCE_DIR) + "/assets" : dir_.path(),
                      .haptics = options.haptics,
                      .echoLog = false}),
        engine_(host_.engine()) {
    if (options.levelNum > 0) {
      ProgressData data{options.levelNum, options.boomNum, options.boom2Num, options.volume};
      Storage::CreateDirectories(dir_ / "game_SaveData");
      Storage::WriteFileAtomic(dir_ / "game_SaveData/inventory.txt",
                               EncodeRecordStream(ProgressToJson(data)));
    }
    backend_.pixelsPerPoint = options.pixelsPerPoint;
    backend_.safeArea = options.safeArea;
    backend_.touchScreen = options.touchScreen;
    InputFrame first;
    first.screenWidth = options.width;
    first.screenHeight = options.height;
    first.pixelsPerPoint = options.pixelsPerPoint;
    first.safeArea = options.safeArea;
    first.touchScreen = options.touchScreen;
    host_.Start(options.scene, first);
  }

  Engine& engine() { return engine_; }
  // The local store platform, answering at once as its profile says.
  LocalStore& store() { return host_.store(); }
  Log& log() { return host_.log(); }
  HeadlessBackend& backend() { return backend_; }
  Storage& storage() { return host_.storage(); }
  const std::string& dataDir() const { return dir_.path(); }

  // Runs frames of `dt` real seconds with whatever input is queued for the next one.
  void Step(int frames = 1, double dt = 1.0 / 60.0) {
    backend_.frameSeconds = dt;
    RunFrames(engine_, backend_, frames);
  }
  InputFrame& next() { return backend_.next; }
  void Key(cw::Key k) { backend_.next.keysDown.push_back(k); }
  void TouchPhase(cw::TouchPhase phase, float x, float y, int finger = 0) {
    backend_.next.touches.push_back(Touch{.fingerId = finger, .position = {x, y}, .phase = phase});
  }
  void Click(const std::string& button) { backend_.next.clicks.push_back(button); }

  SpawnTetromino* spawner() { return engine_.FindComponent<SpawnTetromino>(); }
  GameManager* manager() {
    GameObject* o = engine_.Find("GameManager");
    return o ? o->GetComponent<GameManager>() : nullptr;
  }
  Level* level() {
    GameObject* o = engine_.Find("Level");
    return o ? o->GetComponent<Level>() : nullptr;
  }
  LineParent* lines() {
    GameObject* o = engine_.Find("LineParent");
    return o ? o->GetComponent<LineParent>() : nullptr;
  }
  GameObject* hub() { return engine_.Find("Center"); }
  // The falling piece, or nullptr between a lock and the next release.
  TetrisBlock* piece() {
    for (GameObject* o : engine_.FindWithTag("Block"))
      if (auto* tb = o->GetComponent<TetrisBlock>(); tb && tb->enabled) return tb;
    return nullptr;
  }
  // Cells of the falling piece's blocks, by nearest whole column and row.
  std::vector<std::pair<int, int>> PieceCells() {
    std::vector<std::pair<int, int>> out;
    if (TetrisBlock* p = piece())
      for (Transform* b : p->transform().Children())
        out.emplace_back(RoundToInt(b->Position().x), RoundToInt(b->Position().y));
    return out;
  }
  // Settles blocks in a well as locked pieces would have left them.
  void Blocks(int plane, std::initializer_list<std::pair<int, int>> cells) {
    GameObject& group = engine_.Create("TestBlocks", &hub()->transform());
    for (auto [c, r] : cells) {
      GameObject& b =
          MakeBlock(engine_, &group.transform(),
                    WellCellInHub(plane, static_cast<float>(c), static_cast<float>(r)), Color{});
      TetrisBlock::SettleBlock(plane, c, r, b.transform());
    }
  }
  // Occupied cells of a well, by row then column.
  std::vector<std::pair<int, int>> Well(int plane) {
    std::vector<std::pair<int, int>> out;
    const auto& grid = TetrisBlock::GetGrid(plane);
    for (int r = 0; r < TetrisBlock::height; ++r)
      for (int c = 0; c < TetrisBlock::width; ++c)
        if (grid[static_cast<size_t>(c)][static_cast<size_t>(r)]) out.emplace_back(c, r);
    return out;
  }
  // Sound requests made since the last call, as paths.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (auto& r : host_.audio().TakeRequests()) out.push_back(r.path);
    return out;
  }
  std::vector<Audio::Request> SoundRequests() { return host_.audio().TakeRequests(); }
  // Steps until the falling piece exists (after a release), at most `limit` frames.
  bool StepUntilPiece(int limit = 120) {
    for (int i = 0; i < limit && !piece(); ++i) Step();
    return piece() != nullptr;
  }

 private:
  TempDir dir_;
  HeadlessBackend backend_;
  GameHost host_;
  Engine& engine_;
};

}  // namespace cw::testing
