#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace cw {

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
  float sx = static_cast<float>(screenWidth) / referenceResolution.x;
  float sy = static_cast<float>(screenHeight) / referenceResolution.y;
  return std::max(1e-4f, std::min(sx, sy));
}

void Button::Click() {
  auto handlers = onClick_;  // a handler may add listeners
  for (auto& h : handlers) h();
}

namespace {

float ZAngle(Quat q) {
  return 2.0f * std::atan2(q.z, q.w);
}

void LayoutChildren(GameObject& parent, const Affine2& parentToScreen, Vec2 parentSize,
                    std::vector<UIElement>& out) {
  for (Transform* ct : parent.transform().Children()) {
    GameObject& child = ct->gameObject();
    if (!child.activeSelf() || child.destroyPending()) continue;
    Vec2 size = parentSize;
    Vec2 anchorPoint{0, 0};
    if (const UIRect* r = child.GetRoleComponent<UIRect>()) {
      if (r->stretch) {
        size = parentSize + r->size;
        if (r->maxSize.x > 0) size.x = std::min(size.x, r->maxSize.x);
        if (r->maxSize.y > 0) size.y = std::min(size.y, r->maxSize.y);
      } else {
        size = r->size;
        anchorPoint = {(r->anchor.x - 0.5f) * parentSize.x, (r->anchor.y - 0.5f) * parentSize.y};
      }
    }
    const Transform& t = child.transform();
    Affine2 local =
        Affine2::Translate(anchorPoint.x + t.localPosition.x, anchorPoint.y + t.localPosition.y) *
        Affine2::Rotate(ZAngle(t.localRotation)) * Affine2::ScaleXY(t.localScale.x, t.localScale.y);
    Affine2 toScreen = parentToScreen * local;
    out.push_back({&child, toScreen, size});
    LayoutChildren(child, toScreen, size, out);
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

std::vector<UIElement> LayoutUI(const Engine& engine, int screenWidth, int screenHeight) {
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
  for (auto& [canvas, object] : roots) {
    float s = canvas->ScaleFactor(screenWidth, screenHeight);
    Affine2 toScreen = Affine2::Translate(w * 0.5f, h * 0.5f) * Affine2::ScaleXY(s, -s);
    Vec2 size{w / s, h / s};
    out.push_back({object, toScreen, size});
    LayoutChildren(*object, toScreen, size, out);
  }
  return out;
}

GameObject* HitTestUI(const std::vector<UIElement>& layout, Vec2 point, int screenHeight) {
  Vec2 p{point.x, static_cast<float>(screenHeight) - point.y};
  for (auto it = layout.rbegin(); it != layout.rend(); ++it) {
    if (!CatchesPointer(*it->object)) continue;
    Affine2 inv;
    if (!Inverse(it->toScreen, inv)) continue;
    Vec2 local = inv.Apply(p);
    if (std::fabs(local.x) <= it->size.x * 0.5f && std::fabs(local.y) <= it->size.y * 0.5f)
      return it->object;
  }
  return nullptr;
}

Button* ButtonOf(GameObject* object) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent()) {
    GameObject& o = t->gameObject();
    if (Button* b = o.GetRoleComponent<Button>()) return b;
    if (o.GetRoleComponent<Canvas>()) break;
  }
  return nullptr;
}

}  // namespace cw
