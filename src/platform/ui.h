// The user interface as plain data: a Canvas root, rectangles laid out on it (UIRect), images
// (with fill), text labels and buttons with click handlers. Canvas units are the pixels of a
// 1080 x 1920 reference screen, scaled to the real screen by the smaller of the two ratios, so
// nothing is cut off on any aspect ratio. UI is drawn over the world, in hierarchy order.
// The engine's hit test finds the topmost element under a point; it also sends clicks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/atlas.h"
#include "platform/draw_list.h"
#include "platform/object.h"

namespace cw {

class Engine;

// The root of a UI tree; its rectangle is the whole screen.
class Canvas : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleCanvas;
  Vec2 referenceResolution{1080, 1920};
  int sortingOrder = 0;  // canvases are drawn by this order, lowest first
  // Canvas units to screen pixels for a screen of this size.
  float ScaleFactor(int screenWidth, int screenHeight) const;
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
};

class Button : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleButton;
  bool interactable = true;
  void AddListener(std::function<void()> handler) { onClick_.push_back(std::move(handler)); }
  // Runs every click handler, in the order they were added.
  void Click();

 private:
  std::vector<std::function<void()>> onClick_;
};

// One laid-out UI element: its rectangle's local space (centred, canvas units, y up) mapped
// to screen pixels (origin top left, y down).
struct UIElement {
  GameObject* object;
  Affine2 toScreen;
  Vec2 size;
};

// Every active UI element, in drawing order, for a screen of this size.
std::vector<UIElement> LayoutUI(const Engine& engine, int screenWidth, int screenHeight);
// The topmost element under a screen point (pixels, origin bottom left, y up) that catches
// pointers, or nullptr.
GameObject* HitTestUI(const std::vector<UIElement>& layout, Vec2 point, int screenHeight);
// The button that a hit on `object` reaches: the object's own or its nearest parent's.
Button* ButtonOf(GameObject* object);

}  // namespace cw
