/*
 * Reduces the registered blocks to one entry per column and gives each entry a line from a
 * reusable pool. Start empties startPoints, so blocks have to be registered after it has run. Line
 * works apart from this, moving a renderer on its own object.
 */
#include "fx/line_parent.h"

namespace cw {

void LineParent::Start() {
  startPoints.clear();
}

void LineParent::LateTick() {
  // After every tick of the frame, so that the lines start where the piece's blocks are now,
  // not where they were before the piece moved.
  CreateLines();
}

std::vector<std::pair<int, int>> LineParent::OutputStartPoints() const {
  std::vector<std::pair<int, int>> table;
  for (const Ref<Transform>& point : startPoints) {
    const Transform* block = point.Get();
    if (!block) continue;
    Vec3 p = block->Position();
    int column = RoundToInt(p.x), row = RoundToInt(p.y);
    bool found = false;
    // Blocks at (3,5), (4,5) and (3,4) give the entries (3,4) and (4,5): a lower block replaces
    // the row but keeps the column's place.
    for (auto& [c, r] : table)
      if (c == column) {
        if (row < r) r = row;
        found = true;
        break;
      }
    if (!found) table.emplace_back(column, row);
  }
  return table;
}

void LineParent::CreateLines() {
  std::vector<std::pair<int, int>> table = OutputStartPoints();
  // Has to come before the loop: a dead entry would yield null without advancing `used`, so every
  // later column would meet it again and get no line.
  std::erase_if(pool_, [](const Ref<LineRenderer>& l) { return !l; });
  lines_.clear();
  size_t used = 0;
  for (auto [column, row] : table) {
    LineRenderer* line = nullptr;
    if (used < pool_.size()) {
      line = pool_[used].Get();
    } else if (linePrefab) {
      GameObject& o = engine().Instantiate(linePrefab);
      line = o.GetComponent<LineRenderer>();
      if (!line) {
        // Left alive, such objects would pile up, one per column each frame, since they never
        // enter the pool.
        engine().Destroy(o);
        continue;
      }
      pool_.push_back(line);
    }
    if (!line) continue;
    ++used;
    line->gameObject().SetActive(true);
    line->SetPosition(0, {static_cast<float>(column), static_cast<float>(row), 0});
    line->SetPosition(1, {static_cast<float>(column), -0.5f, 0});
    lines_.push_back(line);
  }
  for (size_t i = used; i < pool_.size(); ++i)
    if (LineRenderer* l = pool_[i].Get()) l->gameObject().SetActive(false);
}

void Line::Start() {
  line_ = gameObject().GetComponent<LineRenderer>();
  // Replaces an end point set before Start.
  endPoint = {2, -0.5f, 0};
}

void Line::LateTick() {
  LineRenderer* l = line_.Get();
  const Transform* start = startPoint.Get();
  if (!l || !start) return;
  l->SetPosition(0, start->Position());
  l->SetPosition(1, endPoint);
}

}  // namespace cw
