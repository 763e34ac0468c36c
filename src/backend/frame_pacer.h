// The schedule of a window's frames and presents, as phone platforms keep it: frames start on
// an absolute schedule at the game's rate (a late wake-up is not carried into the next frame),
// and a frame is put on the screen at most once per display refresh. Pure arithmetic on a clock
// the caller reads; the caller sleeps (see SleepUntil).
#pragma once

namespace cw {

class FramePacer {
 public:
  // Presents this much early still count as due: the frames that fall on a refresh arrive a
  // rounding error before it as often as after.
  static constexpr double kPresentSlack = 0.0005;  // seconds

  // When the frame after the current one may start: `period` seconds (0 or less: no wait)
  // after the current frame's deadline. `now` is the clock, in seconds.
  double NextDeadline(double period) const;
  // A frame starts at `now`, having been due at `deadline`; returns the real seconds since the
  // previous start (0 for the first frame). A frame more than a period late starts the schedule
  // afresh from `now`, so that a stall is not followed by a burst of frames.
  double Start(double now, double deadline, double period);

  // Whether the frame starting at `now` should be presented, for a display that refreshes
  // every `refresh` seconds (0 or less: every frame). Counts the present when it is due.
  bool TakePresent(double now, double refresh);

  bool started() const { return started_; }

 private:
  bool started_ = false;
  double deadline_ = 0;  // when the current frame was due
  double lastStart_ = 0;
  double nextPresent_ = 0;
};

// Sleeps until the steady clock (std::chrono::steady_clock, in seconds since its epoch) reads
// `deadline`: an absolute sleep where the system has one (Linux), so that the wake-up does not
// depend on when the sleep began. Returns at once for a deadline already past.
void SleepUntil(double deadline);
// The steady clock, in seconds.
double SteadyNow();

}  // namespace cw
