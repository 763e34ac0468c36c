/*
 * Plays the rules on a small copy of the board, so that the planner can try placements without
 * touching the game. Shape::Of and State::Of turn what the view shows into normalized blocks and
 * one bit mask per row. Moves lists resting places by asking DropRow and Fits, and Lock writes one
 * of them into the state it is given, then clears rows and updates score, combo and multipliers
 * through ScoreRow. Lock changes its State in place, so a caller that compares placements needs a
 * fresh copy for each.
 */
#include "bot/model.h"

#include <algorithm>
#include <cmath>

namespace cw::bot {

namespace {

// Bit c of a row's byte stands for column c, so kColumns can be at most 8.
constexpr uint8_t kFullRow = (1u << kColumns) - 1;

// A multiplier that fell below 0.5 comes back to it; its two neighbours pay 0.1 each.
void Floor(State& s, int plane, int a, int b) {
  if (s.coefficients[plane] < 0.5f) {
    s.coefficients[plane] = 0.5f;
    s.coefficients[a] -= 0.1f;
    s.coefficients[b] -= 0.1f;
  }
}
void Ceiling(State& s, int plane) {
  if (s.coefficients[plane] > 2.0f) s.coefficients[plane] = 2.0f;
}

}  // namespace

Shape Shape::Of(const std::vector<Cell>& blocks) {
  Shape s;
  if (blocks.empty()) return s;
  int minC = blocks[0].column, minR = blocks[0].row;
  for (const Cell& c : blocks) {
    minC = std::min(minC, c.column);
    minR = std::min(minR, c.row);
  }
  std::vector<Cell> cells;
  for (const Cell& c : blocks) {
    Cell n{c.column - minC, c.row - minR};
    // Blocks past the fourth are dropped here, yet they still counted in the minimum above, so
    // they can shift the shape.
    if (n.column < kColumns && n.row < kRows && cells.size() < s.cells.size()) cells.push_back(n);
  }
  // One order for equal shapes, whatever order the blocks came in.
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  // kRows stands for a column without blocks and is above every real row, so the min below needs
  // no special case.
  s.bottom.fill(kRows);
  for (const Cell& n : cells) {
    s.cells[static_cast<size_t>(s.count++)] = n;
    s.width = std::max(s.width, n.column + 1);
    s.height = std::max(s.height, n.row + 1);
    auto& b = s.bottom[static_cast<size_t>(n.column)];
    b = std::min(b, n.row);
  }
  return s;
}

State State::Of(const View& view) {
  State s;
  s.wells = view.wells;
  for (int p = 1; p <= kWells; ++p) s.coefficients[static_cast<size_t>(p)] = view.coefficients[p];
  s.combo = static_cast<float>(std::clamp(view.combo, 1, 5));
  s.pointsToGo = view.pointsToGo;
  return s;
}

int State::Height(int plane, int column) const {
  const auto& rows = wells[static_cast<size_t>(plane)];
  for (int r = kRows - 1; r >= 0; --r)
    if (rows[static_cast<size_t>(r)] & (1u << column)) return r + 1;
  return 0;
}

void ScoreRow(State& s, int plane) {
  auto& k = s.coefficients;
  // The scoring well pays before the limits are tested. With well 1 at 0.6 and the others at 1.0,
  // a row in well 1 gives 0.4 and 1.1; Floor lifts well 1 to 0.5 and takes wells 2 and 4 back to
  // 1.0, while well 3 stays at 1.1.
  k[static_cast<size_t>(plane)] += -0.2f;
  for (int p = 1; p <= kWells; ++p)
    if (p != plane) k[static_cast<size_t>(p)] += 0.1f;
  // In this order, each test on the values as they are then.
  Floor(s, 1, 2, 4);
  Ceiling(s, 1);
  Floor(s, 2, 3, 1);
  Ceiling(s, 2);
  Floor(s, 3, 2, 4);
  Ceiling(s, 3);
  Floor(s, 4, 3, 1);
  Ceiling(s, 4);
}

bool Fits(const State& s, const Shape& shape, int plane, int column, int row) {
  if (column < 0 || column + shape.width > kColumns || row < 0 || row + shape.height > kRows)
    return false;
  const auto& rows = s.wells[static_cast<size_t>(plane)];
  for (int i = 0; i < shape.count; ++i) {
    const Cell& c = shape.cells[static_cast<size_t>(i)];
    if (rows[static_cast<size_t>(row + c.row)] & (1u << (column + c.column))) return false;
  }
  return true;
}

int DropRow(const State& s, const Shape& shape, int plane, int column) {
  int row = 0;
  // The column that stops the piece first decides. Heights 3 and 2 under a shape with bottoms 1
  // and 0 give 2 and 2, so it rests at row 2 without a hole; heights 2 and 4 give 1 and 4, so it
  // rests at row 4.
  for (int dx = 0; dx < shape.width; ++dx)
    row = std::max(row, s.Height(plane, column + dx) - shape.bottom[static_cast<size_t>(dx)]);
  return row;
}

std::vector<Move> Moves(const State& s, const Shape& shape, bool more) {
  std::vector<Move> out;
  if (shape.empty()) return out;
  auto known = [&](int plane, int x, int y) {
    for (const Move& m : out)
      if (m.plane == plane && m.column == x && m.row == y) return true;
    return false;
  };
  for (int plane = 1; plane <= kWells; ++plane)
    for (int x = 0; x + shape.width <= kColumns; ++x) {
      int y = DropRow(s, shape, plane, x);
      // A rest that would reach past the top row of the array is left out, so the list can be
      // empty even for a real shape.
      if (y + shape.height > kRows) continue;
      out.push_back(
          Move{.dropPlane = plane, .drop = x, .dropRow = y, .plane = plane, .column = x, .row = y});
    }
  if (!more) return out;
  // Slides from each resting place, breadth first, so each place keeps its shortest path.
  for (size_t i = 0; i < out.size(); ++i)
    for (int step : {-1, +1}) {
      // A copy, not a reference: the push_back below can move the vector's storage. The outer loop
      // goes by index for the same reason, and it also visits the places added on the way.
      Move m = out[i];
      int x = m.column + step, y = m.row;
      if (!Fits(s, shape, m.plane, x, y)) continue;
      while (Fits(s, shape, m.plane, x, y - 1)) --y;
      if (known(m.plane, x, y)) continue;
      m.slide.push_back(static_cast<int8_t>(step));
      m.column = x;
      m.row = y;
      out.push_back(m);
    }
  // A turn while resting: the next well comes under the piece where it is.
  size_t rested = out.size();
  // The bound is taken before this loop adds anything, so a turned place is never turned again or
  // slid further.
  for (size_t i = 0; i < rested; ++i) {
    Move m = out[i];
    int next = NextPlane(m.plane), y = m.row;
    if (Fits(s, shape, next, m.column, y)) {
      while (Fits(s, shape, next, m.column, y - 1)) --y;
    } else {
      while (y + shape.height <= kRows && !Fits(s, shape, next, m.column, y)) ++y;
      if (y + shape.height > kRows) continue;
    }
    if (known(next, m.column, y)) continue;
    m.turn = true;
    m.plane = next;
    m.row = y;
    out.push_back(m);
  }
  return out;
}

Outcome Place(State& s, const Shape& shape, int plane, int column) {
  // The columns are checked before DropRow, which reads heights without any range check of its
  // own.
  if (shape.empty() || column < 0 || column + shape.width > kColumns) return {};
  return Lock(s, shape, plane, column, DropRow(s, shape, plane, column));
}

Outcome Lock(State& s, const Shape& shape, int plane, int column, int row) {
  Outcome out;
  // A refused placement leaves the state untouched, combo included.
  if (shape.empty() || !Fits(s, shape, plane, column, row)) return out;
  out.possible = true;
  out.row = row;
  auto& rows = s.wells[static_cast<size_t>(plane)];
  for (int i = 0; i < shape.count; ++i) {
    const Cell& c = shape.cells[static_cast<size_t>(i)];
    rows[static_cast<size_t>(row + c.row)] |= static_cast<uint8_t>(1u << (column + c.column));
  }
  // Full rows vanish from the top down; the rows above each one come down by one.
  for (int r = kRows - 1; r >= 0; --r) {
    // The row that moves down into r was tested before r and was not full, so r needs no second
    // look.
    if (rows[static_cast<size_t>(r)] != kFullRow) continue;
    for (int y = r; y + 1 < kRows; ++y)
      rows[static_cast<size_t>(y)] = rows[static_cast<size_t>(y + 1)];
    rows[kRows - 1] = 0;
    // Points use the multiplier and combo from before this row changes them. Two rows at
    // multiplier 1.0 and combo 1 bring 10, then 0.8 x 10 x 2 = 16, so 26 in all.
    float product = s.coefficients[static_cast<size_t>(plane)] * 10.0f;
    product = product * s.combo;
    int points = static_cast<int>(std::nearbyint(product));
    out.points += points;
    out.rows += 1;
    if (s.combo < 5) s.combo += 1;
    ScoreRow(s, plane);
  }
  // Tested after the clearing, so a piece that sticks out above kTopRow does not lose if the
  // vanished rows bring it down far enough.
  for (int r = kTopRow + 1; r < kRows; ++r)
    if (rows[static_cast<size_t>(r)]) out.lost = true;
  if (out.rows == 0) s.combo = 1;
  s.pointsToGo -= out.points;
  out.won = out.points > 0 && s.pointsToGo <= 0;
  return out;
}

}  // namespace cw::bot
