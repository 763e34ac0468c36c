/*
 * Plays a recorded game in a window. RunReplayWindow first has CheckReplayFile read the whole
 * file, which also yields the recorded screen size, then opens the window and runs the scenario
 * with a backend placed between the headless runner and SDL. That backend takes time steps and
 * game input from the script, waits on a steady clock to keep the pace, and passes pictures on
 * through ReplayScreen, which scales them and adds a status bar. When the run ends, the last
 * picture stays up until the player closes the window.
 */
#include "app/replay_window.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/game_ops.h"
#include "app/replay_ops.h"
#include "app/replay_recorder.h"
#include "app/runner.h"
#include "backend/headless.h"
#include "backend/sdl_backend.h"
#include "flow/game_manager.h"
#include "platform/atlas.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/json_read.h"
#include "platform/text_metrics.h"
#include "version/version.h"

namespace cw {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Speeds double and halve from 1, so the possible values are 1, 2, 4, 8 and 16.
constexpr int kFastest = 16;  // times real speed

// The runner's frames shown in the window: each frame takes its recorded time step (divided by
// the speed), the script gives the input, and the window gives only the player's keys for
// pausing and speed, and the close button.
class PlaybackBackend : public Backend {
 public:
  // Both backends are held by reference and must stay alive for as long as frames are played.
  PlaybackBackend(HeadlessBackend& script, SdlBackend& window) : script_(script), window_(window) {}

  // Polls the window before each frame. While paused it stays in the loop, redrawing the last
  // picture, until the player resumes, steps or closes; closing must break out too, so that
  // PollInput can pass the quit on.
  double BeginFrame(const Time&) override {
    for (;;) {
      PollWindow();
      if (quit_ || !paused_ || stepOnce_) break;
      Show(last_);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    stepOnce_ = false;
    double dt = script_.frameSeconds;
    Clock::time_point now = Clock::now();
    // After a stall of more than 250 ms the lost time is dropped; otherwise the replay would race
    // through the overdue frames without waiting.
    if (!started_ || paused_ || now - deadline_ > std::chrono::milliseconds(250)) {
      // The first frame, a step while paused, or a long stall: the pace starts again from now.
      started_ = true;
      deadline_ = now;
    } else {
      // The deadline advances from the previous deadline, not from now, so small delays are made
      // up by later frames. A step of 1/60 s at 4x moves it by about 4.2 ms.
      deadline_ +=
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / speed_));
      if (deadline_ > now) std::this_thread::sleep_until(deadline_);
    }
    // The recorded step is returned undivided: speed changes only the waiting, and the game
    // computes the same frames at 1x and at 16x.
    return dt;
  }

  void PollInput(InputFrame& frame) override {
    script_.PollInput(frame);
    // Overwrites whatever the script left in this field, so only the window's close button decides
    // it.
    frame.quit = quit_;
  }

  // At most one picture every 1/60 s of real time, however fast the replay runs.
  bool WantsDrawList() const override {
    // Measured from the last Show, including those made while paused. The pause loop sleeps at
    // least 16 ms after each one, so a single stepped frame is due for drawing.
    return Clock::now() - lastShown_ >= std::chrono::microseconds(16000);
  }

  void Present(const DrawList& list) override {
    // Kept as a copy because the pause loop and HoldUntilClosed draw it again when the game
    // supplies no new picture.
    last_ = list;
    Show(last_);
  }

  AudioDevice* audio() override { return window_.audio(); }

