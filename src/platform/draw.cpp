// Engine::BuildDrawList: the camera's background, the world's Drawables by sorting order and
// creation order, then the UI over them in hierarchy order. Everything is projected here;
// backends only rasterise. The WorldPainter gives the world's items their projection and
// shapes; each kind of item draws itself (render.cpp for the engine's own).
#include <algorithm>
#include <cmath>

#include "platform/draw_list.h"
#include "platform/drawable.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cw {

namespace {

// A quad of w x h local units centred on the origin of `m`, nine-sliced when the sprite has a
// border and `corner` (local units) is above 0.
void EmitSprite(DrawList& out, const Affine2& m, float w, float h, Sprite sprite, Color color,
                float corner) {
  // A fill amount of 0 arrives here as a width of 0, so an empty bar adds no vertices.
  if (w <= 0 || h <= 0 || color.a <= 0) return;
  const AtlasRegion& r = GetAtlasRegion(sprite);
  if (r.border == 0 || corner <= 0) {
    const Vec2 q[4] = {m.Apply({-w / 2, h / 2}), m.Apply({w / 2, h / 2}), m.Apply({w / 2, -h / 2}),
                       m.Apply({-w / 2, -h / 2})};
    out.AddQuad(q, r.u0, r.v0, r.u1, r.v1, color);
    return;
  }
  // Capped at half of each side, so that opposite corners may meet but not cross: w = 10, h = 4
  // and corner = 3 give c = 2.
  float c = std::min({corner, w / 2, h / 2});
  const AtlasImage& atlas = GetAtlasImage();
  // The border is counted in atlas pixels and the corner in local units, so the corner art is
  // stretched to c whatever its size in the atlas.
  float bu = static_cast<float>(r.border) / static_cast<float>(atlas.width);
  float bv = static_cast<float>(r.border) / static_cast<float>(atlas.height);
  const float xs[4] = {-w / 2, -w / 2 + c, w / 2 - c, w / 2};
  const float ys[4] = {h / 2, h / 2 - c, -h / 2 + c, -h / 2};
  const float us[4] = {r.u0, r.u0 + bu, r.u1 - bu, r.u1};
  const float vs[4] = {r.v0, r.v0 + bv, r.v1 - bv, r.v1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Local y points up, so ys falls from row to row. With h = 4 and c = 2 it is 2, 0, 0, -2:
      // the middle row has no height and is skipped.
      if (xs[i + 1] <= xs[i] || ys[j + 1] >= ys[j]) continue;
      const Vec2 q[4] = {m.Apply({xs[i], ys[j]}), m.Apply({xs[i + 1], ys[j]}),
                         m.Apply({xs[i + 1], ys[j + 1]}), m.Apply({xs[i], ys[j + 1]})};
      out.AddQuad(q, us[i], vs[j], us[i + 1], vs[j + 1], color);
    }
}

void EmitUI(DrawList& out, const UIElement& e) {
  GameObject& o = *e.object;
  float canvasScale = e.canvasScale;
  if (const Image* img = o.GetRoleComponent<Image>(); img && img->enabled) {
    Color color = img->color;
    if (const Button* b = o.GetRoleComponent<Button>(); b && b->enabled && b->pressed())
      color = PressedColor(color);
    if (img->filled) {
      float f = Clamp01(img->fillAmount);
      float w = e.size.x * f;
      // Shifted so that the left edge stays put: a width of 100 filled to 0.25 gives w = 25 and a
      // shift of -37.5, which covers -50 to -25.
      Affine2 m = e.toScreen * Affine2::Translate(-e.size.x / 2 + w / 2, 0);
      EmitSprite(out, m, w, e.size.y, img->sprite, color, img->cornerRadius);
    } else {
      EmitSprite(out, e.toScreen, e.size.x, e.size.y, img->sprite, color, img->cornerRadius);
    }
  }
  if (const Text* txt = o.GetRoleComponent<Text>(); txt && txt->enabled && !txt->text.empty()) {
    float ax = txt->align == TextAlign::Left    ? -e.size.x / 2
               : txt->align == TextAlign::Right ? e.size.x / 2
                                                : 0;
    // The font size is multiplied by canvasScale and the transform divides it out again before
    // toScreen: at a scale of 2, a size of 30 is rasterised at 60 and drawn at half. The minus
    // turns the text's downward y into the element's upward y.
    out.AddText(DrawText{.text = txt->text,
                         .pixelSize = DrawnFontSize(*txt, e.size.x) * canvasScale,
                         .bold = txt->bold,
                         .color = txt->color,
                         .outline = txt->outline,
                         .outlineWidth = txt->outlineWidth * canvasScale,
                         .align = txt->align,
                         .transform = e.toScreen * Affine2::Translate(ax, 0) *
                                      Affine2::ScaleXY(1 / canvasScale, -1 / canvasScale)});
  }
}

bool Shown(const Component& c) {
  const GameObject& o = c.gameObject();
  return c.enabled && !o.destroyPending() && o.activeInHierarchy();
}

}  // namespace

