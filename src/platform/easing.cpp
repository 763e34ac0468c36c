/*
 * Computes the easing curves as closed formulas of normalised time, and wraps one of them, scaled
 * between two values, as an AnimationCurve.
 */
#include "platform/easing.h"

#include <cmath>

#include "platform/math.h"

namespace cw {

namespace {
constexpr float kBack = 1.70158f;
}

float Evaluate(Ease ease, float t) {
  // The ends are exact, whatever rounding the formulas below would give there.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      // The two halves meet at t = 0.5, where both formulas give 0.5.
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InBack:
      // Negative while t is small, which is the pull backwards: t = 0.5 gives about -0.088.
      // OutBack mirrors it and gives about 1.088 there.
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
  }
  return t;
}

AnimationCurve AnimationCurve::FromEase(Ease ease, float from, float to) {
  // Qualified, because the member Evaluate would otherwise hide the free function.
  return AnimationCurve([=](float t) { return from + (to - from) * cw::Evaluate(ease, t); });
}

}  // namespace cw
