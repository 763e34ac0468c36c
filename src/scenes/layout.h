// Layout helpers of the game scene: the camera that fits the cross to any screen, UI elements
// that sit over a world point, and a label that follows the sound setting.
#pragma once

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cw {

class Level;

// Sets the main camera's size each frame so that the cross (27 cells wide, 36 high) fits
// between the top and bottom bands of the HUD, at the largest whole-screen scale.
class CameraFit : public Component {
 public:
  static constexpr float kCrossWidth = 27;   // cells: two side arms of 11 and the hub's 5
  static constexpr float kCrossHeight = 36;  // cells: the bottom arm's 11, hub 5, well 20
  static constexpr float kBands = 480;       // reference pixels of the two HUD bands
  void Tick() override;
  static float FitOrthographicSize(int screenWidth, int screenHeight);
};

// Keeps a UI element over a point of the world (the praise over the active well).
class WorldAnchor : public Component {
 public:
  Vec3 world{};
  Vec2 offset{};  // canvas units added to the anchored place
  void Tick() override;
};

// Shows "Sound: On" or "Sound: Off" from the progress record.
class SoundLabel : public Component {
 public:
  Ref<Level> level;
  void Tick() override;
};

}  // namespace cw
