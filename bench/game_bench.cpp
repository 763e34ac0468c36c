// The game scene: one frame with a falling piece, building its draw list, and a lock that
// clears four rows.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/sound_manager.h"
#include "backend/sdl_text.h"
#include "core/tetris_block.h"
#include "platform/audio.h"
#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/raster.h"
#include "platform/storage.h"
#include "scenes/game_scene.h"
#include "scenes/pieces.h"
#include "scenes/scenes.h"
#include "spawn/spawn_tetromino.h"

namespace cw {
namespace {

struct Game {
  Log log;
  RecordingAudioDevice device;
  Audio audio{"assets", &device};
  Storage storage{"/nonexistent-crosswell-bench"};  // never written: level 1 from the scene
  Prefs prefs{storage, &log};
  Engine engine{EngineDef{.log = &log, .audio = &audio, .storage = &storage, .prefs = &prefs}};
  Game() {
    log.echo = false;
    TetrisBlock::ResetGrids();
    RegisterScenes(engine);
    InputFrame f;
    engine.input().Begin(f);
    engine.LoadSceneNow(kGameScene);
    engine.Frame(1.0 / 60, InputFrame{});
    InputFrame read;
    read.clicks = {"Read"};  // past the level-1 instructions
    engine.Frame(1.0 / 60, read);
    engine.Frame(1.0 / 60, InputFrame{});
    // Clips load on their first request; measure the game, not the disk.
    for (const char* clip : {"Music/XiaoChu", "Music/LuoDi", "Music/XiaYiGuan"})
      PlaySound(clip, 0, 0);
  }
};

void BM_GameFrame(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    g.engine.Frame(1.0 / 600, InputFrame{});  // a slow fall: the piece keeps falling
  }
}
BENCHMARK(BM_GameFrame);

void BM_GameDrawList(benchmark::State& state) {
  Game g;
  DrawList list;
  for (auto _ : state) {
    g.engine.BuildDrawList(list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
}
BENCHMARK(BM_GameDrawList);

// Four full rows under the falling I piece, which then locks and clears them: the timed part
// is the one frame of the lock.
void BM_LockClearingFourRows(benchmark::State& state) {
  std::unique_ptr<Game> game;
  for (auto _ : state) {
    state.PauseTiming();
    game.reset();  // the last one goes outside the timed part
    game = std::make_unique<Game>();
    Game& g = *game;
    GameObject& group = g.engine.Create("Rows", &g.engine.Find("Center")->transform());
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c)
        if (!(r == 3 && c > 0)) {
          GameObject& b = MakeBlock(
              g.engine, &group.transform(),
              WellCellInHub(kPlaneN, static_cast<float>(c), static_cast<float>(r)), Color{});
          TetrisBlock::SettleBlock(kPlaneN, c, r, b.transform());
        }
    // Drop the I onto row 3, columns 1-4, and run to the frame before its lock.
    InputFrame down;
    down.keysDown = {Key::Down};
    g.engine.Frame(1.0 / 60, down);
    TetrisBlock* piece = nullptr;
    for (GameObject* o : g.engine.FindWithTag("Block")) piece = o->GetComponent<TetrisBlock>();
    const float dt = 1.0f / 60;
    for (int i = 0; i < 300 && piece && !(piece->landed(kPlaneN) && piece->lockTimer - dt < 0); ++i)
      g.engine.Frame(dt, InputFrame{});
    state.ResumeTiming();
    g.engine.Frame(dt, InputFrame{});
    state.PauseTiming();
    bool cleared = TetrisBlock::GetGrid(kPlaneN)[0][0].Get() == nullptr;
    state.ResumeTiming();
    if (!cleared) {
      state.SkipWithError("the lock did not clear the rows");
      break;
    }
  }
}
BENCHMARK(BM_LockClearingFourRows)->Iterations(50);

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// A whole frame's picture at 1080 x 1920: the draw list built and drawn by the software
// rasteriser (the renderer behind screenshots), text bitmaps warm.
void BM_GameFrameSoftwareRaster(benchmark::State& state) {
  Game g;
  SdlTextSource text;
  Rasterizer rasterizer;
  DrawList list;
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    g.engine.BuildDrawList(list);
    rasterizer.Draw(list, &text, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
  state.counters["texts"] = static_cast<double>(list.texts.size());
}
BENCHMARK(BM_GameFrameSoftwareRaster)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw
