// The software rasteriser at 1080 x 1920, the screen the game is laid out for, with and
// without each panel: a whole picture drawn from nothing, and the game running (logic, draw
// list and picture of each frame), which is what a window drawing through the rasteriser pays.
// Also the PNG writing of test screenshots.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "backend/png_writer.h"
#include "backend/sdl_text.h"
#include "bench_game.h"
#include "flow/game_manager.h"
#include "platform/draw_list.h"
#include "platform/raster.h"
#include "scenes/store_sheet.h"

namespace cw::bench {
namespace {

enum class Panel { None, LevelBanner, Instructions, Pause, Settings, Tutorial, GameOver, Win };

const char* PanelName(Panel p) {
  switch (p) {
    case Panel::None:
      return "none";
    case Panel::LevelBanner:
      return "level_banner";
    case Panel::Instructions:
      return "instructions";
    case Panel::Pause:
      return "pause";
    case Panel::Settings:
      return "settings";
    case Panel::Tutorial:
      return "tutorial";
    case Panel::GameOver:
      return "game_over";
    case Panel::Win:
      return "win";
  }
  return "?";
}

// A game showing `panel`, its grow-in animation over, with some blocks settled and a piece
// falling behind it.
std::unique_ptr<Game> GameShowing(Panel panel) {
  auto game =
      std::make_unique<Game>(panel == Panel::Instructions ? 1 : 1000, panel != Panel::Instructions);
  Game& g = *game;
  g.Settle(40);
  auto* gm = g.engine().FindComponent<GameManager>();
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) g.Step();
  };
  switch (panel) {
    case Panel::None:
      steps(240);  // the level banner has gone
      break;
    case Panel::LevelBanner:
    case Panel::Instructions:
      steps(30);
      break;
    case Panel::Pause:
    case Panel::Settings:
    case Panel::Tutorial:
      steps(60);
      gm->Pause();
      steps(30);
      if (panel == Panel::Settings) gm->OpenGameSettingPanel();
      if (panel == Panel::Tutorial) gm->Tutorial();
      steps(30);
      break;
    case Panel::GameOver:
      steps(60);
      gm->GameOver();
      steps(30);
      break;
    case Panel::Win:
      steps(60);
      gm->score = gm->levelScore;
      gm->residualScore = 0;
      gm->Win();
      steps(30);
      break;
  }
  return game;
}

// Times of single frames, for the median and the slow tail that the mean of a run hides.
class FrameTimes {
 public:
  void Start() { start_ = std::chrono::steady_clock::now(); }
  void Stop() {
    times_.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count());
  }
  void Report(benchmark::State& state) {
    if (times_.empty()) return;
    std::sort(times_.begin(), times_.end());
    auto at = [&](double q) { return times_[static_cast<size_t>(q * (times_.size() - 1))]; };
    state.counters["frame_median_ms"] = at(0.5);
    state.counters["frame_p95_ms"] = at(0.95);
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::vector<double> times_;
};

const Panel kPanels[] = {Panel::None,     Panel::LevelBanner, Panel::Instructions, Panel::Pause,
                         Panel::Settings, Panel::Tutorial,    Panel::GameOver,     Panel::Win};

