// Engine::BuildDrawList: turns the render and UI components of the scene into the draw list.
// World items first (camera background, then by sortingOrder and creation order), the UI
// over them in hierarchy order. Everything is projected here; backends only rasterise.
#include <algorithm>
#include <cmath>

#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cw {

namespace {

// A quad of w x h local units centred on the origin of `m`, nine-sliced when the sprite has a
// border and `corner` (local units) is above 0.
void EmitSprite(DrawList& out, const Affine2& m, float w, float h, Sprite sprite, Color color,
                float corner) {
  if (w <= 0 || h <= 0 || color.a <= 0) return;
  const AtlasRegion& r = GetAtlasRegion(sprite);
  if (r.border == 0 || corner <= 0) {
    const Vec2 q[4] = {m.Apply({-w / 2, h / 2}), m.Apply({w / 2, h / 2}), m.Apply({w / 2, -h / 2}),
                       m.Apply({-w / 2, -h / 2})};
    out.AddQuad(q, r.u0, r.v0, r.u1, r.v1, color);
    return;
  }
  float c = std::min({corner, w / 2, h / 2});
  const AtlasImage& atlas = GetAtlasImage();
  float bu = static_cast<float>(r.border) / static_cast<float>(atlas.width);
  float bv = static_cast<float>(r.border) / static_cast<float>(atlas.height);
  const float xs[4] = {-w / 2, -w / 2 + c, w / 2 - c, w / 2};
  const float ys[4] = {h / 2, h / 2 - c, -h / 2 + c, -h / 2};
  const float us[4] = {r.u0, r.u0 + bu, r.u1 - bu, r.u1};
  const float vs[4] = {r.v0, r.v0 + bv, r.v1 - bv, r.v1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] >= ys[j]) continue;
      const Vec2 q[4] = {m.Apply({xs[i], ys[j]}), m.Apply({xs[i + 1], ys[j]}),
                         m.Apply({xs[i + 1], ys[j + 1]}), m.Apply({xs[i], ys[j + 1]})};
      out.AddQuad(q, us[i], vs[j], us[i + 1], vs[j + 1], color);
    }
}

// A band from a to b (screen pixels) of `width` pixels, coloured from ca to cb.
void EmitSegment(DrawList& out, Vec2 a, Vec2 b, float widthA, float widthB, Color ca, Color cb) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-4f) return;
  float nx = -dy / len, ny = dx / len;
  const Vec2 q[4] = {{a.x + nx * widthA / 2, a.y + ny * widthA / 2},
                     {b.x + nx * widthB / 2, b.y + ny * widthB / 2},
                     {b.x - nx * widthB / 2, b.y - ny * widthB / 2},
                     {a.x - nx * widthA / 2, a.y - ny * widthA / 2}};
  const Color colors[4] = {ca, cb, cb, ca};
  const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
  out.AddQuad(q, r.u0, r.v0, r.u1, r.v1, colors);
}

struct View {
  const Camera* camera;
  int width, height;
  float ppu;
  // World matrices of parents met so far: many sprites share the hub and the wells.
  mutable std::vector<std::pair<const Transform*, Mat34>> parents;

  Vec2 Project(Vec3 p) const { return camera->WorldToScreen(p, width, height); }
  Mat34 WorldMatrix(const Transform& t) const {
    Mat34 local = Mat34::TRS(t.localPosition, t.localRotation, t.localScale);
    const Transform* parent = t.Parent();
    if (!parent) return local;
    for (const auto& [p, m] : parents)
      if (p == parent) return m * local;
    Mat34 pm = WorldMatrix(*parent);
    parents.emplace_back(parent, pm);
    return pm * local;
  }
  // The affine map from an object's local x-y plane to the screen (the camera looks down z).
  Affine2 ObjectToScreen(const Transform& t) const {
    Mat34 m = WorldMatrix(t);
    Vec2 o = Project(m.Column(3));
    Vec3 ex = m.Column(0), ey = m.Column(1);
    return {ex.x * ppu, -ex.y * ppu, ey.x * ppu, -ey.y * ppu, o.x, o.y};
  }
};

Color Mix(Color a, Color b, float t) {
  return Lerp(a, b, Clamp01(t));
}

void EmitLine(DrawList& out, const View& v, const LineRenderer& line) {
  Vec2 a = v.Project(line.points[0]), b = v.Project(line.points[1]);
  Color cb = line.fadeToEnd ? line.endColor : line.color;
  float w = line.width * v.ppu;
  if (line.dashLength <= 0) {
    EmitSegment(out, a, b, w, w, line.color, cb);
    return;
  }
  float total = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
  float dash = line.dashLength * v.ppu;
  if (total <= 0 || dash <= 0) return;
  for (float s = 0; s < total; s += 2 * dash) {
    float e = std::min(total, s + dash);
    Vec2 p{a.x + (b.x - a.x) * s / total, a.y + (b.y - a.y) * s / total};
    Vec2 q{a.x + (b.x - a.x) * e / total, a.y + (b.y - a.y) * e / total};
    EmitSegment(out, p, q, w, w, Mix(line.color, cb, s / total), Mix(line.color, cb, e / total));
  }
}

void EmitTrail(DrawList& out, const View& v, const TrailRenderer& trail) {
  const auto& path = trail.path();
  if (path.size() < 2) return;
  auto n = static_cast<float>(path.size() - 1);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
    Color c0 = trail.color.WithAlpha(trail.color.a * t0);
    Color c1 = trail.color.WithAlpha(trail.color.a * t1);
    EmitSegment(out, v.Project(path[i].position), v.Project(path[i + 1].position),
                trail.width * v.ppu * t0, trail.width * v.ppu * t1, c0, c1);
  }
}

