// The engine's clocks. Game time is real time multiplied by the global time scale, which
// belongs to the engine and survives scene loads. All values are taken at the start of a
// frame and stay fixed during it. Clocks are summed in double precision and read as float.
#pragma once

namespace cw {

class Time {
 public:
  // Game seconds of the current frame: real frame time x time scale (0 while the scale is 0).
  float deltaTime() const { return static_cast<float>(gameDelta_); }
  // Real seconds of the current frame, whatever the time scale.
  float unscaledDeltaTime() const { return static_cast<float>(realDelta_); }
  // The game clock at the start of this frame: game seconds since start-up.
  float time() const { return static_cast<float>(gameClock_); }
  double timeAsDouble() const { return gameClock_; }
  // Real seconds since start-up, at the start of this frame.
  float realtimeSinceStartup() const { return static_cast<float>(realClock_); }
  double realtimeAsDouble() const { return realClock_; }
  // Frames started since start-up; the first frame is 1.
  long frameCount() const { return frame_; }

  float timeScale() const { return timeScale_; }
  // Takes effect from the next frame on; negative values count as 0.
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  // Frame pacing wishes, honoured by backends that pace frames themselves (the desktop).
  int targetFrameRate = 60;  // frames per second; 0 or less: as fast as possible
  int vSyncCount = 1;        // 0: no vertical sync; 1: wait for every vertical blank

  // Puts the clocks where they stood at some earlier moment, before a frame starts: a replay of
  // a game recorded in the middle of a session starts from the clocks that game found.
  void RestoreClocks(long frameCount, double gameClock, double realClock) {
    frame_ = frameCount;
    gameClock_ = gameClock;
    realClock_ = realClock;
  }

  // Starts a new frame that lasts `realSeconds` of real time (called by the frame loop).
  void BeginFrame(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    ++frame_;
    realDelta_ = realSeconds;
    gameDelta_ = realSeconds * static_cast<double>(timeScale_);
    realClock_ += realDelta_;
    gameClock_ += static_cast<double>(static_cast<float>(gameDelta_));
  }

 private:
  double gameDelta_ = 0, realDelta_ = 0, gameClock_ = 0, realClock_ = 0;
  float timeScale_ = 1;
  long frame_ = 0;
};

}  // namespace cw
