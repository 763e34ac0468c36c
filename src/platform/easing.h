// Easing curves: small pure functions from normalised time (0 to 1) to progress. Every curve
// gives 0 at 0 and 1 at 1; the Back curves overshoot in between. AnimationCurve wraps any
// function of time for curves that scenes supply (panel growth, for instance).
#pragma once

#include <functional>

namespace cw {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,  // the tweens' default
  InOutQuad,
  InSine,
  OutSine,
  InOutSine,
  InCubic,
  OutCubic,
  InBack,
  OutBack,
};

// Progress at normalised time t; t is clamped to 0 to 1 first.
float Evaluate(Ease ease, float t);

// A function from a time value to a number, supplied by scene content.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::function<float(float)> f) : f_(std::move(f)) {}
  // From `from` at t = 0 to `to` at t = 1 along an easing curve.
  static AnimationCurve FromEase(Ease ease, float from = 0, float to = 1);
  float Evaluate(float t) const { return f_ ? f_(t) : 0.0f; }
  explicit operator bool() const { return static_cast<bool>(f_); }

 private:
  std::function<float(float)> f_;
};

}  // namespace cw
