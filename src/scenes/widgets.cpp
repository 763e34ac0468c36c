/*
 * Small components that keep the screens in step with the game by polling: a LateTick or Tick
 * reads the current state and corrects what is shown, so no one has to notify them. They reach
 * other objects through Refs and check them first, because a target may be unset or destroyed.
 * Those that place things by screen, hub or preview remember what they last placed for and return
 * early while it is unchanged.
 */
#include "scenes/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "account/game_sdk.h"
#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "fx/feedback.h"
#include "platform/text_metrics.h"
#include "save/level.h"
#include "scenes/layout.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

// One visible panel is enough to hide all the texts; the flag is written every frame, so a Text
// enabled elsewhere is overruled.
void HiddenUnderPanels::LateTick() {
  bool covered = false;
  for (const Ref<GameObject>& p : panels)
    if (const GameObject* o = p.Get(); o && o->activeInHierarchy()) covered = true;
  for (const Ref<Text>& t : texts)
    if (Text* text = t.Get()) text->enabled = !covered;
  if (Feedback* f = feedback.Get()) f->ShowTexts(!covered);
}

void PanelPair::LateTick() {
  GameObject* a = first.Get();
  GameObject* b = second.Get();
  if (!a || !b) return;
  auto* shapeA = a->GetComponent<ui::CardShape>();
  auto* shapeB = b->GetComponent<ui::CardShape>();
  // While both cards are shown, held keeps CardShapes from choosing their shapes one by one; once
  // either closes, it is cleared and CardShapes decides again.
  bool both = a->activeSelf() && b->activeSelf() && shapeA && shapeB;
  if (shapeA) shapeA->held = both;
  if (shapeB) shapeB->held = both;
  Vec2 pa{}, pb{};
  if (both) {
    // The first arrangement that fits the safe area: side by side, one above the other, and
    // the same with the cards' wide shapes.
    ScreenLayout l = LayoutScreen(engine());
    Vec2 area{l.canvas.x - l.safe.left - l.safe.right, l.canvas.y - l.safe.top - l.safe.bottom};
    const float m = 2 * ui::CardShape::kScreenMargin;
    struct Option {
      bool wide, sideBySide;
    };
    // Tried in order. The wide pair is tried stacked before side by side, and stacked wide is also
    // what remains when nothing fits.
    const Option options[] = {{false, true}, {false, false}, {true, false}, {true, true}};
    Option chosen = options[2];
    for (const Option& o : options) {
      Vec2 sa = o.wide ? shapeA->wideSize : shapeA->tallSize;
      Vec2 sb = o.wide ? shapeB->wideSize : shapeB->tallSize;
      bool fits = o.sideBySide
                      ? sa.x + sb.x + gap + m <= area.x && std::max(sa.y, sb.y) + m <= area.y
                      : sa.y + sb.y + gap + m <= area.y && std::max(sa.x, sb.x) + m <= area.x;
      if (fits) {
        chosen = o;
        break;
      }
    }
    if (shapeA->wide() != chosen.wide || !shapeA->applied()) shapeA->Apply(chosen.wide);
    if (shapeB->wide() != chosen.wide || !shapeB->applied()) shapeB->Apply(chosen.wide);
    Vec2 sa = chosen.wide ? shapeA->wideSize : shapeA->tallSize;
    Vec2 sb = chosen.wide ? shapeB->wideSize : shapeB->tallSize;
    if (chosen.sideBySide) {
      // Side by side, their tops in line.
      float top = std::max(sa.y, sb.y) / 2;
      // Centres the pair as a whole. Widths 600 and 800 with a gap of 40 put the centres at -420
      // and 320: the cards span -720 to -120 and -80 to 720.
      pa = {-(sb.x + gap) / 2, top - sa.y / 2};
      pb = {(sa.x + gap) / 2, top - sb.y / 2};
    } else {
      pa = {0, (sb.y + gap) / 2};
      pb = {0, -(sa.y + gap) / 2};
    }
  }
  // Unless both cards are shown, the offsets are still zero, so a single card returns to the
  // middle.
  a->transform().localPosition = {pa.x, pa.y, 0};
  b->transform().localPosition = {pb.x, pb.y, 0};
}

