/*
 * Measures a planner without the game: deals shapes from one seeded generator, lets the planner
 * place each, applies the lock to a model board and adds up points, rows, wins and losses.
 */
#include "bot/simulation.h"

#include "platform/random.h"

namespace cw::bot {

const std::vector<Shape>& GameShapes() {
  static const std::vector<Shape> shapes = [] {
    const std::vector<std::vector<Cell>> blocks = {
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},  // I
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // O
        {{0, 0}, {1, 0}, {2, 0}, {1, 1}},  // T
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}},  // S
        {{0, 1}, {1, 1}, {1, 0}, {2, 0}},  // Z
        {{0, 1}, {0, 0}, {1, 0}, {2, 0}},  // J
        {{2, 1}, {0, 0}, {1, 0}, {2, 0}},  // L
    };
    std::vector<Shape> out;
    for (const auto& b : blocks) out.push_back(Shape::Of(b));
    return out;
  }();
  return shapes;
}

SimulationResult Simulate(const Planner& planner, uint64_t seed, long pieces) {
  Random random(seed);
  const auto& shapes = GameShapes();
  auto deal = [&] {
    return shapes[static_cast<size_t>(random.Range(0, static_cast<int>(shapes.size())))];
  };
  SimulationResult r;
  State state;
  state.pointsToGo = 50;
  Shape piece = deal(), next = deal();
  while (r.pieces < pieces) {
    Choice c = planner.Choose(state, piece, next);
    Outcome o = Lock(state, piece, c.move.plane, c.move.column, c.move.row);
    ++r.pieces;
    r.score += o.points;
    r.rows += o.rows;
    // A lock that the model calls impossible counts as a lost game, so the loop goes on from an
    // empty board.
    if (o.won || o.lost || !o.possible) {
      if (o.won) {
        ++r.levelsWon;
        ++r.level;
      } else {
        ++r.gameOvers;
      }
      state = State{};
      // Level 3 asks for 50 * 3 = 150 points; a loss leaves the level, and so this target,
      // unchanged.
      state.pointsToGo = 50 * r.level;
    }
    piece = next;
    next = deal();
  }
  return r;
}

}  // namespace cw::bot
