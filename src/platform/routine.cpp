/*
 * Runs coroutines a step at a time, including routines that await others. Start registers a
 * routine and runs its first step at once; Step then resumes those whose wait is over. A routine
 * and the children it awaits share one RoutineState: the awaiters write the innermost handle and
 * the wait into it, and Resume and Ready act on them.
 */
#include "platform/routine.h"

#include <cstdio>
#include <exception>

#include "platform/object.h"
#include "platform/time.h"

namespace cw {

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (!p.state) return;
  if (p.continuation) {
    // Hand over to the routine that awaited this one; it goes on in this same step.
    p.state->innermost = p.continuation;
    // The parent is not resumed from here; the loop in Resume does it once this coroutine has
    // suspended, so the calls do not nest.
    p.state->handOver = true;
    return;
  }
  p.state->done = true;
}

// Ends the process, so no exception travels out through Resume into the frame loop.
void Routine::promise_type::unhandled_exception() {
  std::fputs("crosswell: a routine threw an exception\n", stderr);
  std::terminate();
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& cp = child.handle_.promise();
  cp.state = parent.promise().state;
  cp.continuation = parent;
  // Set before the child runs, because a wait or a deeper child in its first step replaces it.
  if (cp.state) cp.state->innermost = child.handle_;
  child.handle_.resume();
  if (!child.handle_.done()) return true;
  // It ended within its first step: the parent goes on now, without a hand-over.
  if (cp.state) {
    cp.state->innermost = parent;
    // The child's end has set this flag. Left on, Resume would resume the parent again, straight
    // through its next wait.
    cp.state->handOver = false;
  }
  return false;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  RoutineState* s = h.promise().state;
  if (!s) return;
  s->innermost = h;
  s->wait = kind;
  // Ready compares this with the current frame, so even a wait of 0 seconds lasts until a later
  // frame.
  s->suspendFrame = s->time ? s->time->frameCount() : 0;
  if (kind == RoutineState::Wait::GameSeconds)
    s->until = (s->time ? s->time->timeAsDouble() : 0) + seconds;
  else if (kind == RoutineState::Wait::RealSeconds)
    s->until = (s->time ? s->time->realtimeAsDouble() : 0) + seconds;
  s->condition = std::move(condition);
}

Routines::~Routines() = default;

void Routines::Start(Routine routine, Ref<GameObject> owner) {
  if (!routine.valid()) return;
  auto entry = std::make_unique<Entry>();
  entry->state = std::make_unique<RoutineState>();
  entry->state->time = &time_;
  entry->owner = owner;
  Routine::Handle h = routine.handle();
  // The awaiters reach the state through the promise, so it must be linked before the first step.
  h.promise().state = entry->state.get();
  entry->state->innermost = h;
  entry->routine = std::move(routine);
  RoutineState& state = *entry->state;
  // Keep the entry before the first step, so that the routine may start others.
  entries_.push_back(std::move(entry));
  // Routines started during the first step may move entries_, but the Entry stays at its heap
  // address, so it is found again by pointer.
  Entry* self = entries_.back().get();
  Resume(state);
  if (state.done) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->get() == self) {
        // Copied out because erasing destroys the entry, and the callback runs after that.
        Ref<GameObject> ended = (*it)->owner;
        entries_.erase(it);
        if (GameObject* o = ended.Get(); o && onEnded) onEnded(*o);
        break;
      }
  }
}

void Routines::Resume(RoutineState& s) {
  s.innermost.resume();
  // One turn per finished child: if a grandchild and then its parent end, the outermost routine
  // still goes on in the same step.
  while (s.handOver && !s.done) {
    s.handOver = false;
    s.innermost.resume();
  }
}

bool Routines::Ready(const RoutineState& s) const {
  if (s.done) return false;
  if (time_.frameCount() <= s.suspendFrame) return false;
  switch (s.wait) {
    case RoutineState::Wait::None:
    case RoutineState::Wait::NextFrame:
      return true;
    case RoutineState::Wait::GameSeconds:
      return time_.timeAsDouble() >= s.until;
    case RoutineState::Wait::RealSeconds:
      return time_.realtimeAsDouble() >= s.until;
    case RoutineState::Wait::Until:
      // An empty condition counts as met.
      return !s.condition || s.condition();
  }
  return false;
}

void Routines::Step() {
  // Only the routines that exist now are stepped; new ones wait for the next frame anyway.
  snapshot_.clear();
  for (auto& e : entries_) snapshot_.push_back(e.get());
  bool ended = false;
  for (Entry* e : snapshot_) {
    // Checked at its turn, since a routine stepped earlier in this pass may have removed the
    // owner.
    if (!e->owner) continue;  // dropped below
    RoutineState& s = *e->state;
    if (!Ready(s)) continue;
    // Cleared before resuming, because the routine records its next wait while it runs.
    s.wait = RoutineState::Wait::None;
    s.condition = nullptr;
    Resume(s);
    ended = ended || s.done;
  }
  snapshot_.clear();
  if (!ended) {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->owner; });
    return;
  }
  // Callbacks wait until the erase is over, so they may start routines without disturbing it. Refs
  // are kept because one callback may remove a later owner.
  std::vector<Ref<GameObject>> owners;
  std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
    if (e->state->done && onEnded) owners.push_back(e->owner);
    return e->state->done || !e->owner;
  });
  for (const Ref<GameObject>& r : owners)
    if (GameObject* o = r.Get()) onEnded(*o);
}

bool Routines::Owns(const GameObject& owner) const {
  // A finished routine can stay listed until its pass ends, so done is tested too.
  for (const auto& e : entries_)
    if (!e->state->done && e->owner.Get() == &owner) return true;
  return false;
}

void Routines::DropOrphans() {
  // onEnded is not called for these, as there is no owner left to pass.
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->owner; });
}

}  // namespace cw
