// The bot's choice of where a piece goes: every well and column for the falling piece, each
// followed by every place for the next piece (the preview), and then the expected best place
// for the piece after that over the shapes seen so far; the placements are scored by the
// points they bring (with the combo and the multipliers as they would become) and the boards
// they leave, which should be low, without holes, flat where the pieces need it, with rows
// nearly full in several wells to keep a combo going, and far from the top. It also says when
// a bomb would save the game.
#pragma once

#include <vector>

#include "bot/model.h"

namespace cw::bot {

// Weights of the board and the game's numbers; the defaults are tuned (docs/bot.md).
struct Weights {
  double points = 4.1;          // per point scored
  double hole = -14.0;          // per empty cell under a block
  double holeRows = -8.0;       // per row that holds a hole
  double height = -0.175;       // per row of every column
  double bump = -1.1;           // per row of difference between neighbouring columns
  double cliff = -1.5;          // per row of a step of three rows or more
  double gap = -25.0;           // per row of depth of a gap one column wide (no shape fills it)
  double rowChanges = -0.5;     // per change between block and space along a row (walls: blocks)
  double columnChanges = -0.5;  // per change between block and space up a column (floor: block)
  double danger = -3.6;         // per row squared of the highest column above `safe`
  int safe = 7;
  double fits = 2.2;         // per shape seen that the well takes without a hole
  double ready = 1.0;        // per row one block short of full, its gap open from above
  double spread = 0.96;      // per well with such a row, beyond the first
  double comboAlive = 3.84;  // per step of the combo carried on to the next piece
  double chain = 192.0;      // per step of the combo, times the share of shapes that clear next
  double clearers = 25.6;    // for the share of shapes that would clear a row next
  double multiplier = 3.2;   // per unit of the multipliers' sum
  double win = 1000.0;       // for reaching the level's points
  double lose = -100000.0;
};

struct Choice {
  bool found = false;  // a place where the piece does not lose
  Move move;           // where it goes, and how
  double value = 0;
  bool loses = false;  // every place loses the game
};

class Planner {
 public:
  Weights weights;
  // How far to look: 1 the falling piece only, 2 with the next piece, 3 with an expected third.
  int depth = 3;
  // Whether pieces may slide along what they landed on into places a straight drop misses
  // (for the falling piece and the next; the expected third drops straight).
  bool slides = true;

  // The shapes of the game, learned from what it has shown.
  void See(const Shape& shape);
  const std::vector<Shape>& shapesSeen() const { return seen_; }

  // The best place for `piece` given the board, with `next` (may be empty) to follow.
  Choice Choose(const State& state, const Shape& piece, const Shape& next) const;
  // The value of a board and its numbers, as the search scores a leaf.
  double Evaluate(const State& state) const;

 private:
  std::vector<Shape> seen_;
};

}  // namespace cw::bot
