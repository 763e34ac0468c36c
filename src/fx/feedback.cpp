/*
 * Turns board events into vibration requests and short-lived objects. Requests made during a frame
 * merge into one number that LateTick takes and clears, while row texts stay in a list of
 * references so that they can be hidden and shown together. RiseAndFade animates its object from
 * the position, scale and alpha read at start and destroys it at the end.
 */
#include "fx/feedback.h"

#include <algorithm>
#include <string>

#include "platform/easing.h"
#include "platform/haptics.h"
#include "platform/storage.h"

namespace cw {

namespace {
// Where cell [c, r] of the active well lies in the world.
constexpr float kWellCentreX = 2;
constexpr float kWellCentreY = 9.5f;
}  // namespace

bool Feedback::VibrationOn(Engine& engine) {
  return engine.prefs().GetInt(kVibrationKey, 1) != 0;
}

void Feedback::SetVibration(Engine& engine, bool on) {
  engine.prefs().SetInt(kVibrationKey, on ? 1 : 0);
  engine.prefs().Save();
}

void Feedback::Buzz(int milliseconds) {
  // A lock (12) and a clear (30) in one frame leave 30, whichever comes first.
  pendingMs_ = std::max(pendingMs_, milliseconds);
}

void Feedback::Locked() {
  Buzz(kLockMs);
}

void Feedback::RowCleared(int row, int points) {
  Buzz(kClearMs);
  auto y = static_cast<float>(row);
  if (rowFlashObj) engine().Instantiate(rowFlashObj, {kWellCentreX, y, 0});
  if (rowPointsObj && points > 0) {
    GameObject& text = engine().Instantiate(rowPointsObj, {kWellCentreX, y + 0.8f, 0});
    if (auto* tm = text.GetComponent<TextMesh>()) {
      tm->text = "+";
      tm->text += std::to_string(points);
      tm->enabled = textsShown_;
      // Texts destroyed since the last clear leave empty references; dropping them here keeps the
      // list from growing.
      std::erase_if(texts_, [](const Ref<TextMesh>& t) { return !t; });
      texts_.push_back(tm);
    }
  }
}

void Feedback::Bombed(int which, bool emptiedWell) {
  Buzz(which == 2 ? kBombMs + 15 : kBombMs);
  if (which == 2 && emptiedWell && wellBlastObj)
    engine().Instantiate(wellBlastObj, {kWellCentreX, kWellCentreY, 0});
}

void Feedback::ShowTexts(bool shown) {
  if (shown == textsShown_) return;
  textsShown_ = shown;
  for (const Ref<TextMesh>& t : texts_)
    if (TextMesh* tm = t.Get()) tm->enabled = shown;
}

void Feedback::LateTick() {
  if (pendingMs_ <= 0) return;
  int ms = pendingMs_;
  // Reset before the setting is checked, so a request made while vibration is off is dropped, not
  // sent later.
  pendingMs_ = 0;
  if (engine().haptics().available() && VibrationOn(engine())) engine().haptics().Vibrate(ms);
}

void RiseAndFade::Start() {
  start_ = transform().localPosition;
  startScale_ = transform().localScale;
  if (auto* tm = gameObject().GetComponent<TextMesh>()) startAlpha_ = tm->color.a;
  if (auto* s = gameObject().GetComponent<SpriteRenderer>()) startAlpha_ = s->color.a;
  if (flash && engine().reducedMotion()) {
    growth = 1;
    startAlpha_ *= Access::kReducedFlash;
  }
}

void RiseAndFade::Tick() {
  age_ += engine().time().unscaledDeltaTime();
  float t = seconds > 0 ? Clamp01(age_ / seconds) : 1;
  float moved = Evaluate(Ease::OutCubic, t);
  transform().localPosition = start_ + Vec3{0, rise * moved, 0};
  transform().localScale = startScale_ * (1 + (growth - 1) * moved);
  // With hold 0.5, t = 0.75 gives a fade of 0.5; a hold of 1 or more skips the division and never
  // fades.
  float fade = hold < 1 ? Clamp01((t - hold) / (1 - hold)) : 0;
  float alpha = startAlpha_ * (1 - fade);
  if (auto* tm = gameObject().GetComponent<TextMesh>()) {
    tm->color.a = alpha;
    // An outline fainter than the text keeps its own alpha until the text fades below it.
    tm->outline.a = std::min(tm->outline.a, alpha);
  }
  if (auto* s = gameObject().GetComponent<SpriteRenderer>()) s->color.a = alpha;
  if (t >= 1) engine().Destroy(gameObject());
}

}  // namespace cw