void InputHints::LateTick() {
  bool byTouch = engine().input().frame().touchScreen;
  for (const Ref<GameObject>& o : touch)
    if (GameObject* g = o.Get()) g->SetActive(byTouch);
  for (const Ref<GameObject>& o : desktop)
    if (GameObject* g = o.Get()) g->SetActive(!byTouch);
}

bool ResetConfirm::asking() const {
  const GameObject* c = confirm.Get();
  return c && c->activeSelf();
}

void ResetConfirm::Show(bool ask) {
  if (GameObject* m = main.Get()) m->SetActive(!ask);
  if (GameObject* c = confirm.Get()) c->SetActive(ask);
}

void ResetConfirm::Ask() {
  const GameManager* gm = gameManager.Get();
  PlaySound(SoundGlobal::AnNiu, gm && gm->level ? gm->level->volume : 1, 1);
  Show(true);
}

void ResetConfirm::Cancel() {
  const GameManager* gm = gameManager.Get();
  PlaySound(SoundGlobal::AnNiu, gm && gm->level ? gm->level->volume : 1, 1);
  Show(false);
}

// The question closes first, so it goes away even when there is no GameManager to do the deleting.
void ResetConfirm::Confirm() {
  Show(false);
  if (GameManager* gm = gameManager.Get()) gm->DeleteLevelFile();
}

// If the panel is closed with the question still open, this goes back to the main part, so the
// next opening starts there.
void ResetConfirm::LateTick() {
  const GameObject* p = panel.Get();
  if (asking() && !(p && p->activeInHierarchy())) Show(false);
}

void ResumeGuard::LateTick() {
  if (Button* b = resume.Get())
    if (const GameManager* gm = gameManager.Get()) b->interactable = gm->gamePause;
}

void SwitchLabel::Tick() {
  if (auto* t = gameObject().GetComponent<Text>(); t && on)
    t->text = std::string(caption) + (on(engine()) ? ": On" : ": Off");
}

// Each call adds another listener, so it should run once per button. The handler does nothing
// while bombs remain.
void SpentBomb::Listen() {
  Button* button = gameObject().GetComponent<Button>();
  if (!button) return;
  Ref<SpentBomb> self = this;
  button->AddListener([self] {
    SpentBomb* s = self.Get();
    if (!s || !s->spent()) return;
    // The home position is taken only when no shake is running; a click in mid-swing would
    // otherwise store a displaced badge as its home.
    if (Transform* b = s->badge.Get(); b && s->shakeLeft_ <= 0) s->badgeHome_ = b->localPosition;
    s->shakeLeft_ = kShakeSeconds;
    const Level* l = s->level.Get();
    PlaySound(SoundGlobal::AnNiu, l ? l->volume : 1, 1);
  });
}

bool SpentBomb::spent() const {
  const Level* l = level.Get();
  return l && (second ? l->boom2Num : l->boomNum) < 1;
}

// Original colours are recorded once, on the first call, and each fade starts from them, so
// repeated fading does not add up.
void SpentBomb::Fade(bool faded) {
  if (looks_.empty()) {
    std::vector<Transform*> todo{&transform()};
    while (!todo.empty()) {
      Transform* t = todo.back();
      todo.pop_back();
      if (Image* img = t->gameObject().GetComponent<Image>()) looks_.push_back({img, img->color});
      for (Transform* c : t->Children()) todo.push_back(c);
    }
  }
  for (auto& [img, color] : looks_)
    if (Image* i = img.Get()) i->color = faded ? color.WithAlpha(color.a * kFaded) : color;
  if (auto* breath = gameObject().GetComponent<BreathingAnimation>()) {
    breath->enabled = !faded;
    // Breathing may stop at any scale, so the original one is put back. faded_ still holds the
    // previous state here and is written last, so breathing restarts only on the way back from
    // faded.
    if (faded) {
      breath->KillTweens();
      transform().localScale = breath->originalScale();
    } else if (faded_) {
      breath->StartBreathing();  // bombs again (a count set by hand): it breathes again
    }
  }
  faded_ = faded;
}

