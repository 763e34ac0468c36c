/*
 * Turns the object tree under each canvas into a flat list of rectangles with screen transforms,
 * and uses such a list to find what a pointer reaches. LayoutUI starts at the active canvases and
 * LayoutChildren walks down, multiplying each object's transform onto its parent's; the list is in
 * drawing order, so searches for the topmost element read it from the back. Dispatch gathers
 * clicked and held buttons from touches, mouse, keys and named clicks, then updates how buttons
 * show. Click handlers run last, since they may remove objects that the layout points to.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/text_metrics.h"

namespace cw {

float CanvasScaleFactor(Vec2 referenceResolution, float minUnitPoints, int screenWidth,
                        int screenHeight, float pixelsPerPoint) {
  // A 720 x 1600 screen against 1080 x 1920 gives ratios 0.667 and 0.833, so 0.667 fits. A least
  // unit of 0.4 points at 2 pixels per point raises it to 0.8, and the canvas becomes 900 x 2000
  // units.
  float sx = static_cast<float>(screenWidth) / referenceResolution.x;
  float sy = static_cast<float>(screenHeight) / referenceResolution.y;
  float fit = std::min(sx, sy);
  if (minUnitPoints > 0 && pixelsPerPoint > 0) fit = std::max(fit, minUnitPoints * pixelsPerPoint);
  // Stays above zero even for an empty screen, because LayoutUI divides by it.
  return std::max(1e-4f, fit);
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight, float pixelsPerPoint) const {
  return CanvasScaleFactor(referenceResolution, minUnitPoints, screenWidth, screenHeight,
                           pixelsPerPoint);
}

float DrawnFontSize(const Text& text, float width) {
  if (!text.shrinkToFit) return text.fontSize;
  return FitFontSize(text.text, text.fontSize, text.bold, width);
}

void Button::Click() {
  // Looping over the copy keeps the iterators valid if the list grows; a listener added now first
  // runs at the next click.
  auto handlers = onClick_;  // a handler may add listeners
  for (auto& h : handlers) h();
}

Color PressedColor(Color c) {
  // Alpha goes up by half, at most to 1: 0.5 becomes 0.75, and 0.8 becomes 1.
  return Color{c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, std::min(1.0f, c.a * 1.5f)};
}

namespace {

float ZAngle(Quat q) {
  // A turn by an angle about z has z = sin(angle / 2) and w = cos(angle / 2), so twice the
  // arctangent gives the angle in radians.
  return 2.0f * std::atan2(q.z, q.w);
}

struct LayoutContext {
  Insets safeArea;  // canvas units
  float scale;      // screen pixels per canvas unit
  bool pressedLook;
};

// Adds each child before its own children, so these are drawn over it, and leaves out an inactive
// child with all beneath it. Places are measured from centre to centre; a child without a UIRect
// takes its parent's size.
void LayoutChildren(GameObject& parent, const Affine2& parentToScreen, Vec2 parentSize,
                    const LayoutContext& context, std::vector<UIElement>& out) {
  for (Transform* ct : parent.transform().Children()) {
    GameObject& child = ct->gameObject();
    if (!child.activeSelf() || child.destroyPending()) continue;
    Vec2 size = parentSize;
    Vec2 anchorPoint{0, 0};
    if (const UIRect* r = child.GetRoleComponent<UIRect>()) {
      if (r->stretch) {
        Vec2 parentRect = parentSize;
        if (r->safeArea) {
          const Insets& in = context.safeArea;
          parentRect = {std::max(0.0f, parentSize.x - in.left - in.right),
                        std::max(0.0f, parentSize.y - in.top - in.bottom)};
          // The centre moves by half the difference of opposite insets. A parent 1000 wide with 40
          // on the left leaves 960, centred at +20: from -460 to the unchanged right edge at 500.
          anchorPoint = {(in.left - in.right) / 2, (in.bottom - in.top) / 2};
        }
        size = parentRect + r->size;
        if (r->maxSize.x > 0) size.x = std::min(size.x, r->maxSize.x);
        if (r->maxSize.y > 0) size.y = std::min(size.y, r->maxSize.y);
      } else {
        size = r->size;
        // Anchors count from the corner, places from the centre: in a parent 1080 wide, anchor 1
        // gives +540, its right edge.
        anchorPoint = {(r->anchor.x - 0.5f) * parentSize.x, (r->anchor.y - 0.5f) * parentSize.y};
      }
    }
    const Transform& t = child.transform();
    Affine2 local =
        Affine2::Translate(anchorPoint.x + t.localPosition.x, anchorPoint.y + t.localPosition.y) *
        Affine2::Rotate(ZAngle(t.localRotation)) * Affine2::ScaleXY(t.localScale.x, t.localScale.y);
    // Multiplied on the right, the shrink acts about the button's own centre, and its children
    // inherit it through toScreen.
    if (const Button* b = child.GetComponent<Button>();
        context.pressedLook && b && b->enabled && b->pressed())
      local = local * Affine2::ScaleXY(Button::kPressedScale, Button::kPressedScale);
    Affine2 toScreen = parentToScreen * local;
    out.push_back({&child, toScreen, size, context.scale});
    LayoutChildren(child, toScreen, size, context, out);
  }
}

bool CatchesPointer(const GameObject& o) {
  if (const Image* img = o.GetRoleComponent<Image>())
    if (img->enabled && img->raycastTarget) return true;
  if (const Text* txt = o.GetRoleComponent<Text>())
    if (txt->enabled && txt->raycastTarget) return true;
  return false;
}

bool Inverse(const Affine2& m, Affine2& inv) {
  // An element scaled to nothing on an axis has no inverse; the caller then skips it, and `inv` is
  // left unset.
  float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.0f / det;
  inv.a = m.d * id;
  inv.b = -m.b * id;
  inv.c = -m.c * id;
  inv.d = m.a * id;
  inv.tx = -(inv.a * m.tx + inv.c * m.ty);
  inv.ty = -(inv.b * m.tx + inv.d * m.ty);
  return true;
}

}  // namespace

std::vector<UIElement> LayoutUI(const Engine& engine, int screenWidth, int screenHeight,
                                bool pressedLook) {
  std::vector<std::pair<const Canvas*, GameObject*>> roots;
  for (Component* c : engine.canvases()) {
    GameObject* o = &c->gameObject();
    if (c->enabled && !o->destroyPending() && o->activeInHierarchy())
      roots.push_back({static_cast<const Canvas*>(c), o});
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](auto& a, auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
  std::vector<UIElement> out;
  auto w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  const InputFrame& in = engine.input().frame();
  for (auto& [canvas, object] : roots) {
    float s = canvas->ScaleFactor(screenWidth, screenHeight, in.pixelsPerPoint);
    // Puts the origin at the screen's centre and turns y downwards. At 720 x 1600 and scale 0.8,
    // the canvas point (0, 100) lands on pixel (360, 720).
    Affine2 toScreen = Affine2::Translate(w * 0.5f, h * 0.5f) * Affine2::ScaleXY(s, -s);
    Vec2 size{w / s, h / s};
    LayoutContext context{Insets{.left = std::max(0.0f, in.safeArea.left) / s,
                                 .right = std::max(0.0f, in.safeArea.right) / s,
                                 .top = std::max(0.0f, in.safeArea.top) / s,
                                 .bottom = std::max(0.0f, in.safeArea.bottom) / s},
                          s, pressedLook};
    out.push_back({object, toScreen, size, s});
    LayoutChildren(*object, toScreen, size, context, out);
  }
  return out;
}

GameObject* HitTestUI(const std::vector<UIElement>& layout, Vec2 point, int screenHeight) {
  Vec2 p{point.x, static_cast<float>(screenHeight) - point.y};
  for (auto it = layout.rbegin(); it != layout.rend(); ++it) {
    if (!CatchesPointer(*it->object)) continue;
    Affine2 inv;
    if (!Inverse(it->toScreen, inv)) continue;
    // Testing in the element's own space makes turned and scaled rectangles work with a plain
    // comparison against half the size.
    Vec2 local = inv.Apply(p);
    if (std::fabs(local.x) <= it->size.x * 0.5f && std::fabs(local.y) <= it->size.y * 0.5f)
      return it->object;
  }
  return nullptr;
}

// A hit on a label or picture climbs to the button that carries it. The climb ends at the nearest
// canvas, whose own button still counts, and a null object gives null.
Button* ButtonOf(GameObject* object) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent()) {
    GameObject& o = t->gameObject();
    if (Button* b = o.GetRoleComponent<Button>()) return b;
    if (o.GetRoleComponent<Canvas>()) break;
  }
  return nullptr;
}

bool TakesInput(const Button& button, bool key) {
  if (!button.enabled || !button.interactable) return false;
  // Groups at every level count, from the button's own object up to the root, so an open inner
  // group cannot undo a closed outer one.
  for (const Transform* t = &button.transform(); t; t = t->Parent())
    if (const UIGroup* g = t->gameObject().GetComponent<UIGroup>())
      if (!g->interactable || (key && !g->takesKeys)) return false;
  return true;
}

const std::vector<UIElement>& UIDispatcher::Layout(Engine& engine) {
  // Built on first need and then shared by the frame's hit tests and key searches. Without a
  // canvas the list stays empty, as Dispatch has cleared it.
  if (!laidOut_) {
    const InputFrame& in = engine.input().frame();
    if (!engine.canvases().empty()) layout_ = LayoutUI(engine, in.screenWidth, in.screenHeight);
    laidOut_ = true;
  }
  return layout_;
}

void UIDispatcher::Dispatch(Engine& engine) {
  Input& input = engine.input();
  const InputFrame& in = input.frame();
  layout_.clear();
  laidOut_ = false;
  auto hitAt = [&](Vec2 p) { return HitTestUI(Layout(engine), p, in.screenHeight); };
  // The button a pointer at `p` reaches, if it takes input now.
  auto buttonAt = [&](Vec2 p) -> Button* {
    Button* b = ButtonOf(hitAt(p));
    return b && TakesInput(*b) ? b : nullptr;
  };

  std::vector<int> over;
  std::vector<Button*> clicks;
  std::vector<Button*> held;
  for (const Touch& t : in.touches) {
    auto pressed = pressedByFinger_.find(t.fingerId);
    bool holdsButton = pressed != pressedByFinger_.end() && pressed->second;
    // A resting finger that holds no button reuses its last answer, which spares a layout. One
    // that holds a button is tested again, since the button may have moved or been switched off.
    bool still = t.phase == TouchPhase::Stationary && !holdsButton;
    bool isOver = still ? std::find(fingersOver_.begin(), fingersOver_.end(), t.fingerId) !=
                              fingersOver_.end()
                        : hitAt(t.position) != nullptr;
    if (isOver) over.push_back(t.fingerId);
    if (t.phase == TouchPhase::Began) {
      pressedByFinger_[t.fingerId] = buttonAt(t.position);
      if (Button* b = pressedByFinger_[t.fingerId].Get()) held.push_back(b);
    } else if (t.phase == TouchPhase::Ended) {
      Button* b = buttonAt(t.position);
      // A click needs the finger to go down and up on the same button. Sliding off and back on
      // still counts; starting elsewhere does not.
      if (b && holdsButton && pressed->second.Get() == b) clicks.push_back(b);
      pressedByFinger_.erase(t.fingerId);
    } else if (t.phase == TouchPhase::Canceled) {
      pressedByFinger_.erase(t.fingerId);
    } else if (holdsButton) {
      // Still down: shown pressed while over the button it went down on.
      if (Button* b = pressed->second.Get(); b && buttonAt(t.position) == b) held.push_back(b);
    }
  }
  if (in.mouse.down || in.mouse.up || in.mouse.rightDown)
    input.SetMouseOverUI(hitAt(in.mouse.position) != nullptr);
  // Handled before the release, so a press and release within one frame still make a click.
  if (in.mouse.down) pressedByMouse_ = buttonAt(in.mouse.position);
  if (in.mouse.up) {
    Button* b = buttonAt(in.mouse.position);
    if (b && pressedByMouse_.Get() == b) clicks.push_back(b);
    pressedByMouse_ = nullptr;
  } else if (in.mouse.held) {
    if (Button* b = pressedByMouse_.Get(); b && buttonAt(in.mouse.position) == b) held.push_back(b);
  } else {
    pressedByMouse_ = nullptr;  // released unseen (focus went elsewhere)
  }
  fingersOver_ = over;
  input.SetFingersOverUI(std::move(over));

  // Enter presses the topmost main button of a settled panel, Escape the topmost way back;
  // the key then belongs to the panel, not to the game beneath it. Space is the game's: it
  // drops pieces, and a key that drops pieces would otherwise confirm a panel that came up
  // while it was being pressed.
  auto keyButton = [&](bool Button::*role) -> Button* {
    const std::vector<UIElement>& layout = Layout(engine);
    for (auto it = layout.rbegin(); it != layout.rend(); ++it) {
      Button* b = it->object->GetComponent<Button>();
      if (!b || !(b->*role) || !TakesInput(*b, /*key=*/true)) continue;
      // A panel still growing in or already shrinking away does not take keys yet.
      const Affine2& m = it->toScreen;
      // The root of the determinant is the mean scale of both axes, and fabs undoes the sign of
      // the flipped y. On a canvas at 0.8, a panel at half size gives 0.4 / 0.8 = 0.5 and is
      // passed over.
      float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) / it->canvasScale;
      if (scale >= 0.9f) return b;
    }
    return nullptr;
  };
  if (input.GetKeyDown(Key::Enter))
    if (Button* b = keyButton(&Button::submit)) {
      clicks.push_back(b);
      input.ConsumeKey(Key::Enter);
    }
  if (input.GetKeyDown(Key::Escape))
    if (Button* b = keyButton(&Button::cancel)) {
      clicks.push_back(b);
      input.ConsumeKey(Key::Escape);
    }

  // Named clicks skip the hit test, so a covered button can be clicked too. The second lookup only
  // picks the wording of the log line.
  for (const std::string& name : in.clicks) {
    if (Button* b = engine.FindButton(name); b && TakesInput(*b))
      clicks.push_back(b);
    else if (b)
      engine.log().Write("click: the button " + name + " takes no input now, so it stays");
    else if (engine.FindButton(name, false))
      engine.log().Write("click: the button " + name + " is not shown, so it cannot be clicked");
    else
      engine.log().Write("click: there is no button named " + name);
  }

  // The press state: held buttons show pressed, clicked ones for a moment more.
  auto dt = static_cast<float>(engine.time().unscaledDeltaTime());
  std::vector<Ref<Button>> shown;
  // Earlier buttons age first, then clicks restart the flash and holds set the held state again.
  // With 0.05 seconds a frame, a flash of 0.12 falls to 0.07, 0.02 and 0, and the button leaves
  // the list.
  for (auto& r : pressShown_)
    if (Button* b = r.Get()) {
      b->SetPressState(false, std::max(0.0f, b->flashLeft() - dt));
      if (b->flashLeft() > 0) shown.push_back(b);
    }
  for (Button* b : clicks) {
    b->SetPressState(false, Button::kPressFlash);
    shown.push_back(b);
  }
  for (Button* b : held) {
    b->SetPressState(true, b->flashLeft());
    shown.push_back(b);
  }
  pressShown_ = std::move(shown);
  layout_.clear();  // it holds objects that the handlers below may remove

  // Handlers may remove objects or load scenes; each button is checked again before its turn.
  std::vector<Ref<Button>> refs(clicks.begin(), clicks.end());
  for (auto& r : refs)
    if (Button* b = r.Get()) b->Click();
}

}  // namespace cw
