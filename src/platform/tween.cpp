/*
 * Describes animations of a transform and plays them. The builder functions fill in a Tween, Play
 * wraps one of them or a whole Sequence in a Running record, and Step moves the records on. Each
 * record holds Tracks: Begin reads a track's start value, then Apply writes the value for a
 * progress from 0 to 1. Stopping only marks a record as killed until a Step erases it, so the
 * queries here must test that mark.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/random.h"
#include "platform/time.h"

namespace cw {

namespace {

Tween Make(Tween::Kind kind, Transform& target, TweenDef def) {
  Tween t;
  t.kind = kind;
  t.target = &target.gameObject();
  t.def = std::move(def);
  return t;
}

Vec3 RoundVec(Vec3 v) {
  return {std::round(v.x), std::round(v.y), std::round(v.z)};
}

// A unit vector pointing anywhere, uniformly.
Vec3 RandomDirection(Random& random) {
  // Slices of a sphere of equal height have equal area, so an even z with an even angle spreads
  // directions evenly; two even angles would crowd the poles.
  float z = random.Range(-1.0f, 1.0f);
  float a = random.Range(0.0f, 2 * kPi);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace

Tween MoveTween(Transform& target, Vec3 worldTo, TweenDef def) {
  Tween t = Make(Tween::Kind::Move, target, std::move(def));
  t.to = worldTo;
  return t;
}

Tween ScaleTween(Transform& target, Vec3 localTo, TweenDef def) {
  Tween t = Make(Tween::Kind::Scale, target, std::move(def));
  t.to = localTo;
  return t;
}

Tween RotateTween(Transform& target, Vec3 eulerTo, TweenDef def) {
  Tween t = Make(Tween::Kind::Rotate, target, std::move(def));
  t.to = eulerTo;
  return t;
}

Tween RotateAddTween(Transform& target, Vec3 worldAxis, float degrees, TweenDef def) {
  Tween t = Make(Tween::Kind::RotateAdd, target, std::move(def));
  t.axis = worldAxis;
  t.degrees = degrees;
  return t;
}

Tween ShakePositionTween(Transform& target, ShakeDef def) {
  // Length reads only def.duration, so the shake's duration is copied there. The callback is
  // copied before the shake is moved, and the second copy is then cleared.
  Tween t =
      Make(Tween::Kind::Shake, target,
           TweenDef{.duration = def.duration, .ease = Ease::Linear, .onComplete = def.onComplete});
  t.shake = std::move(def);
  t.shake.onComplete = nullptr;
  return t;
}

// Tweens may be inserted in any order of time, as Step compares each track with its own offset. A
// negative offset counts as 0.
Sequence& Sequence::Insert(float atSeconds, Tween tween) {
  items_.emplace_back(std::max(0.0f, atSeconds), std::move(tween));
  return *this;
}

// One tween on a timeline, with the start values read when it first advanced.
struct Track {
  float offset = 0;
  Tween tween;
  bool started = false;
  bool finished = false;
  Vec3 fromV{};
  Quat fromQ{}, toQ{};
  std::vector<Vec3> shakePath;
};

struct Tweens::Running {
  TweenHandle handle = 0;
  long bornFrame = 0;
  bool sequence = false;
  bool killed = false;
  float elapsed = 0;
  float length = 0;  // one loop, or the whole sequence
  std::vector<Track> tracks;
  std::function<void()> onComplete;

  bool Targets(const GameObject& object) const {
    for (const Track& t : tracks)
      if (t.tween.target.Get() == &object) return true;
    return false;
  }
  // One missing target is enough: a sequence over several objects ends as a whole when one of them
  // is removed.
  bool TargetsGone() const {
    for (const Track& t : tracks)
      if (!t.tween.target) return true;
    return false;
  }
};

namespace {

// Needs a living target. Callers check `started` first, as a second run would take a half-moved
// value as the start and lengthen the shake path.
void Begin(Track& track, Random& random) {
  Transform& tr = track.tween.target->transform();
  const Tween& tw = track.tween;
  switch (tw.kind) {
    case Tween::Kind::Move:
      track.fromV = tr.Position();
      break;
    case Tween::Kind::Scale:
      track.fromV = tr.localScale;
      break;
    case Tween::Kind::Rotate:
      track.fromQ = tr.Rotation();
      track.toQ = Quat::Euler(tw.to);
      break;
    case Tween::Kind::RotateAdd:
      track.fromQ = tr.Rotation();
      break;
    case Tween::Kind::Shake: {
      track.fromV = tr.Position();
      const ShakeDef& s = tw.shake;
      // Ten changes per second over 0.5 seconds give 5 points: four random offsets and the closing
      // zero. The least of 2 keeps the fade's divisor, points - 1, above zero.
      int points = std::max(2, static_cast<int>(std::lround(s.vibrato * s.duration)));
      Vec3 dir = RandomDirection(random);
      float stray = std::clamp(s.randomness, 0.0f, 180.0f);
      for (int i = 0; i < points - 1; ++i) {
        if (i > 0) {
          // The reverse of the last direction, turned by up to `randomness` degrees. The two
          // draws are made one after the other: the order in which a call's arguments are
          // worked out is the compiler's choice, and it differs between the desktop's and the
          // browser's, which then shook the camera differently.
          Vec3 axis = RandomDirection(random);
          float angle = random.Range(-stray, stray);
          Quat turn = Quat::AngleAxis(angle, axis);
          dir = turn * (-dir);
        }
        float fade =
            s.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(points - 1) : 1.0f;
        Vec3 offset = dir * (s.strength * fade);
        track.shakePath.push_back(s.snapping ? RoundVec(offset) : offset);
      }
      track.shakePath.push_back({});
      break;
    }
  }
  track.started = true;
}

// Applies the track at progress `t` (0 to 1 along its own time, before easing).
void Apply(Track& track, float t) {
  Transform& tr = track.tween.target->transform();
  const Tween& tw = track.tween;
  float e = Evaluate(tw.def.ease, t);
  switch (tw.kind) {
    case Tween::Kind::Move: {
      Vec3 p = t >= 1 ? tw.to : Lerp(track.fromV, tw.to, e);
      tr.SetPosition(tw.def.snapping ? RoundVec(p) : p);
      break;
    }
    case Tween::Kind::Scale:
      tr.localScale = t >= 1 ? tw.to : Lerp(track.fromV, tw.to, e);
      break;
    case Tween::Kind::Rotate:
      tr.SetRotation(t >= 1 ? track.toQ : Slerp(track.fromQ, track.toQ, e));
      break;
    case Tween::Kind::RotateAdd:
      // Turns the start rotation by the whole eased angle, not the current one by a step, so
      // errors do not build up. An angle kept as a number also lets 720 degrees make two full
      // turns.
      tr.SetRotation((Quat::AngleAxis(tw.degrees * e, tw.axis) * track.fromQ).Normalized());
      break;
    case Tween::Kind::Shake: {
      const auto& path = track.shakePath;
      // Each point ends one segment, the first leading from zero to path[0]. With 5 points, t =
      // 0.5 gives pos 2.5, segment 2 and u 0.5: halfway from path[1] to path[2]. At t = 1 the
      // segment is held at 4.
      float pos = Clamp01(t) * static_cast<float>(path.size());
      auto seg = std::min(static_cast<size_t>(pos), path.size() - 1);
      float u = pos - static_cast<float>(seg);
      Vec3 a = seg == 0 ? Vec3{} : path[seg - 1];
      Vec3 offset = t >= 1 ? Vec3{} : Lerp(a, path[seg], u);
      tr.SetPosition(track.fromV + offset);
      break;
    }
  }
}

float Length(const Tween& t) {
  return std::max(0.0f, t.def.duration);
}

}  // namespace

Tweens::Tweens(const Time& time, Random& random) : time_(time), random_(random) {}
Tweens::~Tweens() = default;

TweenHandle Tweens::Play(Tween tween) {
  auto r = std::make_unique<Running>();
  r->handle = nextHandle_++;
  r->bornFrame = time_.frameCount();
  r->length = Length(tween);
  r->onComplete = std::move(tween.def.onComplete);
  tween.def.onComplete = nullptr;
  Track track;
  track.tween = std::move(tween);
  r->tracks.push_back(std::move(track));
  playing_.push_back(std::move(r));
  return playing_.back()->handle;
}

TweenHandle Tweens::Play(Sequence sequence) {
  auto r = std::make_unique<Running>();
  r->handle = nextHandle_++;
  r->bornFrame = time_.frameCount();
  r->sequence = true;
  r->onComplete = std::move(sequence.onComplete_);
  for (auto& [at, tween] : sequence.items_) {
    // Inside a sequence a tween plays once and its own callback is dropped. Tweens of 2 seconds at
    // 0 and of 1 second at 1.5 give a length of 2.5.
    tween.def.onComplete = nullptr;
    tween.def.loops = 1;
    r->length = std::max(r->length, at + Length(tween));
    Track track;
    track.offset = at;
    track.tween = std::move(tween);
    r->tracks.push_back(std::move(track));
  }
  playing_.push_back(std::move(r));
  return playing_.back()->handle;
}

int Tweens::Kill(const GameObject& target) {
  int killed = 0;
  for (auto& r : playing_)
    if (!r->killed && r->Targets(target)) {
      // The mark covers the whole record, so a sequence with a single track on the target stops
      // for its other objects too.
      r->killed = true;
      ++killed;
    }
  return killed;
}

// One matching track finishes its whole record: a sequence's tracks of other kinds or objects go
// to their end values too. Tracks not yet started begin here, each after those inserted before it
// were applied.
int Tweens::Complete(const GameObject& target, Tween::Kind kind) {
  int finished = 0;
  for (auto& r : playing_) {
    if (r->killed || r->TargetsGone()) continue;
    bool match = false;
    for (const Track& t : r->tracks)
      match = match || (t.tween.kind == kind && t.tween.target.Get() == &target);
    if (!match) continue;
    for (Track& t : r->tracks) {
      if (!t.started) Begin(t, random_);
      // A yoyo with an even number of loops ends where it began, as the second of two loops runs
      // back.
      bool yoyoBack = !r->sequence && t.tween.def.loopType == LoopType::Yoyo &&
                      t.tween.def.loops > 0 && (t.tween.def.loops % 2) == 0;
      Apply(t, yoyoBack ? 0.0f : 1.0f);
    }
    r->killed = true;
    ++finished;
  }
  return finished;
}

bool Tweens::IsActive(TweenHandle handle) const {
  for (auto& r : playing_)
    if (r->handle == handle) return !r->killed && !r->TargetsGone();
  return false;
}

bool Tweens::IsTweening(const GameObject& target) const {
  for (auto& r : playing_)
    if (!r->killed && r->Targets(target)) return true;
  return false;
}

bool Tweens::IsTweening(const GameObject& target, Tween::Kind kind) const {
  for (auto& r : playing_) {
    if (r->killed) continue;
    for (const Track& t : r->tracks)
      if (t.tween.kind == kind && t.tween.target.Get() == &target) return true;
  }
  return false;
}

void Tweens::Step(float seconds) {
  std::vector<Running*> snapshot;
  snapshot.reserve(playing_.size());
  for (auto& r : playing_) snapshot.push_back(r.get());
  std::vector<std::function<void()>> completed;

  for (Running* r : snapshot) {
    if (r->killed) continue;
    if (r->TargetsGone()) {  // the target was removed: die quietly
      r->killed = true;
      continue;
    }
    // Skipped before the time is added, so the frame that made the tween does not count towards
    // it.
    if (r->bornFrame == time_.frameCount()) continue;
    r->elapsed += seconds;

    if (!r->sequence) {
      Track& track = r->tracks.front();
      const TweenDef& def = track.tween.def;
      if (!track.started) Begin(track, random_);
      bool endless = def.loops < 0;
      int loops = std::max(1, def.loops);
      float len = r->length;
      bool done = !endless && r->elapsed >= len * static_cast<float>(loops);
      float t;
      int loop;
      // A length of 0 must not reach the division below, so it goes straight to the end value; an
      // endless tween then writes that value at each step.
      if (len <= 0) {
        t = 1;
        loop = endless ? 0 : loops - 1;
      } else if (done) {
        t = 1;
        loop = loops - 1;
      } else {
        // With a length of 2 seconds and 5 elapsed, cycles is 2.5: loop 2, counted from 0, is half
        // done.
        float cycles = r->elapsed / len;
        loop = static_cast<int>(std::floor(cycles));
        t = cycles - static_cast<float>(loop);
      }
      // Odd loops run back: progress 0.25 becomes 0.75. The flip comes before easing, so the way
      // back retraces the same curve.
      if (def.loopType == LoopType::Yoyo && (loop % 2) == 1) t = 1 - t;
      Apply(track, t);
      if (done) {
        r->killed = true;
        // Moved out because the record is erased before the callbacks run.
        if (r->onComplete) completed.push_back(std::move(r->onComplete));
      }
      continue;
    }

    for (Track& track : r->tracks) {
      // A track begins only once its offset is reached, so a second move starts from where the
      // first has brought the object. Finished tracks no longer write over later changes.
      if (track.finished || r->elapsed < track.offset) continue;
      if (!track.started) Begin(track, random_);
      float len = Length(track.tween);
      float local = r->elapsed - track.offset;
      float t = len <= 0 ? 1.0f : std::min(1.0f, local / len);
      Apply(track, t);
      if (t >= 1) track.finished = true;
    }
    if (r->elapsed >= r->length) {
      r->killed = true;
      if (r->onComplete) completed.push_back(std::move(r->onComplete));
    }
  }

  std::erase_if(playing_, [](const std::unique_ptr<Running>& r) { return r->killed; });
  // Callbacks run last, so that tweens they start or kill meet a settled list.
  for (auto& f : completed) f();
}

}  // namespace cw
