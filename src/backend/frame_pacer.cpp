/*
 * Decides when a frame may start and whether it is presented, from clock readings passed in. The
 * deadline from NextDeadline is slept on, then handed to Start, which makes it the base of the
 * next one.
 */
#include "backend/frame_pacer.h"

#include <chrono>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <cerrno>

#include <time.h>
#endif

namespace cw {

double FramePacer::NextDeadline(double period) const {
  return period > 0 ? deadline_ + period : deadline_;
}

double FramePacer::Start(double now, double deadline, double period) {
  if (!started_) {
    started_ = true;
    deadline_ = lastStart_ = nextPresent_ = now;
    return 0;
  }
  const double seconds = now - lastStart_;
  lastStart_ = now;
  // Up to one period late, the old deadline stays the base: with period 0.016, due at 1.000 and
  // started at 1.005, the next is due at 1.016, not 1.021.
  deadline_ = period > 0 && now - deadline <= period ? deadline : now;
  return seconds > 0 ? seconds : 0;
}

bool FramePacer::TakePresent(double now, double refresh) {
  if (refresh <= 0) return true;
  if (now + kPresentSlack < nextPresent_) return false;
  // On the refresh grid while close to it; after a stall, a refresh from now.
  nextPresent_ = nextPresent_ + refresh < now ? now + refresh : nextPresent_ + refresh;
  return true;
}

double SteadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepUntil(double deadline) {
#if defined(__linux__)
  // libstdc++'s steady_clock is CLOCK_MONOTONIC.
  timespec at{};
  const double whole = std::floor(deadline);
  at.tv_sec = static_cast<time_t>(whole);
  at.tv_nsec = static_cast<long>((deadline - whole) * 1e9);
  if (at.tv_nsec >= 1000000000L) {
    ++at.tv_sec;
    at.tv_nsec -= 1000000000L;
  }
  // The time is absolute, so a sleep interrupted by a signal resumes with the same argument.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
#else
  const double left = deadline - SteadyNow();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
#endif
}

}  // namespace cw
