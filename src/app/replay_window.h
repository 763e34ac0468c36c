// `crosswell replay FILE`: plays a replay back in a window at real speed, with its sound. The
// replay runs in the headless runner as `crosswell run` would (so it plays the very same game);
// the window only shows its frames, paced by their recorded time steps. Space pauses and
// resumes, Right plays faster (2x, 4x, 8x, 16x), Left slower, Down steps one frame while paused.
// A file that is not a replay, or one recorded by another version, is refused with a message;
// a replay that goes differently from its recording stops where it does and says so.
#pragma once

#include <string>

#include "platform/draw_list.h"
#include "platform/engine.h"

namespace cw {

struct ReplayWindowOptions {
  std::string file;
  std::string assetsDir;
  int width = 0, height = 0;  // window points; 0: from the replay's screen
};

// Returns the exit status: 0 when the replay ran to its end or the window was closed, 2 for a
// file that cannot be played, 3 for a replay that went differently from its recording.
int RunReplayWindow(const ReplayWindowOptions& options);

// The picture of the recorded screen for a window `width` x `height` pixels: scaled as a whole,
// keeping its shape, and centred (the list's clear colour fills the rest). Texts are rasterised
// at the size they are seen.
DrawList FitToWindow(const DrawList& recorded, int width, int height);

// What the window shows: the recorded screen fitted above a bar of the window's own at its
// foot (ReplayBarHeight pixels high), which says how the replay plays and which keys do what,
// or, with `alert`, a message such as its end; neither covers the other.
DrawList ReplayScreen(const DrawList& recorded, int width, int height, const std::string& status,
                      bool alert);
int ReplayBarHeight(int height);  // pixels, for a window `height` pixels high

// A recording may end while a panel grows in or shrinks away, which would leave it tilted and
// half grown in the last picture. This runs frames with the game's clock stopped (time scale 0,
// no input) until no panel moves, at most one second of real time, so that the panels finish
// on their real-time animation while the game itself stays as recorded. Returns the frames run.
int SettleForLastPicture(Engine& engine);

// Checks that `file` opens with a replay header of this game version; false with `why` set.
// `screenWidth`, `screenHeight` and `pixelsPerPoint` get the recorded screen when it is given.
bool CheckReplayFile(const std::string& file, std::string* why, int* screenWidth = nullptr,
                     int* screenHeight = nullptr, float* pixelsPerPoint = nullptr);

}  // namespace cw