void EmitParticles(DrawList& out, const View& v, const ParticleSystem& ps) {
  const ParticleDef& d = ps.def;
  for (const auto& p : ps.particles()) {
    float t = p.life > 0 ? p.age / p.life : 1;
    float size = Lerp(d.sizeStart, d.sizeEnd, Clamp01(t)) * v.ppu;
    Vec2 c = v.Project(p.position);
    EmitSprite(out, Affine2::Translate(c.x, c.y), size, size, d.sprite, Mix(d.color, d.endColor, t),
               0);
  }
}

void EmitTextMesh(DrawList& out, const View& v, const TextMesh& tm) {
  if (tm.text.empty()) return;
  Vec2 c = v.Project(tm.transform().Position());
  float screenScale = static_cast<float>(v.width) / 1080.0f;
  out.AddText(DrawText{.text = tm.text,
                       .pixelSize = tm.size * v.ppu,
                       .bold = tm.bold,
                       .color = tm.color,
                       .outline = tm.outline,
                       .outlineWidth = tm.outlineWidth * screenScale,
                       .align = tm.align,
                       .transform = Affine2::Translate(c.x, c.y)});
}

void EmitUI(DrawList& out, const UIElement& e) {
  GameObject& o = *e.object;
  float canvasScale = e.canvasScale;
  if (const Image* img = o.GetComponent<Image>(); img && img->enabled) {
    Color color = img->color;
    if (const Button* b = o.GetComponent<Button>(); b && b->enabled && b->pressed())
      color = PressedColor(color);
    if (img->filled) {
      float f = Clamp01(img->fillAmount);
      float w = e.size.x * f;
      Affine2 m = e.toScreen * Affine2::Translate(-e.size.x / 2 + w / 2, 0);
      EmitSprite(out, m, w, e.size.y, img->sprite, color, img->cornerRadius);
    } else {
      EmitSprite(out, e.toScreen, e.size.x, e.size.y, img->sprite, color, img->cornerRadius);
    }
  }
  if (const Text* txt = o.GetComponent<Text>(); txt && txt->enabled && !txt->text.empty()) {
    float ax = txt->align == TextAlign::Left    ? -e.size.x / 2
               : txt->align == TextAlign::Right ? e.size.x / 2
                                                : 0;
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

}  // namespace

const Camera* Engine::MainCamera() const {
  const Camera* any = nullptr;
  for (const Renderable& r : renderables_) {
    if (r.kind != Renderable::Kind::Camera) continue;
    const GameObject& o = r.component->gameObject();
    if (!r.component->enabled || o.destroyPending() || !o.activeInHierarchy()) continue;
    if (o.CompareTag("MainCamera")) return static_cast<const Camera*>(r.component);
    if (!any) any = static_cast<const Camera*>(r.component);
  }
  return any;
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

    View view{cam, w, h, cam->PixelsPerUnit(h)};
    std::vector<std::pair<int, const Renderable*>> items;
    items.reserve(renderables_.size());
    for (const Renderable& r2 : renderables_) {
      if (r2.kind == Renderable::Kind::Camera) continue;
      const GameObject& o = r2.component->gameObject();
      if (!r2.component->enabled || o.destroyPending() || !o.activeInHierarchy()) continue;
      int order = 0;
      switch (r2.kind) {
        case Renderable::Kind::Sprite:
          order = static_cast<const Renderer*>(r2.component)->sortingOrder;
          break;
        case Renderable::Kind::Line:
          order = static_cast<const LineRenderer*>(r2.component)->sortingOrder;
          break;
        case Renderable::Kind::Trail:
          order = static_cast<const TrailRenderer*>(r2.component)->sortingOrder;
          break;
        case Renderable::Kind::Particles:
          order = static_cast<const ParticleSystem*>(r2.component)->def.sortingOrder;
          break;
        case Renderable::Kind::Text:
          order = static_cast<const TextMesh*>(r2.component)->sortingOrder;
          break;
        case Renderable::Kind::Camera:
          break;
      }
      items.emplace_back(order, &r2);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, item] : items) {
      const Component* c = item->component;
      switch (item->kind) {
        case Renderable::Kind::Sprite: {
          const auto* rend = static_cast<const Renderer*>(c);
          Affine2 m = view.ObjectToScreen(c->transform());
          EmitSprite(out, m, rend->size.x, rend->size.y, rend->sprite, rend->DrawColor(),
                     rend->cornerRadius);
          break;
        }
        case Renderable::Kind::Line:
          EmitLine(out, view, *static_cast<const LineRenderer*>(c));
          break;
        case Renderable::Kind::Trail:
          EmitTrail(out, view, *static_cast<const TrailRenderer*>(c));
          break;
        case Renderable::Kind::Particles:
          EmitParticles(out, view, *static_cast<const ParticleSystem*>(c));
          break;
        case Renderable::Kind::Text:
          EmitTextMesh(out, view, *static_cast<const TextMesh*>(c));
          break;
        case Renderable::Kind::Camera:
          break;
      }
    }
  }
  if (canvases_.empty()) return;
  for (const UIElement& e : LayoutUI(*this, w, h, /*pressedLook=*/true)) EmitUI(out, e);
}

}  // namespace cw
