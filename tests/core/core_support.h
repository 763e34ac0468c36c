// Helpers shared by the tests of the wells, the falling piece and line clearing: pieces of our
// own shape and timing, the frame that releases the first piece, and small lookups.
#pragma once

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/game_fixture.h"

namespace cw {
// Readable failure messages for positions.
inline void PrintTo(const Vec3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace cw

namespace cw::testing {

using Cell = std::pair<int, int>;
using Cells = std::vector<Cell>;

// Block offsets of the shipped I (columns 1 to 4 when the origin is at column 2).
inline const std::vector<Vec2> kIBlocks = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}};
// One block in the origin's column, and upright bars of two and three blocks over it.
inline const std::vector<Vec2> kMonoBlocks = {{0, 0}};
inline const std::vector<Vec2> kDominoBlocks = {{0, 0}, {0, 1}};
inline const std::vector<Vec2> kBar3Blocks = {{0, 0}, {0, 1}, {0, 2}};

// A piece template like the shipped ones, with its own blocks, fall interval and lock delay.
inline Prefab TestPiece(std::vector<Vec2> blocks, float fallTime, float lockDelay) {
  return Prefab{"TestPiece", [=](Engine& engine) -> GameObject& {
                  GameObject& piece = engine.Create("TestPiece");
                  auto& tb = piece.AddComponent<TetrisBlock>();
                  tb.fallTime = fallTime;
                  tb.lockDelay = lockDelay;
                  tb.particleSystemObj = ParticleBurstTemplate();
                  tb.blockLightObj = LightFlashTemplate();
                  for (Vec2 b : blocks)
                    MakeBlock(engine, &piece.transform(), {b.x, b.y, 0}, Color{1, 0.5f, 0, 1});
                  return piece;
                }};
}

// A quick piece: at frames of 1/16 s it falls one row per frame and its glide keeps up, and
// with no lock delay it locks in the frame it lands.
constexpr double kQuickDt = 1.0 / 16;
inline Prefab QuickPiece(std::vector<Vec2> blocks) {
  return TestPiece(std::move(blocks), 0.05f, 0);
}

// Runs the first frame, in which the spawner releases the first piece (from `only` when given,
// else the shipped I), and returns that piece. It has not ticked yet: from here on, every
// frame is one tick of it.
inline TetrisBlock* Release(Game& game, double dt, const Prefab* only = nullptr) {
  if (only) game.spawner()->tetrominoes = {*only};
  game.Step(1, dt);
  return game.piece();
}

// Steps frames of `dt` until `done` holds, at most `limit` of them. Returns the number of
// frames run, or -1 when `done` never held.
inline int StepUntil(Game& game, double dt, const std::function<bool()>& done, int limit = 2000) {
  for (int i = 1; i <= limit; ++i) {
    game.Step(1, dt);
    if (done()) return i;
  }
  return -1;
}

// Live objects with this name, in creation order (those on their way out left aside).
inline std::vector<GameObject*> Named(Engine& engine, const std::string& name) {
  std::vector<GameObject*> out;
  for (GameObject* o : engine.Objects())
    if (o->name() == name && !o->destroyPending()) out.push_back(o);
  return out;
}

inline int CountOf(const std::vector<std::string>& sounds, const std::string& path) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
}

// How many falling pieces the spawner has out (tagged "Block").
inline int FallingPieces(Game& game) {
  return static_cast<int>(game.engine().FindWithTag("Block").size());
}

inline Cells Sorted(Cells cells) {
  std::sort(cells.begin(), cells.end(), [](Cell a, Cell b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return cells;
}

}  // namespace cw::testing
