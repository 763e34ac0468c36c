#include "bot/planner.h"

#include <algorithm>
#include <limits>

namespace cw::bot {

namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

int PopCount(uint8_t v) {
  int n = 0;
  for (; v; v &= static_cast<uint8_t>(v - 1)) ++n;
  return n;
}

// What one well is worth, and how many of its rows are one block short and reachable.
struct WellValue {
  double value = 0;
  int ready = 0;
  uint32_t clears = 0;  // the shapes (a bit each, in the order seen) that clear a row here
};

WellValue Assess(const State& s, int plane, const Weights& w, const std::vector<Shape>& shapes) {
  const auto& rows = s.wells[static_cast<size_t>(plane)];
  int h[kColumns];
  for (int c = 0; c < kColumns; ++c) h[c] = s.Height(plane, c);
  WellValue out;
  int holes = 0, holeRows = 0, top = 0, total = 0, rowChanges = 0, columnChanges = 0;
  for (int r = 0; r < kRows; ++r) {
    uint8_t row = rows[static_cast<size_t>(r)];
    if (row) {
      // Changes between filled and empty along the row, the walls counting as filled.
      unsigned walled = (static_cast<unsigned>(row) << 1) | 1u | (1u << (kColumns + 1));
      for (int c = 0; c <= kColumns; ++c) rowChanges += ((walled >> c) ^ (walled >> (c + 1))) & 1u;
    }
    // Changes up the columns, the floor counting as filled.
    uint8_t below =
        r == 0 ? static_cast<uint8_t>((1u << kColumns) - 1) : rows[static_cast<size_t>(r - 1)];
    columnChanges += PopCount(static_cast<uint8_t>(row ^ below));
    int inRow = 0;
    for (int c = 0; c < kColumns; ++c)
      if (!(row & (1u << c)) && r < h[c]) ++inRow;
    holes += inRow;
    if (inRow) ++holeRows;
    if (PopCount(row) == kColumns - 1) {
      int gap = 0;
      while (row & (1u << gap)) ++gap;
      if (h[gap] <= r) ++out.ready;
    }
  }
  int bump = 0, cliffs = 0, gaps = 0;
  for (int c = 0; c < kColumns; ++c) {
    // A gap one column wide between higher neighbours (or a wall) takes no piece without a
    // hole: no shape has a single block below the rest.
    int left = c > 0 ? h[c - 1] : kRows, right = c + 1 < kColumns ? h[c + 1] : kRows;
    gaps += std::max(0, std::min(left, right) - h[c]);
    top = std::max(top, h[c]);
    total += h[c];
    if (c + 1 < kColumns) {
      int d = std::abs(h[c] - h[c + 1]);
      bump += d;
      if (d >= 3) cliffs += d;
    }
  }
  // The shapes that this well takes somewhere without leaving a hole under them, and those
  // that complete a row somewhere (a combo goes on only while every piece does).
  int fits = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& shape = shapes[i];
    bool fit = false, clear = false;
    for (int x = 0; x + shape.width <= kColumns && !(fit && clear); ++x) {
      int rest = 0;
      for (int dx = 0; dx < shape.width; ++dx)
        rest = std::max(rest, h[x + dx] - shape.bottom[static_cast<size_t>(dx)]);
      if (rest + shape.height > kTopRow + 1) continue;
      bool flush = true;
      for (int dx = 0; dx < shape.width && flush; ++dx)
        flush = h[x + dx] == rest + shape.bottom[static_cast<size_t>(dx)];
      fit = fit || flush;
      for (int dy = 0; dy < shape.height && !clear; ++dy) {
        unsigned row = rows[static_cast<size_t>(rest + dy)];
        for (int k = 0; k < shape.count; ++k) {
          const Cell& c = shape.cells[static_cast<size_t>(k)];
          if (c.row == dy) row |= 1u << (x + c.column);
        }
        clear = row == (1u << kColumns) - 1;
      }
    }
    if (fit) ++fits;
    if (clear) out.clears |= 1u << i;
  }
  int over = std::max(0, top - w.safe);
  out.value = w.hole * holes + w.holeRows * holeRows + w.height * total + w.bump * bump +
              w.cliff * cliffs + w.danger * over * over + w.fits * fits + w.ready * out.ready +
              w.gap * gaps + w.rowChanges * rowChanges + w.columnChanges * columnChanges;
  return out;
}

