// The user interface as plain data: a Canvas root, rectangles laid out on it (UIRect), images
// (with fill), text labels and buttons with click handlers. Canvas units are the pixels of a
// 1080 x 1920 reference screen, scaled to the real screen by the smaller of the two ratios, so
// nothing is cut off on any aspect ratio; where the screen's points are known, a canvas may ask
// for a least size of its unit in points, so that controls stay large enough for a finger on a
// small or sideways screen (the canvas then grows in units instead). UI is drawn over the
// world, in hierarchy order. The engine's hit test finds the topmost element under a point;
// UIDispatcher sends clicks, shows buttons pressed while a finger or the mouse holds them, and
// lets Enter press the topmost settled main button, Escape the topmost cancel button.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/atlas.h"
#include "platform/draw_list.h"
#include "platform/object.h"

namespace cw {

class Engine;

// Screen pixels per canvas unit: the smaller of the two ratios of the screen to the reference,
// raised where needed so that a unit is at least `minUnitPoints` points (when the screen's
// pixels per point are known, i.e. above 0).
float CanvasScaleFactor(Vec2 referenceResolution, float minUnitPoints, int screenWidth,
                        int screenHeight, float pixelsPerPoint);

// The root of a UI tree; its rectangle is the whole screen.
class Canvas : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleCanvas;
  Vec2 referenceResolution{1080, 1920};
  int sortingOrder = 0;  // canvases are drawn by this order, lowest first
  // The least size of one canvas unit in points (CSS pixels, window points); 0 for none. Only
  // applies when the screen's pixels per point are known.
  float minUnitPoints = 0;
  // Canvas units to screen pixels for a screen of this size (pixelsPerPoint 0: unknown).
  float ScaleFactor(int screenWidth, int screenHeight, float pixelsPerPoint = 0) const;
};

// A rectangle placed relative to its parent's: its centre lies at the parent's point `anchor`
// (0, 0 bottom left to 1, 1 top right) moved by the object's local position (canvas units,
// y up). With `stretch`, it takes the parent's size plus `size` (so size 0, 0 fills it).
class UIRect : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleUIRect;
  Vec2 anchor{0.5f, 0.5f};
  Vec2 size{100, 100};
  bool stretch = false;
  Vec2 maxSize{0, 0};  // with `stretch`: the largest size on each axis (0: no limit)
  // With `stretch`: the parent's rectangle less the screen's safe-area insets (a notch, a
  // home indicator), so that what lies inside stays clear of them. Meant for children of a
  // canvas, whose rectangle is the screen.
  bool safeArea = false;
};

class Image : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleImage;
  Sprite sprite = Sprite::Solid;
  Color color{};
  float cornerRadius = 0;     // canvas units; nine-sliced sprites only
  bool filled = false;        // drawn from the left up to fillAmount of its width
  float fillAmount = 1;       // 0 to 1; values outside are limited to that range
  bool raycastTarget = true;  // catches pointers (counts for the hit test)
};

// A text label. Switching it off (enabled = false) stops its drawing; the object stays.
class Text : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleText;
  std::string text;
  float fontSize = 40;  // canvas units
  bool bold = false;
  Color color{};
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0;  // canvas units
  TextAlign align = TextAlign::Center;
  bool raycastTarget = false;
  // A line wider than its rectangle is drawn smaller, so that it fits (long numbers).
  bool shrinkToFit = false;
};

// The font size a text is drawn at in a rectangle `width` canvas units wide.
float DrawnFontSize(const Text& text, float width);

class Button : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleButton;
  bool interactable = true;  // false: no press, click or key reaches it
  bool submit = false;       // the main button of its panel: Enter presses it
  bool cancel = false;       // the way back of its panel: Escape presses it
  // What a screen reader calls it, for a button that shows a picture; "{}" stands for the
  // texts on it ("Bomb: {} left"), which otherwise follow.
  std::string spokenName;
  static constexpr float kPressedScale = 0.94f;  // a pressed button shrinks a little
  static constexpr float kPressFlash = 0.12f;    // real seconds a click stays shown at least

  void AddListener(std::function<void()> handler) { onClick_.push_back(std::move(handler)); }
  // Runs every click handler, in the order they were added.
  void Click();

  // Whether the button shows as pressed: a finger or the mouse that went down on it holds it
  // (and is over it), or it was clicked a moment ago (a quick tap, a key).
  bool pressed() const { return held_ || flash_ > 0; }
  // The engine's press state, set in its UI step each frame.
  void SetPressState(bool held, float flashSeconds) {
    held_ = held;
    flash_ = flashSeconds;
  }
  float flashLeft() const { return flash_; }

 private:
  std::vector<std::function<void()>> onClick_;
  bool held_ = false;
  float flash_ = 0;
};

// Switches every button beneath its object on or off at once: while `interactable` is false
// (a panel on its way out), none of them takes a press, a click or a key; while `takesKeys` is
// false (a panel still growing in), Enter and Escape pass them by.
class UIGroup : public Component {
 public:
  bool interactable = true;
  bool takesKeys = true;
};

// Whether a button takes input now: enabled, interactable, and under no UIGroup that is not;
// with `key`, also under none that takes no keys.
bool TakesInput(const Button& button, bool key = false);

// The colour an image of a pressed button is drawn in: darker, and a translucent one less so.
Color PressedColor(Color c);

// One laid-out UI element: its rectangle's local space (centred, canvas units, y up) mapped
// to screen pixels (origin top left, y down).
struct UIElement {
  GameObject* object;
  Affine2 toScreen;
  Vec2 size;
  float canvasScale = 1;  // screen pixels per unit of the element's canvas
};

// Every active UI element, in drawing order, for a screen of this size. With `pressedLook`,
// pressed buttons (and what lies on them) come out a little smaller, as they are drawn; the
// hit test uses the layout without it, so a press never moves a button's edges.
std::vector<UIElement> LayoutUI(const Engine& engine, int screenWidth, int screenHeight,
                                bool pressedLook = false);
// The topmost element under a screen point (pixels, origin bottom left, y up) that catches
// pointers, or nullptr.
GameObject* HitTestUI(const std::vector<UIElement>& layout, Vec2 point, int screenHeight);
// The button that a hit on `object` reaches: the object's own or its nearest parent's.
Button* ButtonOf(GameObject* object);

// The engine's UI step, run at the start of every frame before the components' ticks: sends
// taps and clicks to the buttons they went down and up on, shows a button pressed while a
// finger or the mouse holds it, lets Enter press the topmost main button of a settled panel
// (not one still growing in, turned or shrinking) and Escape its way back, runs the clicks
// that a script names, and tells the input which fingers and whether the mouse lie over the UI.
// The layout is built at most once a frame, and only when the frame asks something new of it:
// a press, a release, a key, a pointer that moved, or a button held. A finger held still keeps
// the answer of its last frame.
class UIDispatcher {
 public:
  void Dispatch(Engine& engine);

 private:
  const std::vector<UIElement>& Layout(Engine& engine);

  std::vector<UIElement> layout_;  // this frame's, once built
  bool laidOut_ = false;
  std::map<int, Ref<Button>> pressedByFinger_;  // the button each finger went down on
  Ref<Button> pressedByMouse_;
  std::vector<Ref<Button>> pressShown_;  // buttons shown pressed (held or just clicked)
  std::vector<int> fingersOver_;         // fingers over the UI at their last hit test
};

}  // namespace cw
