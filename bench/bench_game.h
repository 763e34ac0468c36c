// The game scene as the benchmarks play it: a fresh temporary data folder for every game (so
// that no row inherits the progress of another, whoever runs it), a sound device that plays
// nothing and keeps nothing, settled blocks laid out by count, games aged by a number of pieces
// played, and random input that a player could give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/game_host.h"
#include "audio/sound_manager.h"
#include "core/tetris_block.h"
#include "flow/scene_ids.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/save_format.h"
#include "scenes/game_scene.h"
#include "scenes/pieces.h"
#include "spawn/spawn_tetromino.h"

namespace cw::bench {

inline constexpr double kFrame = 1.0 / 60;

// Plays nothing and remembers nothing, so that a long game holds no record of its sounds.
class SilentDevice : public AudioDevice {
 public:
  void Play(int, const ClipPtr&, float, bool) override {}
  void Stop(int) override {}
  void SetVolume(int, float) override {}
  void PlayOneShot(int, const ClipPtr&, float) override {}
  void Release(int) override {}
  bool IsPlaying(int) const override { return false; }
};

// A backend for games stepped by hand: no screen, no input, and the silent sound device.
class SilentBackend : public Backend {
 public:
  double BeginFrame(const Time&) override { return kFrame; }
  void PollInput(InputFrame&) override {}
  bool WantsDrawList() const override { return false; }
  void Present(const DrawList&) override {}
  AudioDevice* audio() override { return &device_; }

 private:
  SilentDevice device_;
};

// A folder of its own under the system's temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/cw-bench-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      std::perror("crosswell_bench: mkdtemp");
      std::abort();
    }
    path_ = buf.data();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Resident memory of the process, in MiB (Linux), or 0 when it cannot be read.