void SpentBomb::LateTick() {
  if (spent() != faded_) Fade(spent());
  if (shakeLeft_ <= 0) return;
  // Unscaled time, so the shake runs on while game time is slowed or stopped.
  shakeLeft_ -= static_cast<float>(engine().time().unscaledDeltaTime());
  Transform* b = badge.Get();
  if (!b) return;
  if (shakeLeft_ <= 0) {
    b->localPosition = badgeHome_;
    return;
  }
  // Five swings a second side to side, dying away.
  float t = kShakeSeconds - shakeLeft_;
  float swing = 10 * std::sin(t * 2 * 3.14159265f * 10) * (shakeLeft_ / kShakeSeconds);
  b->localPosition = badgeHome_ + Vec3{swing, 0, 0};
}

void PreviewCard::LateTick() {
  const SpawnTetromino* s = spawner.Get();
  GameObject* preview = s ? s->newTetrominoInstance.Get() : nullptr;
  if (!preview || preview == placedFor_.Get()) return;
  placedFor_ = preview;
  const Transform& p = preview->transform();
  if (p.ChildCount() == 0) return;
  Vec3 lo{1e9f, 1e9f, 0}, hi{-1e9f, -1e9f, 0};
  for (const Transform* block : p.Children()) {
    lo = {std::min(lo.x, block->localPosition.x), std::min(lo.y, block->localPosition.y), 0};
    hi = {std::max(hi.x, block->localPosition.x), std::max(hi.y, block->localPosition.y), 0};
  }
  // Where the preview waits (the spawner), moved to the middle of its blocks at its scale.
  Vec3 home = s->transform().Position();
  // Half of lo + hi is the middle of the block centres: x from 0 to 3 gives 1.5, which is then
  // scaled like the preview.
  Vec3 middle = (lo + hi) * (0.5f * SpawnTetromino::kPreviewScale);
  transform().SetPosition({home.x + middle.x, home.y + middle.y, transform().Position().z});
}

float WellBadge::value() const {
  const TextMesh* t = label.Get();
  if (!t || t->text.size() < 2) return 1;
  // Skips one leading character, so "x1.5" reads as 1.5; a text shorter than two characters counts
  // as a neutral 1.
  return std::strtof(t->text.c_str() + 1, nullptr);
}

