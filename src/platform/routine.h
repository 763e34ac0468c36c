// Routines: work that spans frames, written as C++20 coroutines returning Routine.
// A routine is started by a component (Component::StartRoutine); its first step runs at once,
// then the frame loop resumes it at most once per frame, after the ticks, when its wait is over.
// It belongs to the component that started it: it goes on while that component is disabled and
// ends, without running further, when the component's object is removed.
// Waits: the next frame, a span of game time, a span of real time, a condition, another routine.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/coroutine.h"
#include "platform/ref.h"

namespace cw {

class Time;

// Where a started routine stands: the innermost coroutine to resume and what it waits for.
struct RoutineState {
  enum class Wait { None, NextFrame, GameSeconds, RealSeconds, Until };
  const Time* time = nullptr;
  co::coroutine_handle<> innermost;
  Wait wait = Wait::None;
  long suspendFrame = 0;  // frame in which the wait began; never resumed in that frame
  double until = 0;       // clock value that ends a timed wait
  std::function<bool()> condition;
  bool done = false;
  // A routine that ended handed over to the one that awaited it: resume `innermost` at once.
  // The stepper does this in a loop rather than by symmetric transfer, which on WebAssembly
  // would need tail calls that not every browser has.
  bool handOver = false;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = co::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    co::coroutine_handle<> continuation;  // the routine that awaits this one, if any
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  struct ChildAwaiter;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  ChildAwaiter operator co_await() &&;
  bool valid() const { return static_cast<bool>(handle_); }
  Handle handle() const { return handle_; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaiting a routine from another routine starts it at once (its first step runs now) and
// goes on in the awaiting routine once it has ended.
struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() noexcept { return !child.handle_ || child.handle_.done(); }
  // Runs the child's first step; false (the parent goes on at once) when that ended it.
  bool await_suspend(Handle parent) noexcept;
  void await_resume() noexcept {}
};

inline Routine::ChildAwaiter Routine::operator co_await() && {
  return ChildAwaiter{std::move(*this)};
}

namespace detail {
// Common part of the waits: records the wait in the routine's state.
struct WaitAwaiter {
  RoutineState::Wait kind;
  double seconds = 0;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame.
inline detail::WaitAwaiter NextFrame() {
  return {RoutineState::Wait::NextFrame, 0, nullptr};
}
// Resumes in the first later frame whose game clock is at least `seconds` of game time on.
// Stands still while the time scale is 0.
inline detail::WaitAwaiter WaitForSeconds(float seconds) {
  return {RoutineState::Wait::GameSeconds, seconds, nullptr};
}
// Like WaitForSeconds, on real time: goes on whatever the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
  return {RoutineState::Wait::RealSeconds, seconds, nullptr};
}
// Resumes in the first later frame in which `condition` returns true (tested once a frame).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {RoutineState::Wait::Until, 0, std::move(condition)};
}

// The engine's list of running routines, stepped once per frame by the frame loop.
class Routines {
 public:
  explicit Routines(const Time& time) : time_(time) {}
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // Runs the routine's first step now; keeps it if it has not ended. `owner` is the object
  // whose removal ends it.
  void Start(Routine routine, Ref<GameObject> owner);
  // Resumes every routine whose wait is over; routines started during the step wait for the
  // next frame. Routines whose owner is gone are dropped without running.
  void Step();
  // Drops the routines whose owner is gone (called after objects have been removed).
  void DropOrphans();
  size_t count() const { return entries_.size(); }
  // Whether a routine owned by `owner` is running.
  bool Owns(const GameObject& owner) const;
  // Told of the owner of each routine that ends, while the owner is still there.
  std::function<void(GameObject& owner)> onEnded;

 private:
  struct Entry {
    Routine routine;
    std::unique_ptr<RoutineState> state;
    Ref<GameObject> owner;
  };
  bool Ready(const RoutineState& s) const;
  // Resumes the innermost coroutine, then each one that an ending routine handed over to.
  static void Resume(RoutineState& s);

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Entry*> snapshot_;  // the routines of the step under way (kept for its capacity)
};

}  // namespace cw
