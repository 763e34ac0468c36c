// The bot's model of the rules, as a player learns them by watching: a piece dropped into a
// well rests on the highest block under it, full rows vanish and score coefficient x 10 x combo
// (rounded), every scored row raises the combo up to 5 and lowers its well's multiplier by 0.2
// while the other three rise by 0.1 (kept within 0.5 and 2.0, the well's neighbours paying for
// a raise from below 0.5), a piece that scores nothing resets the combo, and a lock that leaves
// a block above row 10 loses. Pieces never turn. It knows nothing of the game's code.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bot/view.h"

namespace cw::bot {

// A piece's shape: its blocks moved so that the lowest row and the leftmost column are 0.
struct Shape {
  int count = 0;
  std::array<Cell, 4> cells{};
  int width = 0, height = 0;
  std::array<int, kColumns> bottom{};  // the lowest row of the shape in each of its columns

  // The shape of these blocks (at most four are taken).
  static Shape Of(const std::vector<Cell>& blocks);
  bool empty() const { return count == 0; }
  friend bool operator==(const Shape& a, const Shape& b) {
    return a.count == b.count && a.cells == b.cells;
  }
};

// The board and the numbers that scoring reads, by plane (index 1 to 4).
struct State {
  std::array<std::array<uint8_t, kRows>, kWells + 1> wells{};
  std::array<float, kWells + 1> coefficients{0, 1, 1, 1, 1};
  float combo = 1;
  int pointsToGo = 50;

  static State Of(const View& view);
  // The height of a column: one above its highest block, 0 when it is empty.
  int Height(int plane, int column) const;
};

// A resting place that a piece can reach: dropped straight down from the top at `drop` (its
// left column) into the well `dropPlane`, then slid sideways along what it landed on by
// `slide` (one column a step, falling again wherever it can); with `turn`, the hub then turns
// once while the piece rests, so the next well comes under it at the same column and row:
// there it rises until it fits, or falls when it fits at once. It rests in the well `plane`
// with its left column at `column` and its lowest row at `row`.
struct Move {
  int dropPlane = 4;
  int drop = 0;
  int dropRow = 0;            // where the straight drop comes to rest
  std::vector<int8_t> slide;  // -1 left, +1 right
  bool turn = false;
  int plane = 4;
  int column = 0;
  int row = 0;
};

// The well that a turn of the hub brings under the spawner after `plane`.
inline int NextPlane(int plane) {
  return plane == 1 ? 4 : plane - 1;
}

// Every resting place of `shape` in every well, each once, the straight drops first. With
// `more` false, the straight drops only; else also slides and turns while resting.
std::vector<Move> Moves(const State& state, const Shape& shape, bool more = true);

struct Outcome {
  bool possible = false;  // the piece fits in the well at that column
  int row = 0;            // where its lowest row came to rest
  int rows = 0;           // rows scored
  int points = 0;
  bool lost = false;  // a block stayed above row 10
  bool won = false;   // the level's points were reached
};

// Drops `shape` straight down into the well `plane` with its left column at `column`, and
// locks it there as the game would: rows, points, combo, multipliers, loss and win.
Outcome Place(State& state, const Shape& shape, int plane, int column);
// Locks `shape` where it rests: left column `column`, lowest row `row`, in the well `plane`.
Outcome Lock(State& state, const Shape& shape, int plane, int column, int row);
// Where `shape` comes to rest dropped straight down with its left column at `column`.
int DropRow(const State& state, const Shape& shape, int plane, int column);
// Whether `shape` fits with its left column at `column` and its lowest row at `row`.
bool Fits(const State& state, const Shape& shape, int plane, int column, int row);

// One scored row's changes to the multipliers of the scoring well and the others.
void ScoreRow(State& state, int plane);

}  // namespace cw::bot
