// The game's logic and its draw list, at a number of settled blocks and after a number of pieces
// played. A frame here is what the headless runner runs: Engine::Frame with random input.
//   frames_per_second  frames of logic per second (the aim is 200,000 with 280 blocks)
//   objects, components, resident_MiB  what the game holds after its pieces
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_game.h"
#include "platform/draw_list.h"

namespace cw::bench {
namespace {

void Counters(benchmark::State& state, Engine& engine) {
  size_t components = 0;
  for (const GameObject* o : engine.Objects()) components += o->Components().size();
  state.counters["objects"] = static_cast<double>(engine.Objects().size());
  state.counters["components"] = static_cast<double>(components);
  state.counters["resident_MiB"] = ResidentMiB();
}

// Frames of a game with `settled` blocks under random input. A lock changes the board, so after
// each one the game is set up again, outside the timed part: every frame timed has the blocks.
void BM_FrameLogicSettled(benchmark::State& state) {
  const int settled = static_cast<int>(state.range(0));
  std::unique_ptr<Game> game;
  Ref<TetrisBlock> piece;
  auto setUp = [&] {
    game.reset();
    game = std::make_unique<Game>();
    game->Settle(settled);
    piece = game->Piece();
  };
  setUp();
  RandomPlayer player;
  long frames = 0;
  for (auto _ : state) {
    InputFrame f = game->Input();
    player.Fill(f);
    game->Step(std::move(f));
    ++frames;
    if (!piece || !piece->enabled) {
      state.PauseTiming();
      setUp();
      state.ResumeTiming();
    }
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  Counters(state, game->engine());
}
BENCHMARK(BM_FrameLogicSettled)->ArgName("settled")->Arg(0)->Arg(80)->Arg(160)->Arg(280);

// A game aged by a number of pieces, kept between runs of the same row (ageing 10,000 pieces
// takes a while): each run plays on from where the last one stopped.
Game& AgedGame(int pieces) {
  static std::map<int, std::unique_ptr<Game>> games;
  auto& g = games[pieces];
  if (!g) {
    g = std::make_unique<Game>();
    g->PlayPieces(pieces);
  }
  return *g;
}

// Frames of an aged game under random input; when a piece is released, the wells are kept low
// (outside the timed part), so that the game goes on for ever.
void BM_FrameLogicAged(benchmark::State& state) {
  Game& game = AgedGame(static_cast<int>(state.range(0)));
  RandomPlayer player;
  const GameObject* preview = game.Preview();
  long frames = 0;
  for (auto _ : state) {
    InputFrame f = game.Input();
    player.Fill(f);
    game.Step(std::move(f));
    ++frames;
    if (game.Preview() != preview) {
      state.PauseTiming();
      game.KeepWellsLow();
      preview = game.Preview();
      state.ResumeTiming();
    }
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["pieces"] = static_cast<double>(game.played());
  Counters(state, game.engine());
}
BENCHMARK(BM_FrameLogicAged)->ArgName("pieces")->Arg(100)->Arg(10000);

void BuildLists(benchmark::State& state, Game& game) {
  DrawList list;
  for (auto _ : state) {
    game.engine().BuildDrawList(list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
  state.counters["texts"] = static_cast<double>(list.texts.size());
}

// The draw list of a game with settled blocks and a piece falling.
void BM_DrawListSettled(benchmark::State& state) {
  Game game;
  game.Settle(static_cast<int>(state.range(0)));
  for (int i = 0; i < 30; ++i) game.Step();
  BuildLists(state, game);
}
BENCHMARK(BM_DrawListSettled)->ArgName("settled")->Arg(0)->Arg(80)->Arg(160)->Arg(280);

void BM_DrawListAged(benchmark::State& state) {
  BuildLists(state, AgedGame(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DrawListAged)->ArgName("pieces")->Arg(100)->Arg(10000);

// Four full rows under the falling I piece, which then locks and clears them: the timed part
// is the one frame of the lock.
void BM_LockClearingFourRows(benchmark::State& state) {
  std::unique_ptr<Game> game;
  for (auto _ : state) {
    state.PauseTiming();
    game.reset();  // the last one goes outside the timed part
    game = std::make_unique<Game>();
    Game& g = *game;
    GameObject& group = g.engine().Create("Rows", &g.engine().Find("Center")->transform());
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c)
        if (!(r == 3 && c > 0)) {
          GameObject& b = MakeBlock(
              g.engine(), &group.transform(),
              WellCellInHub(kPlaneN, static_cast<float>(c), static_cast<float>(r)), Color{});
          TetrisBlock::SettleBlock(kPlaneN, c, r, b.transform());
        }
    // The spawner's next piece is an I: drop it onto row 3, columns 1-4, and run to the frame
    // before its lock.
    TetrisBlock* piece = nullptr;
    for (int i = 0; i < 2000 && !piece; ++i) {
      TetrisBlock* p = g.Piece();
      if (p && p->gameObject().name() == "I") {
        piece = p;
      } else if (p) {
        p->DestroySelf();  // not an I: the next one, please
        g.Step();
      } else {
        g.Step();
      }
    }
    if (!piece) {
      state.SkipWithError("no I piece came");
      break;
    }
    InputFrame down = g.Input();
    down.keysDown = {Key::Down};
    g.Step(down);
    const float dt = static_cast<float>(kFrame);
    for (int i = 0; i < 300 && !(piece->landed(kPlaneN) && piece->lockTimer - dt < 0); ++i)
      g.Step();
    state.ResumeTiming();
    g.Step();
    state.PauseTiming();
    bool cleared = TetrisBlock::GetGrid(kPlaneN)[0][0].Get() == nullptr;
    state.ResumeTiming();
    if (!cleared) {
      state.SkipWithError("the lock did not clear the rows");
      break;
    }
  }
}
BENCHMARK(BM_LockClearingFourRows)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw::bench