// ---- WorldPainter ----------------------------------------------------------------------------

WorldPainter::WorldPainter(DrawList& list, const Camera* camera, uint64_t serial)
    : list_(list), width_(list.width), height_(list.height), serial_(serial) {
  halfWidth_ = static_cast<float>(width_) * 0.5f;
  halfHeight_ = static_cast<float>(height_) * 0.5f;
  if (camera) {
    ppu_ = camera->PixelsPerUnit(height_);
    camera_ = camera->transform().Position();
  }
}

// Cached in the transform under the list's serial, so that siblings share one computation of their
// parent. A transform moved after its first use in a list keeps the old matrix until the next
// list.
const Mat34& WorldPainter::WorldMatrix(const Transform& t) const {
  if (t.drawSerial_ == serial_) return t.drawMatrix_;
  const Transform* parent = t.Parent();
  if (!parent) {
    t.drawMatrix_ = Mat34::TRS(t.localPosition, t.localRotation, t.localScale);
  } else {
    const Mat34& pm = WorldMatrix(*parent);
    if (t.localRotation == Quat{} && t.localScale == Vec3{1, 1, 1}) {
      // Only moved within its parent (every block of a piece): the parent's axes, and the
      // local position mapped by the parent, as the full product would give.
      t.drawMatrix_ = pm;
      const Vec3 o = pm.Apply(t.localPosition);
      t.drawMatrix_.m[0][3] = o.x;
      t.drawMatrix_.m[1][3] = o.y;
      t.drawMatrix_.m[2][3] = o.z;
    } else {
      t.drawMatrix_ = pm * Mat34::TRS(t.localPosition, t.localRotation, t.localScale);
    }
  }
  t.drawSerial_ = serial_;
  return t.drawMatrix_;
}

// An inactive object answers without asking its parents. Otherwise the question climbs towards the
// root, and the serial lets each ancestor be worked out once per list.
bool WorldPainter::Active(const Transform& t) const {
  if (t.activeSerial_ != serial_) {
    t.drawActive_ = t.gameObject().activeSelf() && (!t.Parent() || Active(*t.Parent()));
    t.activeSerial_ = serial_;
  }
  return t.drawActive_;
}

// Columns 0 and 1 are the object's x and y axes in the world; their z is dropped, so depth changes
// no size. Screen y runs down, hence the minus signs: unrotated, at 50 pixels per unit and a scale
// of 2, local (0, 1) lands 100 pixels above the origin.
Affine2 WorldPainter::ObjectToScreen(const Transform& t) const {
  const Mat34& m = WorldMatrix(t);
  Vec2 o = Project(m.Column(3));
  Vec3 ex = m.Column(0), ey = m.Column(1);
  return {ex.x * ppu_, -ex.y * ppu_, ey.x * ppu_, -ey.y * ppu_, o.x, o.y};
}

void WorldPainter::DrawSprite(const Affine2& m, float w, float h, Sprite sprite, Color color,
                              float corner) {
  EmitSprite(list_, m, w, h, sprite, color, corner);
}

