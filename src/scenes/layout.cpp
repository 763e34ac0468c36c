/*
 * Finds how large the cross of wells can be on a screen by computing a cell size for a tall and a
 * wide arrangement and keeping the larger. The camera, the HUD and the world-anchored elements all
 * use that one calculation, so they agree on scale and margins. Cell size is in screen pixels,
 * while HUD positions are in canvas units, which are pixels divided by the scale. The camera and
 * anchors recompute in each Tick, the HUD only when the screen changes.
 */
#include "scenes/layout.h"

#include <algorithm>

#include "save/level.h"
#include "scenes/theme.h"

namespace cw {

ScreenLayout LayoutScreen(int screenWidth, int screenHeight, float pixelsPerPoint,
                          const Insets& safeArea) {
  ScreenLayout l;
  auto w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  l.scale = CanvasScaleFactor({1080, 1920}, theme::kMinUnitPoints, screenWidth, screenHeight,
                              pixelsPerPoint);
  l.canvas = {w / l.scale, h / l.scale};
  l.safe = Insets{.left = std::max(0.0f, safeArea.left) / l.scale,
                  .right = std::max(0.0f, safeArea.right) / l.scale,
                  .top = std::max(0.0f, safeArea.top) / l.scale,
                  .bottom = std::max(0.0f, safeArea.bottom) / l.scale};
  // The cross stays centred on the screen, so the tighter side of each axis decides.
  float insetX = std::max(l.safe.left, l.safe.right) * l.scale;
  float insetY = std::max(l.safe.top, l.safe.bottom) * l.scale;
  const float cw = CameraFit::kCrossWidth, ch = CameraFit::kCrossHeight;
  float tallHalfW = w / 2 - insetX;
  float tallHalfH = h / 2 - insetY - CameraFit::kBand * l.scale;
  // Both axes must fit, so the smaller quotient decides. At scale 1 without insets, 1080 x 1920
  // gives 1080 / 27 = 40 and 2 * (960 - 240) / 36 = 40; the wide attempt has 540 - 540 = 0 left,
  // so tall wins.
  float tall = std::min(2 * tallHalfW / cw, 2 * tallHalfH / ch);
  float wideHalfW = w / 2 - insetX - CameraFit::kSideMin * l.scale;
  float wideHalfH = h / 2 - insetY - CameraFit::kBoardMargin * l.scale;
  float wide = std::min(2 * wideHalfW / cw, 2 * wideHalfH / ch);
  l.wide = wide > tall;
  // On a tiny window the reserved margins can use up everything and both results drop to zero or
  // below; the floor of one pixel keeps divisions by the cell size valid.
  l.cell = std::max(1.0f, l.wide ? wide : tall);
  l.board = {cw * l.cell / l.scale, ch * l.cell / l.scale};
  l.side = (w / 2 - cw * l.cell / 2) / l.scale - std::max(l.safe.left, l.safe.right);
  return l;
}

ScreenLayout LayoutScreen(const Engine& engine) {
  const InputFrame& in = engine.input().frame();
  return LayoutScreen(in.screenWidth, in.screenHeight, in.pixelsPerPoint, in.safeArea);
}

ScreenKey ScreenKey::Of(const Engine& engine) {
  const InputFrame& in = engine.input().frame();
  return ScreenKey{in.screenWidth, in.screenHeight, in.pixelsPerPoint, in.safeArea};
}

float CameraFit::FitOrthographicSize(int screenWidth, int screenHeight) {
  return static_cast<float>(screenHeight) /
         (2 * LayoutScreen(screenWidth, screenHeight, 0, Insets{}).cell);
}

void CameraFit::Tick() {
  // The orthographic size is half the visible height in world units: 1920 pixels at 40 per cell
  // show 48 units, which gives 24.
  if (auto* cam = gameObject().GetComponent<Camera>())
    cam->orthographicSize =
        static_cast<float>(engine().input().screenHeight()) / (2 * LayoutScreen(engine()).cell);
}

void HudLayout::Tick() {
  ScreenKey key = ScreenKey::Of(engine());
  // The key is stored before the references are read, so they must be set before the first Tick;
  // one set later is not placed until the screen changes again.
  if (key == laidOut_) return;
  laidOut_ = key;
  ScreenLayout l = LayoutScreen(engine());
  // Beside a large board the HUD grows with the room it has, up to half as large again.
  float k = l.wide ? std::clamp(l.side / 620, 1.0f, 1.5f) : 1.0f;
  Vec2 safe{l.canvas.x - l.safe.left - l.safe.right, l.canvas.y - l.safe.top - l.safe.bottom};
  if (UIRect* c = column.Get()) {
    c->maxSize = {l.wide ? 0.0f : 1080.0f, 0};
    // The shrink by k is undone by the scale below: a safe width of 2000 at k = 1.25 becomes 1600,
    // stored as the difference -400.
    c->size = {safe.x / k - safe.x, safe.y / k - safe.y};
    c->transform().localScale = {k, k, 1};
  }
  // Positions inside the enlarged column are in its own units, so the room beside the board is
  // converted before it is used for them.
  l.side /= k;
  auto place = [](GameObject* o, Vec2 anchor, Vec2 at, float width) {
    if (!o) return;
    auto* r = o->GetComponent<UIRect>();
    if (!r) return;
    r->anchor = anchor;
    if (width > 0) r->size.x = width;
    o->transform().localPosition = {at.x, at.y, 0};
  };
  float columnWidth = l.wide ? safe.x / k : std::min(1080.0f, safe.x);
  float numbersEnd =
      l.wide ? std::min(l.side - 40, 700.0f) : std::min(440.0f, columnWidth / 2 - 105);
  for (const Number& n : numbers)
    if (GameObject* o = n.text.Get()) {
      float width = std::max(60.0f, numbersEnd - n.left);
      // The x given is the centre, which keeps the left edge fixed: left 60 and end 435 give a
      // width of 375 centred at 247.5.
      place(o, {0, 1}, {n.left + width / 2, o->transform().localPosition.y}, width);
    }
  if (l.wide) {
    // Under the points, in the column beside the board.
    float width = std::clamp(l.side - 120, 200.0f, 560.0f);
    place(track.Get(), {1, 1}, {-60 - width / 2, -210}, width);
    place(combo.Get(), {1, 1}, {-60 - width / 2, -330}, 0);
  } else {
    place(track.Get(), {0.5f, 1}, {0, -210}, std::max(200.0f, columnWidth - 120));
    place(combo.Get(), {0.5f, 1}, {0, -92}, 0);
  }
}

void WorldAnchor::Tick() {
  const Camera* cam = engine().MainCamera();
  Transform* parent = transform().Parent();
  if (!cam || !parent) return;
  const Input& in = engine().input();
  int w = in.screenWidth(), h = in.screenHeight();
  // Screen pixels from the centre, y up, divided by the canvas scale.
  Vec2 p = cam->WorldToScreen(world, w, h);
  float scale = LayoutScreen(engine()).scale;
  transform().localPosition.x = (p.x - static_cast<float>(w) / 2) / scale + offset.x;
  // Screen y grows downward and canvas y upward, hence the reversed subtraction.
  transform().localPosition.y = (static_cast<float>(h) / 2 - p.y) / scale + offset.y;
}

void SoundLabel::Tick() {
  if (auto* t = gameObject().GetComponent<Text>())
    t->text = level && level->volume == 0 ? "Sound: Off" : "Sound: On";
}

}  // namespace cw
