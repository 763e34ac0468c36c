// The ghost: a faint outline of the falling piece where it would come to rest in the active
// well if it dropped straight down now, drawn beside the guide lines and under the blocks. It
// follows the piece every frame and is gone between a lock and the next release. It only
// reads the grids and the piece; it changes nothing.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class SpawnTetromino;
class LineParent;

class GhostPiece : public Component {
 public:
  Ref<SpawnTetromino> spawner;  // its plane names the active well
  Ref<LineParent> lines;        // its start points are the falling piece's blocks
  Prefab cellObj;               // one ghost cell: an object with a SpriteRenderer
  float alpha = 0.5f;           // of the piece's colour

  void LateTick() override;

  // The cells [column, row] of the active well that the ghost shows in this frame.
  const std::vector<std::pair<int, int>>& cells() const { return cells_; }

 private:
  std::vector<Ref<SpriteRenderer>> pool_;
  std::vector<std::pair<int, int>> cells_;
};

}  // namespace cw
