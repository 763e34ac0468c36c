// The board as a player sees it, checked against the well grids: every settled block on screen
// lies in exactly one cell of its well and that cell holds it, every filled cell holds a block
// drawn there, and the falling piece's place (its target) overlaps no settled block.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "scenes/game_scene.h"
#include "support/game_fixture.h"

namespace cw::testing {

// Where a settled block lies: the cell of one well, or nowhere.
struct Place {
  int plane = 0, column = 0, row = 0;
};

// Maps a point in the hub's own frame to the cell of the well whose arm it lies in.
inline Place CellInHub(Vec3 local) {
  // Each well's axes in the hub's frame: across its columns and up its rows.
  struct Axes {
    Vec3 across, up;
  };
  static const std::array<Axes, 5> kAxes = [] {
    std::array<Axes, 5> a{};
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
      a[static_cast<size_t>(plane)] = {WellCellInHub(plane, 3, -3), WellCellInHub(plane, 2, -2)};
    return a;
  }();
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    const Axes& axes = kAxes[static_cast<size_t>(plane)];
    float c = Dot(local, axes.across) + 2, r = Dot(local, axes.up) - 3;
    int column = static_cast<int>(std::lround(c)), row = static_cast<int>(std::lround(r));
    if (std::fabs(c - static_cast<float>(column)) > 0.01f ||
        std::fabs(r - static_cast<float>(row)) > 0.01f)
      continue;
    if (column >= 0 && column < TetrisBlock::width && row >= 0 && row < TetrisBlock::height)
      return {plane, column, row};
  }
  return {};
}

// What is wrong with the board after this frame, or an empty string. `falling` is the falling
// piece (or null) and `activePlane` the active well.
inline std::string BoardProblem(GameObject* hub, TetrisBlock* falling, int activePlane) {
  std::ostringstream out;
  if (!hub) return "";
  // Every settled block (a block of a piece that has gone to the hub) must be held by the cell
  // it is drawn in. As a cell holds one block, that makes the blocks' cells distinct; when there
  // are as many filled cells as settled blocks, every filled cell holds a block drawn there.
  int settled = 0;
  for (Transform* piece : hub->transform().Children()) {
    // Locked pieces, and the blocks that tests settle as locks would have; not the scenery.
    if (!piece->gameObject().GetComponent<TetrisBlock>() &&
        piece->gameObject().name() != "TestBlocks")
      continue;
    for (Transform* block : piece->Children()) {
      GameObject& o = block->gameObject();
      if (o.destroyPending() || !o.activeInHierarchy()) continue;
      ++settled;
      Vec3 p = block->Position();
      Place at = CellInHub(hub->transform().InverseTransformPoint(p));
      if (at.plane == 0) {
        out << "a settled block at " << p.x << "," << p.y << " lies in no cell; ";
        continue;
      }
      const auto& grid = TetrisBlock::GetGrid(at.plane);
      if (grid[static_cast<size_t>(at.column)][static_cast<size_t>(at.row)].Get() != block)
        out << "the block drawn at well " << at.plane << " cell " << at.column << "," << at.row
            << " is not the one its cell holds; ";
    }
  }
  int filled = 0;
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    for (const auto& column : TetrisBlock::GetGrid(plane))
      for (const Ref<Transform>& cell : column)
        if (const Transform* b = cell.Get(); b && !b->gameObject().destroyPending()) ++filled;
  if (filled != settled)
    out << filled << " filled cells but " << settled << " settled blocks on screen; ";
  if (falling && falling->started()) {
    const auto& grid = TetrisBlock::GetGrid(activePlane);
    Vec3 origin = falling->transform().Position(), target = falling->target();
    for (Transform* b : falling->transform().Children()) {
      Vec3 p = b->Position();
      int c = RoundToInt(p.x - origin.x + target.x), r = RoundToInt(p.y - origin.y + target.y);
      if (c < 0 || c >= TetrisBlock::width || r < 0 || r >= TetrisBlock::height)
        out << "the falling piece's place " << c << "," << r << " is outside its well; ";
      else if (grid[static_cast<size_t>(c)][static_cast<size_t>(r)])
        out << "the falling piece's place " << c << "," << r << " is filled; ";
    }
  }
  return out.str();
}

inline std::string BoardProblem(Game& game) {
  SpawnTetromino* spawner = game.spawner();
  return BoardProblem(game.hub(), game.piece(), spawner ? spawner->plane : kPlaneN);
}

}  // namespace cw::testing