struct Values {
  WellValue wells[kWells + 1];
};

double Combine(const State& s, const Values& v, const Weights& w, size_t shapes) {
  double total = 0;
  int withReady = 0;
  uint32_t clears = 0;
  for (int p = 1; p <= kWells; ++p) {
    total += v.wells[p].value;
    if (v.wells[p].ready > 0) ++withReady;
    clears |= v.wells[p].clears;
  }
  // How likely the next piece keeps the combo going, and how much the combo is then worth.
  double chance = shapes ? static_cast<double>(PopCount(static_cast<uint8_t>(clears))) /
                               static_cast<double>(shapes)
                         : 0;
  total += w.chain * chance * s.combo + w.clearers * chance;
  double sum = 0;
  for (int p = 1; p <= kWells; ++p) sum += s.coefficients[static_cast<size_t>(p)];
  return total + w.spread * std::max(0, withReady - 1) + w.multiplier * sum +
         w.comboAlive * (s.combo - 1);
}

}  // namespace

void Planner::See(const Shape& shape) {
  if (shape.empty()) return;
  if (std::find(seen_.begin(), seen_.end(), shape) == seen_.end()) seen_.push_back(shape);
}

double Planner::Evaluate(const State& state) const {
  Values v;
  for (int p = 1; p <= kWells; ++p) v.wells[p] = Assess(state, p, weights, seen_);
  return Combine(state, v, weights, seen_.size());
}

// The search keeps every well's value and assesses again only the well a piece went into.
namespace {

struct Search {
  const Weights& w;
  const std::vector<Shape>& shapes;
  bool slides;

  // The best value of placing `piece`, then `next` (or the expected unknown piece while
  // `unknown` plies are left), from `state` whose wells are worth `values`.
  double Best(const State& state, const Values& values, const Shape& piece, const Shape* next,
              int unknown, Choice* choice) const {
    double best = kNone;
    // The piece after the known ones drops straight: the search stays quick.
    bool slide = slides && (choice || next);
    for (const Move& m : Moves(state, piece, slide)) {
      State s = state;
      Outcome o = Lock(s, piece, m.plane, m.column, m.row);
      if (!o.possible) continue;
      double v = w.points * o.points;
      if (o.lost) {
        v += w.lose;
      } else if (o.won) {
        v += w.win;
      } else {
        Values after = values;
        after.wells[m.plane] = Assess(s, m.plane, w, shapes);
        if (next)
          v += Best(s, after, *next, nullptr, unknown, nullptr);
        else if (unknown > 0)
          v += Expected(s, after, unknown - 1);
        else
          v += Combine(s, after, w, shapes.size());
      }
      // Slides and turns cost a little: between equals, the simpler place.
      v -= 0.01 * static_cast<double>(m.slide.size() + (m.turn ? 2 : 0));
      if (v > best) {
        best = v;
        if (choice) {
          choice->found = !o.lost;
          choice->move = m;
          choice->value = v;
          choice->loses = o.lost;
        }
      }
    }
    return best;
  }

  double Expected(const State& state, const Values& values, int unknown) const {
    if (shapes.empty()) return Combine(state, values, w, 0);
    double sum = 0;
    for (const Shape& shape : shapes) {
      double b = Best(state, values, shape, nullptr, unknown, nullptr);
      sum += b == kNone ? w.lose : b;
    }
    return sum / static_cast<double>(shapes.size());
  }
};

}  // namespace

Choice Planner::Choose(const State& state, const Shape& piece, const Shape& next) const {
  Choice choice;
  if (piece.empty()) return choice;
  Values values;
  for (int p = 1; p <= kWells; ++p) values.wells[p] = Assess(state, p, weights, seen_);
  Search search{weights, seen_, slides};
  bool withNext = depth >= 2 && !next.empty();
  int unknown = std::max(0, depth - (withNext ? 2 : 1));
  double best = search.Best(state, values, piece, withNext ? &next : nullptr, unknown, &choice);
  if (best == kNone) choice.loses = true;
  return choice;
}

}  // namespace cw::bot
