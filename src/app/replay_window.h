// `crosswell replay FILE`: plays a replay back in a window at real speed, with its sound. The
// replay runs in the headless runner as `crosswell run` would (so it plays the very same game);
// the window only shows its frames, paced by their recorded time steps. Space pauses and
// resumes, Right plays faster (2x, 4x, 8x, 16x), Left slower, Down steps one frame while paused.
// A file that is not a replay, or one recorded by another version, is refused with a message;
// a replay that goes differently from its recording stops where it does and says so.
#pragma once

#include <string>

namespace cw {

struct ReplayWindowOptions {
  std::string file;
  std::string assetsDir;
  int width = 0, height = 0;  // window points; 0: from the replay's screen
};

// Returns the exit status: 0 when the replay ran to its end or the window was closed, 2 for a
// file that cannot be played, 3 for a replay that went differently from its recording.
int RunReplayWindow(const ReplayWindowOptions& options);

// Checks that `file` opens with a replay header of this game version; false with `why` set.
// `screenWidth`, `screenHeight` and `pixelsPerPoint` get the recorded screen when it is given.
bool CheckReplayFile(const std::string& file, std::string* why, int* screenWidth = nullptr,
                     int* screenHeight = nullptr, float* pixelsPerPoint = nullptr);

}  // namespace cw
