#include "fx/ghost_piece.h"

#include "core/tetris_block.h"
#include "fx/line_parent.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

namespace {

// Whether every cell lies in the well (rows above its top count as free) and is empty.
bool Free(const TetrisBlock::Grid& grid, const std::vector<std::pair<int, int>>& cells, int down) {
  for (auto [c, r] : cells) {
    int row = r - down;
    if (c < 0 || c >= TetrisBlock::width || row < 0) return false;
    if (row < TetrisBlock::height &&
        grid[static_cast<size_t>(c)][static_cast<size_t>(row)].Get() != nullptr)
      return false;
  }
  return true;
}

}  // namespace

void GhostPiece::LateTick() {
  cells_.clear();
  // The falling piece: the owner of the guide lines' start points (emptied by its lock).
  TetrisBlock* piece = nullptr;
  if (const LineParent* l = lines.Get())
    for (const Ref<Transform>& point : l->startPoints)
      if (const Transform* block = point.Get(); block && block->Parent())
        if (auto* tb = block->Parent()->gameObject().GetComponent<TetrisBlock>();
            tb && tb->enabled && !tb->gameObject().destroyPending()) {
          piece = tb;
          break;
        }
  Color color{1, 1, 1, 1};
  if (piece && spawner) {
    // Where the piece's blocks stand at its target (its seen height glides after it).
    Vec3 origin = piece->transform().Position(), target = piece->target();
    std::vector<std::pair<int, int>> at;
    for (Transform* b : piece->transform().Children()) {
      Vec3 p = b->Position();
      at.emplace_back(RoundToInt(p.x - origin.x + target.x), RoundToInt(p.y - origin.y + target.y));
      if (auto* s = b->gameObject().GetComponent<SpriteRenderer>()) color = s->color;
    }
    const TetrisBlock::Grid& grid = TetrisBlock::GetGrid(spawner->plane);
    if (!at.empty() && Free(grid, at, 0)) {
      int down = 0;
      while (Free(grid, at, down + 1)) ++down;
      for (auto [c, r] : at)
        if (r - down < TetrisBlock::height) cells_.emplace_back(c, r - down);
    }
  }
  while (pool_.size() < cells_.size() && cellObj) {
    GameObject& cell = engine().Instantiate(cellObj, {}, Quat::Identity(), &transform());
    pool_.push_back(cell.GetComponent<SpriteRenderer>());
  }
  for (size_t i = 0; i < pool_.size(); ++i) {
    SpriteRenderer* s = pool_[i].Get();
    if (!s) continue;
    bool shown = i < cells_.size();
    s->gameObject().SetActive(shown);
    if (!shown) continue;
    auto [c, r] = cells_[i];
    s->transform().SetPosition({static_cast<float>(c), static_cast<float>(r), 0});
    // Lighter than the piece, so that dark colours still show on the dark well.
    s->color = Lerp(color, Color{1, 1, 1, 1}, 0.35f).WithAlpha(alpha);
  }
}

}  // namespace cw