inline double ResidentMiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// One game scene, past its first frames. Level 1000 by default: a target of 50,000 points, so
// that rows cleared by chance never end the level while a benchmark plays.
class Game {
 public:
  explicit Game(int levelNum = 1000, bool pastInstructions = true, int screenWidth = 1080,
                int screenHeight = 1920)
      : width_(screenWidth), height_(screenHeight) {
    ProgressData progress{levelNum, 5, 3, 1};
    std::string error;
    if (!WriteProgressFile(host_.storage(), progress, &error)) {
      std::fprintf(stderr, "crosswell_bench: %s\n", error.c_str());
      std::abort();
    }
    host_.Start(kGameScene, Input());
    Step();
    if (levelNum == 1 && pastInstructions) {  // past the instructions of level 1
      InputFrame read = Input();
      read.clicks = {"Read"};
      Step(read);
    }
    Step();
    spawner_ = engine_.FindComponent<SpawnTetromino>();
    // Clips load on their first request; measure the game, not the disk.
    for (const char* clip : {"Music/XiaoChu", "Music/LuoDi", "Music/XiaYiGuan", "Music/XuanZhuan",
                             "Music/Fa", "Music/So", "Music/La", "Music/Xi", "Music/Do"})
      PlaySound(clip, 0, 0);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Engine& engine() { return engine_; }
  InputFrame Input() const {
    InputFrame f;
    f.screenWidth = width_;
    f.screenHeight = height_;
    return f;
  }
  void Step(InputFrame in, double dt = kFrame) { engine_.Frame(dt, std::move(in)); }
  void Step(double dt = kFrame) { Step(Input(), dt); }

  // The falling piece, or null between a lock and the next release.
  TetrisBlock* Piece() {
    for (GameObject* o : engine_.FindWithTag("Block"))
      if (auto* tb = o->GetComponent<TetrisBlock>(); tb && tb->enabled) return tb;
    return nullptr;
  }
  // Changes with every release of a piece (the spawner then shows a new preview).
  const GameObject* Preview() const {
    return spawner_ ? spawner_->newTetrominoInstance.Get() : nullptr;
  }
  int plane() const { return spawner_ ? spawner_->plane : kPlaneN; }

  // Settles `count` blocks as locked pieces would have left them, spread evenly over the four
  // wells, each well filled from row 0 upwards, five to a row.
  void Settle(int count) {
    GameObject* hub = engine_.Find("Center");
    if (!hub) return;
    GameObject& group = engine_.Create("SettledBlocks", &hub->transform());
    for (int i = 0; i < count; ++i) {
      int plane = kPlaneE + i % 4;
      int cell = i / 4;
      int column = cell % TetrisBlock::width, row = cell / TetrisBlock::width;
      if (row >= TetrisBlock::height) break;
      GameObject& block = MakeBlock(
          engine_, &group.transform(),
          WellCellInHub(plane, static_cast<float>(column), static_cast<float>(row)), Color{});
      TetrisBlock::SettleBlock(plane, column, row, block.transform());
    }
  }

  // Rows held by blocks in a well: one above the highest settled block.
  static int Height(int plane) {
    const TetrisBlock::Grid& grid = TetrisBlock::GetGrid(plane);
    int top = 0;
    for (const auto& column : grid)
      for (int r = 0; r < TetrisBlock::height; ++r)
        if (column[static_cast<size_t>(r)]) top = std::max(top, r + 1);
    return top;
  }

  // Empties, with their clear effects, the wells stacked `rows` high or more, as the second
  // bomb would, so that a long game never ends. Needs a falling piece to act through.
  void KeepWellsLow(int rows = 6) {
    TetrisBlock* piece = Piece();
    if (!piece) return;
    if (Height(kPlaneE) >= rows) piece->DeleteAllE();
    if (Height(kPlaneS) >= rows) piece->DeleteAllS();
    if (Height(kPlaneW) >= rows) piece->DeleteAllW();
    if (Height(kPlaneN) >= rows) piece->DeleteAllN();
  }

  // Plays `pieces` pieces: each is moved to a random column, the hub turned now and then, and
  // dropped; the wells are kept low. Frames of 1/30 s, as a quick player would see them.
  void PlayPieces(int pieces, uint64_t seed = 7) {
    Random random(seed);
    for (int p = 0; p < pieces; ++p) {
      TetrisBlock* piece = nullptr;
      for (int i = 0; i < 200 && !(piece = Piece()); ++i) Step(1.0 / 30);
      if (!piece) return;
      KeepWellsLow();
      const GameObject* preview = Preview();
      auto key = [&](Key k) {
        InputFrame f = Input();
        f.keysDown = {k};
        Step(f, 1.0 / 30);
      };
      if (random.Range(0, 4) == 0) key(Key::Q);
      int moves = random.Range(-2, 3);
      for (int m = 0; m < std::abs(moves); ++m) key(moves < 0 ? Key::Left : Key::Right);
      key(Key::Down);
      // Until the next piece is released.
      for (int i = 0; i < 400 && Preview() == preview; ++i) Step(1.0 / 30);
      ++played_;
    }
  }
  long played() const { return played_; }

 private:
  int width_, height_;
  TempFolder folder_;
  SilentBackend backend_;
  GameHost host_{backend_,
                 GameDef{.dataDir = folder_.path(), .assetsDir = "assets", .echoLog = false}};
  Engine& engine_ = host_.engine();
  SpawnTetromino* spawner_ = nullptr;
  long played_ = 0;
};

// What a player's fingers and keys might do in a frame: mostly nothing, now and then a move, a
// drop, a turn by key or a tap, or a sideways swipe; never a button. Seeded, so repeatable.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint64_t seed = 11) : random_(seed) {}

  void Fill(InputFrame& f) {
    const float cx = static_cast<float>(f.screenWidth) / 2;
    const float cy = static_cast<float>(f.screenHeight) * 0.47f;
    if (touch_ > 0) {  // a touch under way goes on
      Touch t{.fingerId = 0, .position = {cx + swipe_, cy}, .phase = TouchPhase::Moved};
      if (--touch_ == 0) t.phase = TouchPhase::Ended;
      swipe_ += swipeStep_;
      f.touches.push_back(t);
      return;
    }
    if (random_.Range(0, 8) != 0) return;
    switch (random_.Range(0, 8)) {
      case 0:
      case 1:
        f.keysDown = {Key::Left};
        break;
      case 2:
      case 3:
        f.keysDown = {Key::Right};
        break;
      case 4:
        f.keysDown = {Key::Q};
        break;
      case 5:
        f.keysDown = {Key::Down};
        break;
      case 6:  // a tap: down now, up in the next frame
        f.touches.push_back({.fingerId = 0, .position = {cx, cy}, .phase = TouchPhase::Began});
        touch_ = 1;
        swipe_ = 0;
        swipeStep_ = 0;
        break;
      default:  // a swipe sideways over a few frames
        f.touches.push_back({.fingerId = 0, .position = {cx, cy}, .phase = TouchPhase::Began});
        touch_ = 4;
        swipe_ = 0;
        swipeStep_ = static_cast<float>(f.screenWidth) / 20 * (random_.Range(0, 2) ? 1.0f : -1.0f);
        break;
    }
  }

 private:
  Random random_;
  int touch_ = 0;
  float swipe_ = 0, swipeStep_ = 0;
};

}  // namespace cw::bench
