// Guide lines: for every column of the falling piece, a line from its lowest block in that
// column down to the floor of the well (world height -0.5), rebuilt every frame from the
// registered blocks after every piece has moved in it. Line objects are reused between frames;
// each frame shows exactly the lines of that frame. Line keeps one line of its own from a
// transform to a fixed point, also set after the frame's moves.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class LineParent : public Component {
 public:
  Prefab linePrefab;                        // a scene object with a line renderer
  std::vector<Ref<Transform>> startPoints;  // the falling piece's blocks, in registration order

  void Start() override;
  void LateTick() override;  // rebuilds the lines from this frame's block positions

  // The lines shown in the current frame.
  const std::vector<Ref<LineRenderer>>& lines() const { return lines_; }

 private:
  void CreateLines();
  // The column table: (column, lowest row) in the order the columns were first met.
  std::vector<std::pair<int, int>> OutputStartPoints() const;

  std::vector<Ref<LineRenderer>> lines_;
  std::vector<Ref<LineRenderer>> pool_;  // every line object made, shown or not
};

class Line : public Component {
 public:
  Ref<Transform> startPoint;   // where the line begins
  Vec3 endPoint{2, -0.5f, 0};  // set at start: the floor of the middle column

  void Start() override;
  void LateTick() override;

 private:
  Ref<LineRenderer> line_;
};

}  // namespace cw
