// Layout of the game screen: where the cross of wells goes and how the HUD sits round it, for
// any screen. A tall screen (a phone upright) has a band of HUD above and below the cross; a
// wide one (a desktop window, a phone held sideways) has the HUD beside the board, which then
// takes the whole height. Everything stays inside the screen's safe area.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cw {

class Level;

struct ScreenLayout {
  bool wide = false;
  float scale = 1;  // screen pixels per canvas unit
  Vec2 canvas{};    // the screen in canvas units
  Insets safe;      // the safe-area insets in canvas units
  float cell = 1;   // screen pixels per world unit, one cell of a well
  float side = 0;   // wide: canvas units from the safe edge to the board on each side
  Vec2 board{};     // the cross's size in canvas units
};

// The layout for a screen of w x h pixels with these pixels per point (0: unknown) and
// safe-area insets (pixels).
ScreenLayout LayoutScreen(int screenWidth, int screenHeight, float pixelsPerPoint,
                          const Insets& safeArea);
// The layout for the engine's current screen.
ScreenLayout LayoutScreen(const Engine& engine);

// What a layout depends on: the screen's size, points and safe area. Layouts that only follow
// the screen redo their work when it changes, not every frame.
struct ScreenKey {
  int width = 0, height = 0;
  float pixelsPerPoint = -1;
  Insets safeArea;
  friend bool operator==(const ScreenKey&, const ScreenKey&) = default;
  static ScreenKey Of(const Engine& engine);
};

// Sets the main camera's size each frame so that the cross (27 cells wide, 36 high) fills the
// place the layout gives it, as large as it can be.
class CameraFit : public Component {
 public:
  static constexpr float kCrossWidth = 27;   // cells: two side arms of 11 and the hub's 5
  static constexpr float kCrossHeight = 36;  // cells: the bottom arm's 11, hub 5, well 20
  static constexpr float kBand = 240;        // canvas units of each HUD band (tall screens)
  static constexpr float kBoardMargin = 24;  // canvas units above and below the board (wide)
  static constexpr float kSideMin = 540;     // canvas units the HUD needs beside the board
  void Tick() override;
  static float FitOrthographicSize(int screenWidth, int screenHeight);
};

// Moves the HUD between the two layouts: on a wide screen the score bar and the combo go
// under the points, beside the board, and the HUD spans the whole safe width, larger where
// the room beside the board allows.
class HudLayout : public Component {
 public:
  Ref<UIRect> column;     // the HUD's own rectangle (the safe area, at most 1080 wide on tall)
  Ref<GameObject> track;  // the score bar
  Ref<GameObject> combo;  // the combo caption and value
  // The level numbers, from their left edges (canvas units from the HUD's left) to the combo,
  // or further beside a wide board: room for a long number before it shrinks.
  struct Number {
    Ref<GameObject> text;
    float left = 0;
  };
  std::vector<Number> numbers;
  void Tick() override;

 private:
  ScreenKey laidOut_;
};

// Keeps a UI element over a point of the world (the praise over the active well). Its parent
// must fill the whole screen.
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
