// Tweens of a transform (move, scale, rotate, rotate-by-adding, position shake) and sequences of
// them. Tweens run on game time, read their start value when they first advance, and die
// quietly, without their completion callback, when their target is removed. A tween made during
// a frame first advances in the next frame. Nothing here blends or stacks values: two tweens of
// the same property each write it in turn, the later one last.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/easing.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace cw {

class Random;
class Time;

enum class LoopType { Restart, Yoyo };

struct TweenDef {
  float duration = 1.0f;      // game seconds of one loop
  Ease ease = Ease::OutQuad;  // the default curve
  int loops = 1;              // loops to play; -1 plays for ever
  LoopType loopType = LoopType::Restart;
  bool snapping = false;               // moves: round each coordinate to a whole unit
  std::function<void()> onComplete{};  // after the last loop; never for an endless or killed tween
};

struct ShakeDef {
  float duration = 1.0f;  // game seconds
  float strength = 1.0f;  // largest offset, world units, on all axes
  int vibrato = 10;       // direction changes per second
  float randomness = 90;  // degrees by which each direction may stray from the reverse of the last
  bool snapping = false;  // round offsets to whole units
  bool fadeOut = true;    // offsets shrink to nothing by the end
  std::function<void()> onComplete{};
};

// One tween, described but not yet playing; hand it to Tweens::Play or a Sequence.
struct Tween {
  enum class Kind { Move, Scale, Rotate, RotateAdd, Shake };
  Kind kind = Kind::Move;
  Ref<GameObject> target;
  Vec3 to{};           // Move: world position; Scale: local scale; Rotate: world Euler angles
  Vec3 axis{0, 0, 1};  // RotateAdd: world axis
  float degrees = 0;   // RotateAdd: angle added over the tween
  TweenDef def;
  ShakeDef shake;
};

Tween MoveTween(Transform& target, Vec3 worldTo, TweenDef def = {});
Tween ScaleTween(Transform& target, Vec3 localTo, TweenDef def = {});
// To a world rotation given as Euler angles, the shortest way round.
Tween RotateTween(Transform& target, Vec3 eulerTo, TweenDef def = {});
// Adds `degrees` about a world axis to the rotation that the target has when the tween starts.
Tween RotateAddTween(Transform& target, Vec3 worldAxis, float degrees, TweenDef def = {});
// Shakes the world position about where it was when the shake started, and ends there.
Tween ShakePositionTween(Transform& target, ShakeDef def);

// Tweens placed on one timeline at time offsets; it ends when the last of them has ended.
class Sequence {
 public:
  // Places `tween` to start `atSeconds` after the sequence starts. Its own loops are ignored.
  Sequence& Insert(float atSeconds, Tween tween);
  Sequence& OnComplete(std::function<void()> f) {
    onComplete_ = std::move(f);
    return *this;
  }

 private:
  friend class Tweens;
  std::vector<std::pair<float, Tween>> items_;
  std::function<void()> onComplete_;
};

using TweenHandle = uint64_t;

class Tweens {
 public:
  Tweens(const Time& time, Random& random);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  TweenHandle Play(Tween tween);
  TweenHandle Play(Sequence sequence);
  // Stops every tween and sequence that acts on `target`, without completing them; the target
  // keeps the values it has now. Returns how many were stopped.
  int Kill(const GameObject& target);
  // Brings every tween of `kind` on `target` to its end value at once and stops it, without
  // its completion callback. Returns how many were finished.
  int Complete(const GameObject& target, Tween::Kind kind);
  bool IsActive(TweenHandle handle) const;
  // True while a tween (of `kind`, or of any kind) acts on `target`.
  bool IsTweening(const GameObject& target) const;
  bool IsTweening(const GameObject& target, Tween::Kind kind) const;
  size_t count() const { return playing_.size(); }

  // Advances every tween by `seconds` of game time and runs completion callbacks.
  void Step(float seconds);

 private:
  struct Running;
  const Time& time_;
  Random& random_;
  TweenHandle nextHandle_ = 1;
  std::vector<std::unique_ptr<Running>> playing_;
};

}  // namespace cw
