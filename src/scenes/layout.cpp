#include "scenes/layout.h"

#include <algorithm>

#include "save/level.h"

namespace cw {

float CameraFit::FitOrthographicSize(int screenWidth, int screenHeight) {
  auto w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  float uiScale = std::min(w / 1080.0f, h / 1920.0f);
  float cell = std::min(w / kCrossWidth, (h - kBands * uiScale) / kCrossHeight);
  cell = std::max(cell, 1.0f);
  return h / (2 * cell);
}

void CameraFit::Tick() {
  if (auto* cam = gameObject().GetComponent<Camera>())
    cam->orthographicSize =
        FitOrthographicSize(engine().input().screenWidth(), engine().input().screenHeight());
}

void WorldAnchor::Tick() {
  const Camera* cam = engine().MainCamera();
  Transform* parent = transform().Parent();
  if (!cam || !parent) return;
  const Input& in = engine().input();
  int w = in.screenWidth(), h = in.screenHeight();
  // Screen pixels from the centre, y up, divided by the canvas scale.
  Vec2 p = cam->WorldToScreen(world, w, h);
  float scale = std::min(static_cast<float>(w) / 1080.0f, static_cast<float>(h) / 1920.0f);
  transform().localPosition.x = (p.x - static_cast<float>(w) / 2) / scale + offset.x;
  transform().localPosition.y = (static_cast<float>(h) / 2 - p.y) / scale + offset.y;
}

void SoundLabel::Tick() {
  if (auto* t = gameObject().GetComponent<Text>())
    t->text = level && level->volume == 0 ? "Sound: Off" : "Sound: On";
}

}  // namespace cw