void WellBadge::LateTick() {
  const Transform* h = hub.Get();
  TextMesh* text = label.Get();
  if (!h || !text) return;
  Quat q = h->Rotation();
  if (q.x == placedAt_.x && q.y == placedAt_.y && q.z == placedAt_.z && q.w == placedAt_.w &&
      text->text == placedText_)
    return;  // neither turned nor rewritten since
  placedAt_ = q;
  placedText_ = text->text;
  // Holds for a hub turned about z alone. An unturned hub with angle 90 gives the axis (-1, 0),
  // the well on the left.
  float turned = 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f + angle;
  float a = turned * 3.14159265f / 180.0f;
  Vec2 axis{-std::sin(a), std::cos(a)};  // the hub's up, turned onto this well
  float v = value();
  int trend = v > 1.0001f ? 1 : v < 0.9999f ? -1 : 0;
  text->color = trend > 0 ? theme::kBetter : trend < 0 ? theme::kWorse : theme::kTextDim;
  float textWidth = MeasureText(text->text, text->size, text->bold);
  float textHeight = text->size * 0.8f;
  float arrowSize = text->size * 0.62f, arrowGap = text->size * 0.18f;
  float width = textWidth + (trend != 0 ? arrowGap + arrowSize : 0);
  // Inside the hub, at its edge facing the well, so that no cell of any well is covered on any
  // screen. The pills of the two side wells stand off the middle, one below and one above it
  // (a pinwheel that turns with the hub), so that all four fit in the hub's square.
  float padX = text->size * 0.3f, padY = text->size * 0.2f;
  Vec2 pillSize{width + 2 * padX, textHeight + 2 * padY};
  // The pill stays level, so its extent along the axis is its height for a well above or below and
  // its width for one at the side.
  float along = std::fabs(axis.x) * pillSize.x + std::fabs(axis.y) * pillSize.y;
  Vec2 side{axis.y, -axis.x};  // a quarter turn clockwise from the axis
  // Zero for wells above and below. On the left, side points up and on the right down, so the two
  // pills clear each other by margin.
  float off = std::fabs(axis.x) * (pillSize.y / 2 + margin / 2);
  Vec3 centre = h->Position() + Vec3{axis.x, axis.y, 0} * (2.5f - margin - along / 2) +
                Vec3{side.x, side.y, 0} * off;
  float textX = centre.x - (width - textWidth) / 2;
  text->transform().SetPosition({textX, centre.y, 0});
  if (SpriteRenderer* p = pill.Get()) {
    p->size = pillSize;
    p->cornerRadius = p->size.y / 2;
    p->transform().SetPosition({centre.x, centre.y, 0});
  }
  if (SpriteRenderer* s = arrow.Get()) {
    s->gameObject().SetActive(trend != 0);
    s->size = {arrowSize, arrowSize};
    s->color = text->color;
    s->transform().SetPosition({textX + textWidth / 2 + arrowGap + arrowSize / 2, centre.y, 0});
    s->transform().SetRotation(Quat::AngleAxis(trend < 0 ? 180.0f : 0.0f, {0, 0, 1}));
  }
}

void StartLayout::Start() {
  // Recorded left group first, then right; an empty Ref still gets an entry, so that the running
  // index in LateTick stays matched.
  for (auto* group : {&left, &right})
    for (const Ref<GameObject>& o : *group)
      tall_.push_back(o ? o->transform().localPosition : Vec3{});
}

void StartLayout::LateTick() {
  ScreenKey key = ScreenKey::Of(engine());
  if (key == placedFor_) return;
  placedFor_ = key;
  ScreenLayout l = LayoutScreen(engine());
  Vec2 safe{l.canvas.x - l.safe.left - l.safe.right, l.canvas.y - l.safe.top - l.safe.bottom};
  bool wide = safe.x >= 1.3f * safe.y;
  // Wide: each column centred on its half, keeping the built spacing within the column.
  size_t k = 0;
  for (int side = 0; side < 2; ++side) {
    const auto& group = side == 0 ? left : right;
    if (group.empty()) continue;
    // Takes the first and last of a group as its top and bottom, so the list must run downwards.
    // Heights 300 and 100 give a shift of -200, and they land at 100 and -100.
    float top = tall_[k].y, bottom = tall_[k + group.size() - 1].y;
    float shift = -(top + bottom) / 2;
    for (const Ref<GameObject>& o : group) {
      Vec3 at = tall_[k++];
      if (GameObject* g = o.Get())
        g->transform().localPosition =
            wide ? Vec3{(side == 0 ? -0.25f : 0.25f) * safe.x, at.y + shift, 0} : at;
    }
  }
}

void UnderAgeMessage::LateTick() {
  const GameSDK* s = sdk.Get();
  // Without an sdk this is false, and noTime is the one shown.
  bool young = s && s->ageRange() < 8;
  if (GameObject* o = ageLimit.Get()) o->SetActive(young);
  if (GameObject* o = noTime.Get()) o->SetActive(!young);
}

}  // namespace cw