void WorldPainter::DrawSegment(Vec2 a, Vec2 b, float widthA, float widthB, Color ca, Color cb) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // Too short to have a direction; dividing by a length of 0 would put NaN into the vertices.
  if (len < 1e-4f) return;
  // The unit normal of the segment: from (0, 0) to (10, 0) it is (0, 1), so a width of 4 puts the
  // edges at y = 2 and y = -2.
  float nx = -dy / len, ny = dx / len;
  const Vec2 q[4] = {{a.x + nx * widthA / 2, a.y + ny * widthA / 2},
                     {b.x + nx * widthB / 2, b.y + ny * widthB / 2},
                     {b.x - nx * widthB / 2, b.y - ny * widthB / 2},
                     {a.x - nx * widthA / 2, a.y - ny * widthA / 2}};
  const Color colors[4] = {ca, cb, cb, ca};
  const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
  list_.AddQuad(q, r.u0, r.v0, r.u1, r.v1, colors);
}

// ---- The draw list ---------------------------------------------------------------------------

const Camera* Engine::MainCamera() const {
  // The fallback when no shown camera carries the tag: the first shown one. Null means that no
  // camera is shown, and BuildDrawList then leaves out the world.
  const Camera* any = nullptr;
  for (const Component* c : cameras_) {
    if (!Shown(*c)) continue;
    if (c->gameObject().CompareTag("MainCamera")) return static_cast<const Camera*>(c);
    if (!any) any = static_cast<const Camera*>(c);
  }
  return any;
}

void Engine::SortDrawables() const {
  // Orders are read afresh each list, as they are plain fields; the list is as good as sorted
  // from the last frame, so mending it costs a pass unless many items are new.
  auto before = [](const DrawItem& a, const DrawItem& b) {
    // Sequences are unique, so no two items tie and the unstable std::sort still gives one
    // definite order.
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  };
  size_t misplaced = 0;
  for (size_t i = 0; i < drawables_.size(); ++i) {
    drawables_[i].order = drawables_[i].drawable->SortingOrder();
    if (i > 0 && before(drawables_[i], drawables_[i - 1])) ++misplaced;
  }
  if (misplaced == 0) return;
  // The insertion pass below moves an item one place at a time, which is cheap for a few strays
  // but quadratic at worst.
  if (misplaced > 32) {
    std::sort(drawables_.begin(), drawables_.end(), before);
    return;
  }
  for (size_t i = 1; i < drawables_.size(); ++i) {
    DrawItem item = drawables_[i];
    size_t j = i;
    for (; j > 0 && before(item, drawables_[j - 1]); --j) drawables_[j] = drawables_[j - 1];
    drawables_[j] = item;
  }
}

void Engine::BuildDrawList(DrawList& out) const {
  int w = input_.screenWidth(), h = input_.screenHeight();
  const Camera* cam = MainCamera();
  out.Reset(w, h, cam ? cam->backgroundBottom : Color{0, 0, 0, 1});
  if (cam) {
    const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
    auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Vec2 q[4] = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
    const Color colors[4] = {cam->backgroundTop, cam->backgroundTop, cam->backgroundBottom,
                             cam->backgroundBottom};
    out.AddQuad(q, r.u0, r.v0, r.u1, r.v1, colors);

    SortDrawables();
    // The new serial makes every cached matrix and active flag stale at once, without a visit to
    // the transforms.
    WorldPainter painter(out, cam, ++drawSerial_);
    for (const DrawItem& item : drawables_) {
      const GameObject& o = item.drawable->gameObject();
      // There is no test of enabled, because OnEnabledChanged keeps disabled items out of
      // drawables_. Objects destroyed since the last flush are still listed and must be passed
      // over.
      if (o.destroyPending() || !painter.Active(o.transform())) continue;
      item.drawable->Draw(painter);
    }
  }
  if (canvases_.empty()) return;
  for (const UIElement& e : LayoutUI(*this, w, h, /*pressedLook=*/true)) EmitUI(out, e);
}

}  // namespace cw