  // Keeps the window showing the last frame with `message` until the player closes it.
  void HoldUntilClosed(const std::string& message) {
    message_ = message;
    while (!quit_) {
      PollWindow();
      Show(last_);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  bool quit() const { return quit_; }

 private:
  void PollWindow() {
    InputFrame in;
    window_.PollInput(in);
    // Latched: once a poll has reported the close, later polls without it do not clear it.
    if (in.quit) quit_ = true;
    for (Key k : in.keysDown) {
      if (k == Key::Space || k == Key::Escape) paused_ = !paused_;
      if (k == Key::Right) speed_ = std::min(speed_ * 2, kFastest);
      if (k == Key::Left) speed_ = std::max(speed_ / 2, 1);
      // Ignored while playing, so a press does not linger and let a frame through after a later
      // pause.
      if (k == Key::Down && paused_) stepOnce_ = true;
    }
  }

  void Show(const DrawList& frame) {
    lastShown_ = Clock::now();
    // Without a picture there is nothing to scale, as when the player pauses before the first
    // Present.
    if (frame.width <= 0) return;
    std::string status =
        !message_.empty() ? message_
        : paused_         ? "REPLAY paused    Space: play    Down: one frame    Left, Right: speed"
                  : "REPLAY " + std::to_string(speed_) + "x    Space: pause    Left, Right: speed";
    window_.Present(ReplayScreen(frame, window_.outputWidth(), window_.outputHeight(), status,
                                 !message_.empty()));
  }

  HeadlessBackend& script_;
  SdlBackend& window_;
  DrawList last_;
  std::string message_;
  bool quit_ = false, paused_ = false, stepOnce_ = false, started_ = false;
  int speed_ = 1;
  Clock::time_point deadline_{};
  Clock::time_point lastShown_{};
};

}  // namespace

// Runs extra frames until moving panels come to rest, at most 60 (one second), and returns how
// many. Time scale is set to zero first, so scaled game time stands still meanwhile. It is not
// restored here, so this is for a game that will not go on.
int SettleForLastPicture(Engine& engine) {
  auto moving = [&engine] {
    const GameManager* gm = engine.FindComponent<GameManager>();
    return gm && gm->panelsMoving();
  };
  constexpr double kFrame = 1.0 / 60;
  int frames = 0;
  if (!moving()) return 0;
  engine.time().SetTimeScale(0);
  while (frames < 60 && moving()) {
    const InputFrame& last = engine.input().frame();
    // Only the screen is carried over, which keeps the layout; keys, touches and clicks of the
    // last frame are left out so that they do not act again.
    engine.Frame(kFrame, InputFrame{.screenWidth = last.screenWidth,
                                    .screenHeight = last.screenHeight,
                                    .pixelsPerPoint = last.pixelsPerPoint,
                                    .safeArea = last.safeArea,
                                    .touchScreen = last.touchScreen});
    ++frames;
  }
  return frames;
}

// Scales the picture evenly and centres it, leaving equal margins on the longer side. Returns it
// unchanged when the sizes already match or either is empty, which also keeps the divisions below
// from meeting zero.
DrawList FitToWindow(const DrawList& recorded, int width, int height) {
  if (recorded.width <= 0 || recorded.height <= 0 || width <= 0 || height <= 0 ||
      (recorded.width == width && recorded.height == height))
    return recorded;
  // The smaller ratio wins so that nothing is cut off: 1080x1920 into 540x1000 gives 0.5 rather
  // than 0.52, with ox = 0 and oy = 20.
  const float s = std::min(static_cast<float>(width) / static_cast<float>(recorded.width),
                           static_cast<float>(height) / static_cast<float>(recorded.height));
  const float ox = (static_cast<float>(width) - s * static_cast<float>(recorded.width)) / 2;
  const float oy = (static_cast<float>(height) - s * static_cast<float>(recorded.height)) / 2;
  DrawList list = recorded;
  list.width = width;
  list.height = height;
  for (DrawVertex& v : list.vertices) {
    v.x = v.x * s + ox;
    v.y = v.y * s + oy;
  }
  // A text's own space is in pixels of its raster size: drawn at s times the size, that space
  // shrinks by s, and the screen it lands on by s too.
  const Affine2 onScreen = Affine2::Translate(ox, oy) * Affine2::ScaleXY(s, s);
  // With s = 0.5, a glyph edge at 10 lies at 5 in the smaller raster; this takes it back to 10,
  // the recorded transform places it as before, and onScreen then halves the result.
  const Affine2 ownSpace = Affine2::ScaleXY(1 / s, 1 / s);
  for (DrawText& t : list.texts) {
    t.pixelSize *= s;
    t.outlineWidth *= s;
    t.transform = onScreen * t.transform * ownSpace;
  }
  return list;
}

// One 24th of the window within limits: 960 gives 40, 1920 gives 64 instead of 80, and 240 gives
// 20 instead of 10.
int ReplayBarHeight(int height) {
  return std::clamp(height / 24, 20, 64);
}

DrawList ReplayScreen(const DrawList& recorded, int width, int height, const std::string& status,
                      bool alert) {
  const int bar = ReplayBarHeight(height);
  // The height is kept at 1 or more, since FitToWindow would return the picture unscaled for a
  // window no taller than the bar.
  DrawList list = FitToWindow(recorded, width, std::max(1, height - bar));
  // FitToWindow sized the list without the bar; the full height is put back so that the bar lies
  // inside it.
  list.height = height;
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float top = h - static_cast<float>(bar);
  const Vec2 corners[4] = {{0, top}, {w, top}, {w, h}, {0, h}};
  const AtlasRegion& solid = GetAtlasRegion(Sprite::Solid);
  list.AddQuad(corners, solid.u0, solid.v0, solid.u1, solid.v1, Color{0.03f, 0.05f, 0.1f, 1});
  DrawText t;
  t.text = status;
  t.bold = true;
  // Half the bar's height, with the line limited to 94% of the window's width so that long
  // messages fit a narrow window.
  t.pixelSize = FitFontSize(status, static_cast<float>(bar) * 0.5f, true, w * 0.94f);
  t.color = alert ? Color{1, 0.9f, 0.45f, 1} : Color{1, 1, 1, 0.8f};
  t.transform = Affine2::Translate(w / 2, top + static_cast<float>(bar) / 2);
  list.AddText(std::move(t));
  return list;
}

// True only when a header comes first and no line is refused. The size outputs change only for
// fields the first screen line gives, so the caller's defaults stand for the rest; they may
// already be set when a later line fails. Each pointer may be null.
bool CheckReplayFile(const std::string& file, std::string* why, int* screenWidth, int* screenHeight,
                     float* pixelsPerPoint) {
  std::ifstream in(file);
  if (!in) {
    if (why) *why = "cannot read " + file;
    return false;
  }
  // Every line by the runner's own readers and a replay's rules, so that what is refused here is
  // what `crosswell run` refuses, before a window opens.
  std::string text;
  bool header = false, screen = false;
  long frames = 0;
  int number = 0;
  try {
    while (std::getline(in, text)) {
      // Counted before blank and comment lines are skipped, so the number in an error matches the
      // line in the file.
      ++number;
      size_t first = text.find_first_not_of(" \t\r");
      if (first == std::string::npos || text[first] == '#') continue;
      std::string problem;
      std::optional<json> line = ParseJsonObject(text, &problem);
      if (!line) throw ScenarioError("the line " + problem + " (each line is one JSON object)");
      std::string op = ScenarioRunner::String(*line, "op");
      if (!header) {
        if (op != "replay") {
          if (why)
            *why = file +
                   " is not a replay: it does not begin with a replay header (crosswell run "
                   "FILE runs any scenario)";
          return false;
        }
        // The values are not needed here; the call is made for the ScenarioError it throws on a
        // bad field.
        ReadReplayHeader(*line);
        header = true;
        continue;
      }
      // The same frame counter goes into each call, because the limit is on the frames of the
      // whole file.
      ScenarioRunner::CheckReplayLine(RecordingRules(), op, *line, frames);
      if (op == "screen" && !screen) {
        // The first screen is the one the window shows.
        ScenarioRunner::ScreenLine s = ScenarioRunner::ReadScreen(*line);
        if (screenWidth && s.width) *screenWidth = *s.width;
        if (screenHeight && s.height) *screenHeight = *s.height;
        if (pixelsPerPoint && s.pixelsPerPoint) *pixelsPerPoint = *s.pixelsPerPoint;
        screen = true;
      }
    }
  } catch (const ScenarioError& e) {
    if (why) *why = file + ":" + std::to_string(number) + ": " + e.what();
    return false;
  }
  // getline ends the loop alike at the end of the file and on a read error; only this test keeps a
  // partly read file from passing.
  if (in.bad()) {
    if (why) *why = "cannot read " + file;
    return false;
  }
  if (!header && why) *why = file + " is not a replay: it holds no operation";
  return header;
}

// Returns 2 when the file is refused, 1 when no window opens, and otherwise the runner's result.
int RunReplayWindow(const ReplayWindowOptions& options) {
  std::string why;
  int w = 1080, h = 1920;
  float ppp = 0;
  if (!CheckReplayFile(options.file, &why, &w, &h, &ppp)) {
    std::cerr << "crosswell: " << why << "\n";
    return 2;
  }
  // The window shows the recorded screen at its size in points (half size for a runner's
  // replay, which knows no points); a smaller display shrinks it.
  float scale = ppp > 0 ? 1 / ppp : 0.5f;
  // A 1080x1920 screen at 4 pixels per point opens at 270x480, and with no points recorded at
  // 540x960. A positive width or height in the options replaces the computed one.
  SdlBackendOptions windowOptions{
      .width = options.width > 0 ? options.width : std::max(135, static_cast<int>(w * scale)),
      .height = options.height > 0 ? options.height : std::max(240, static_cast<int>(h * scale)),
      .title = "Crosswell replay",
      .iconFile = options.assetsDir + "/icons/crosswell-64.png",
      .windowClass = kAppId};
  auto window = SdlBackend::Create(windowOptions, &why);
  if (!window) {
    std::cerr << "crosswell: cannot open a window: " << why << "\n";
    return 1;
  }

  RunnerOptions run;
  run.file = options.file;
  run.assetsDir = options.assetsDir;
  run.width = w;
  run.height = h;
  std::unique_ptr<PlaybackBackend> playback;
  std::ostringstream faults;
  RunnerHooks hooks;
  // The frame backend wraps the runner's own, so it can be made only once the runner exists.
  hooks.setUp = [&](ScenarioRunner& runner) {
    runner.engine().audio().SetDevice(window->audio());
    playback = std::make_unique<PlaybackBackend>(runner.backend(), *window);
    runner.SetFrameBackend(playback.get());
  };
  int status = 0;
  hooks.done = [&](ScenarioRunner& runner, int result) {
    status = result;
    // Printed before the window is held, since the message there may send the player to the
    // terminal.
    std::cerr << faults.str();
    if (playback->quit()) return;
    Engine& e = runner.engine();
    // Read before settling, which runs further frames that are not part of the replay.
    const long frame = e.time().frameCount();
    if (SettleForLastPicture(e) > 0) {
      DrawList last;
      e.BuildDrawList(last);
      // Handed over directly, so the limit in WantsDrawList cannot skip the settled picture.
      playback->Present(last);
    }
    playback->HoldUntilClosed(result == 0 ? "End of the replay at frame " + std::to_string(frame) +
                                                ": close the window"
                              : result == 3 ? "The game went differently from its recording"
                                            : "The replay stopped: see the terminal");
  };
  std::ostringstream dumps;
  // A null playback means that setUp never ran, so nothing has printed the faults yet and the
  // runner's own return value is the one to pass on.
  if (int failed = RunGameScenario(run, dumps, faults, hooks); !playback) {
    std::cerr << faults.str();
    return failed;
  }
  return status;
}

}  // namespace cw