// The whole picture of one state, drawn from nothing each time.
void BM_RasterWhole(benchmark::State& state, Panel panel) {
  auto game = GameShowing(panel);
  SdlTextSource text;
  Rasterizer rasterizer;
  DrawList list;
  game->engine().BuildDrawList(list);
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    rasterizer.Draw(list, &text, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
  state.counters["texts"] = static_cast<double>(list.texts.size());
}

// Frames of a game at 60 frames a second, each with its logic, its draw list and its picture
// drawn over the last one (Rasterizer::DrawChanges, as a window keeps its picture), timed one
// by one. `before` may act on the game and fill the frame's input. When a piece is released,
// `released` (outside the timed part) sets the game up again or keeps its wells low.
void DrawFrames(benchmark::State& state, std::unique_ptr<Game> game,
                const std::function<void(Game&, long frame, InputFrame&)>& before,
                const std::function<void(std::unique_ptr<Game>&)>& released) {
  SdlTextSource text;
  Rasterizer rasterizer;
  DrawList list;
  std::vector<uint8_t> rgba;
  const GameObject* preview = game->Preview();
  double redrawn = 0;
  long frame = 0;
  FrameTimes times;
  for (auto _ : state) {
    times.Start();
    InputFrame input = game->Input();
    if (before) before(*game, frame, input);
    game->Step(std::move(input));
    game->engine().BuildDrawList(list);
    rasterizer.DrawChanges(list, &text, rgba);
    benchmark::DoNotOptimize(rgba.data());
    times.Stop();
    for (const Rasterizer::Rect& r : rasterizer.changed())
      redrawn += static_cast<double>(r.width) * r.height;
    ++frame;
    if (game->Preview() != preview) {
      state.PauseTiming();
      released(game);
      preview = game->Preview();
      state.ResumeTiming();
    }
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
  // The share of the picture drawn again, on average.
  state.counters["redrawn"] =
      frame > 0 ? redrawn / static_cast<double>(frame) / (1080.0 * 1920.0) : 0;
  times.Report(state);
}

void KeepWellsLow(std::unique_ptr<Game>& game) {
  game->KeepWellsLow();
}

// The game with `panel` up (or none), no input. A release changes the board: the game is set
// up again after each.
void BM_FrameAndRaster(benchmark::State& state, Panel panel) {
  DrawFrames(state, GameShowing(panel), nullptr,
             [panel](std::unique_ptr<Game>& game) { game = GameShowing(panel); });
}

// The same while a player plays at random (moves, drops, hub turns, taps and swipes): the
// turns and the camera's shake on landing move the whole world, so those frames are drawn
// whole.
void BM_FrameAndRasterPlaying(benchmark::State& state) {
  RandomPlayer player;
  DrawFrames(
      state, GameShowing(Panel::None),
      [&player](Game&, long, InputFrame& input) { player.Fill(input); }, KeepWellsLow);
}
BENCHMARK(BM_FrameAndRasterPlaying)->Unit(benchmark::kMillisecond);

// The pause panel coming and going over the game, again and again: half a second up (it grows
// in over a quarter of a second), half a second down (it shrinks out, the game moves on).
void BM_FrameAndRasterPauseInAndOut(benchmark::State& state) {
  GameManager* gm = nullptr;
  DrawFrames(
      state, GameShowing(Panel::None),
      [&gm](Game& game, long frame, InputFrame&) {
        if (!gm) gm = game.engine().FindComponent<GameManager>();
        if (frame % 60 == 0) gm->Pause();
        if (frame % 60 == 30) gm->Resume();
      },
      KeepWellsLow);
}
BENCHMARK(BM_FrameAndRasterPauseInAndOut)->Unit(benchmark::kMillisecond);

// A card with a backdrop of its own put up at once over the game and taken away again every
// half second, as the store's sign-in sheet comes over a scene: the frames it comes and goes
// change all of the picture, and while it is up the picture under its backdrop is kept.
void BM_FrameAndRasterSheetInAndOut(benchmark::State& state) {
  Ref<GameObject> sheet;
  DrawFrames(
      state, GameShowing(Panel::None),
      [&sheet](Game& game, long frame, InputFrame&) {
        if (frame % 60 == 0) sheet = &MakeStoreSheet(game.engine(), "local-player", [](bool) {});
        if (frame % 60 == 30)
          if (GameObject* s = sheet.Get()) game.engine().Destroy(*s);
      },
      KeepWellsLow);
}
BENCHMARK(BM_FrameAndRasterSheetInAndOut)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kRegistered = [] {
  for (Panel p : kPanels) {
    benchmark::RegisterBenchmark((std::string("BM_RasterWhole/") + PanelName(p)).c_str(),
                                 BM_RasterWhole, p)
        ->Unit(benchmark::kMillisecond);
  }
  for (Panel p : kPanels) {
    benchmark::RegisterBenchmark((std::string("BM_FrameAndRaster/") + PanelName(p)).c_str(),
                                 BM_FrameAndRaster, p)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// A test screenshot: the picture of a game in progress written as a PNG file.
void BM_WriteScreenshotPng(benchmark::State& state) {
  auto game = GameShowing(Panel::None);
  DrawList list;
  game->engine().BuildDrawList(list);
  std::vector<uint8_t> rgba;
  std::string error;
  if (!RenderOffscreen(list, rgba, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  TempFolder folder;
  const std::string path = folder.path() + "/shot.png";
  for (auto _ : state) {
    if (!WritePng(path, list.width, list.height, rgba.data(), &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::error_code ec;
  state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1024.0;
}
BENCHMARK(BM_WriteScreenshotPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw::bench
