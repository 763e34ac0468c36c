// The frame loop shared by every target: ask the backend to pace the frame, gather its input,
// run the engine's frame, and hand the backend a draw list when it wants one. The loop knows
// only the Backend interface (platform/backend.h); the backends themselves live in src/backend.
// The backend's taps (FrameTap) see each frame just before and after the engine runs it.
#pragma once

namespace cw {

class Engine;
class Backend;

// Runs exactly `frames` frames (none when 0 or less), stopping early if the user asks to
// quit. Returns the number of frames run.
long RunFrames(Engine& engine, Backend& backend, long frames);
// Runs frames until the user asks to quit (the desktop window). Returns the frames run.
long RunUntilQuit(Engine& engine, Backend& backend);

}  // namespace cw
