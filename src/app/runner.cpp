/*
 * Plays a scenario, a text of one JSON object per line, against a game hosted on the headless
 * backend, and writes the state dumps it asks for. Run reads all the lines, looks up the "op" of
 * each in a table of handlers, loads the first scene when an op needs one, and calls the handler.
 * Input ops only queue on the backend's next frame; "step" and "steps" then run frames through
 * RunFramesFor. Field readers throw ScenarioError on bad input, which Run turns into a message
 * with file and line number and an exit status. If a replay header is found, each line must also
 * pass CheckReplayLine before it acts.
 */
#include "app/runner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game_dump.h"
#include "app/game_host.h"
#include "backend/headless.h"
#include "backend/png_writer.h"
#include "platform/audio.h"
#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/json_read.h"
#include "platform/storage.h"
#include "platform/ui.h"

namespace cw {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// mkdtemp replaces the six X characters in place and creates the folder, so it needs a writable
// buffer that ends in a zero byte, not the string's constant text.
std::string MakeTempDir() {
  std::string base = fs::temp_directory_path().string() + "/crosswell-run-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary data folder");
  return std::string(buf.data());
}

const char* TypeName(const json& j) {
  return j.type_name();
}

}  // namespace

// The backend is made before the host, which is built on a reference to it, and engine_ only
// points into the host. No scene is loaded here: that waits for the first op that needs one.
ScenarioRunner::ScenarioRunner(RunnerOptions options) : options_(std::move(options)) {
  std::string dataDir;
  if (options_.dataDir) {
    dataDir = *options_.dataDir;
  } else {
    // A filled tempDir_ also marks the folder as this runner's own: the destructor deletes it,
    // while a folder given in the options stays.
    tempDir_ = MakeTempDir();
    dataDir = tempDir_;
  }
  backend_ = std::make_unique<HeadlessBackend>(options_.width, options_.height);
  // The dump reads the sound requests and what plays, never the device's own record.
  backend_->recording().keepEvents = false;
  // The local store answers at once as scripted; no sign-in sheet waits for a player. Nothing
  // sounds here, so the music (38 s, 1.7 MB) is opened as a stream and never read in.
  host_ = std::make_unique<GameHost>(*backend_, GameDef{.seed = options_.seed,
                                                        .dataDir = dataDir,
                                                        .assetsDir = options_.assetsDir,
                                                        .streamClipsLongerThan = 10});
  engine_ = &host_->engine();
  // The screen size is known from the start, before any frame has run.
  InputFrame first;
  first.screenWidth = options_.width;
  first.screenHeight = options_.height;
  engine_->input().Begin(first);
  AddEngineOps();
}

// The host goes first, so that the game is gone before its data folder is deleted under it. The
// error code overload keeps a failed removal from throwing out of a destructor.
ScenarioRunner::~ScenarioRunner() {
  engine_ = nullptr;
  host_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
  }
}

Storage& ScenarioRunner::storage() {
  return host_->storage();
}

LocalStore& ScenarioRunner::store() {
  return host_->store();
}

// Adding a name that exists replaces its handler, so an op added later can take the place of one
// from AddEngineOps.
void ScenarioRunner::AddOp(std::string name, bool needsScene, OpHandler handler) {
  ops_[std::move(name)] = Op{needsScene, std::move(handler)};
}

// The function is kept, not its result: Dump calls it anew for each dump, in the order the keys
// were added.
void ScenarioRunner::AddDumpKey(std::string key, std::function<json()> value) {
  dumpKeys_.emplace_back(std::move(key), std::move(value));
}

// The flag is set before the load, so a firstLoad_ callback that comes back here returns at once
// and the callbacks run a single time.
void ScenarioRunner::EnsureSceneLoaded() {
  if (loaded_) return;
  loaded_ = true;
  engine_->LoadSceneNow(options_.scene);
  for (auto& f : firstLoad_) f();
}

// The reference points into `line` and is good only as long as that object lives.
const json& ScenarioRunner::Required(const json& line, const char* name) {
  auto it = line.find(name);
  if (it == line.end()) throw ScenarioError(std::string("missing field \"") + name + "\"");
  return *it;
}

// The fallback stands in for a missing field only. A field that is there with a wrong value, null
// included, is an error, so a typing mistake is not silently played as the default. The other
// readers below keep the same rule.
int ScenarioRunner::Int(const json& line, const char* name, std::optional<int> fallback) {
  auto it = line.find(name);
  if (it == line.end()) {
    if (fallback) return *fallback;
    throw ScenarioError(std::string("missing field \"") + name + "\"");
  }
  std::optional<int32_t> value = JsonInt32(*it);
  if (!value)
    throw ScenarioError(std::string("field \"") + name +
                        "\" must be a whole number in the 32-bit range, not " + JsonSnippet(*it));
  return *value;
}

double ScenarioRunner::Number(const json& line, const char* name, std::optional<double> fallback) {
  auto it = line.find(name);
  if (it == line.end()) {
    if (fallback) return *fallback;
    throw ScenarioError(std::string("missing field \"") + name + "\"");
  }
  if (!it->is_number())
    throw ScenarioError(std::string("field \"") + name + "\" must be a number, not " +
                        TypeName(*it));
  return it->get<double>();
}

std::string ScenarioRunner::String(const json& line, const char* name,
                                   std::optional<std::string> fallback) {
  auto it = line.find(name);
  if (it == line.end()) {
    if (fallback) return *fallback;
    throw ScenarioError(std::string("missing field \"") + name + "\"");
  }
  if (!it->is_string())
    throw ScenarioError(std::string("field \"") + name + "\" must be a string, not " +
                        TypeName(*it));
  return it->get<std::string>();
}

// Only JSON true and false pass; 0, 1 and "true" are refused.
bool ScenarioRunner::Bool(const json& line, const char* name, std::optional<bool> fallback) {
  auto it = line.find(name);
  if (it == line.end()) {
    if (fallback) return *fallback;
    throw ScenarioError(std::string("missing field \"") + name + "\"");
  }
  if (!it->is_boolean())
    throw ScenarioError(std::string("field \"") + name + "\" must be true or false, not " +
                        JsonSnippet(*it));
  return it->get<bool>();
}

void ScenarioRunner::AddEngineOps() {
  AddOp("step", true, [this](const json& line) {
    const long frames = FramesOf("step", line);
    double dt = Number(line, "dt", 1.0 / 60.0);
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(dt >= 0) || dt > 10) throw ScenarioError("field \"dt\" must be between 0 and 10");
    backend_->frameSeconds = dt;
    // Called once for the whole op, however many frames it runs; "steps" calls it before each of
    // its frames.
    for (auto& f : beforeStep_) f();
    RunFramesFor(frames);
  });

  // Frames of differing real time, in whole microseconds (a replay of a window's clock).
  AddOp("steps", true, [this](const json& line) {
    // Called for its checks, the count is not needed. It proves that "us" is there, which the
    // constant operator[] below relies on, and refuses a bad entry before the first frame has run.
    FramesOf("steps", line);
    for (const json& v : line["us"]) {
      // Microseconds to seconds: 16667 becomes 0.016667.
      backend_->frameSeconds = static_cast<double>(v.get<long long>()) / 1e6;
      for (auto& f : beforeStep_) f();
      if (!RunFramesFor(1)) break;
    }
  });

  AddOp("key", false, [this](const json& line) {
    static const std::map<std::string, Key> keys = {
        {"Q", Key::Q},   {"Escape", Key::Escape}, {"Left", Key::Left},   {"Right", Key::Right},
        {"Up", Key::Up}, {"Down", Key::Down},     {"Space", Key::Space}, {"Enter", Key::Enter}};
    std::string name = String(line, "key");
    auto it = keys.find(name);
    if (it == keys.end())
      throw ScenarioError("unknown key \"" + name +
                          "\" (known: Q, Escape, Left, Right, Up, Down, Space, Enter)");
    // Only queued: no frame runs here, so keys on several lines before a step add up.
    backend_->next.keysDown.push_back(it->second);
  });

  AddOp("touch", false, [this](const json& line) {
    static const std::map<std::string, TouchPhase> phases = {{"began", TouchPhase::Began},
                                                             {"moved", TouchPhase::Moved},
                                                             {"stationary", TouchPhase::Stationary},
                                                             {"ended", TouchPhase::Ended},
                                                             {"canceled", TouchPhase::Canceled}};
    std::string name = String(line, "phase");
    auto it = phases.find(name);
    if (it == phases.end())
      throw ScenarioError("unknown phase \"" + name +
                          "\" (known: began, moved, stationary, ended, canceled)");
    Touch t{.fingerId = Int(line, "finger", 0),
            .position = {static_cast<float>(Int(line, "x")), static_cast<float>(Int(line, "y"))},
            .phase = it->second};
    // One touch per finger is queued. A "began" and an "ended" for finger 0 with no step between
    // them leave only the "ended", so a tap needs a step after each phase.
    auto& touches = backend_->next.touches;
    for (Touch& existing : touches)
      if (existing.fingerId == t.fingerId) {
        existing = t;
        return;
      }
    touches.push_back(t);
  });

  AddOp("mouse", false, [this](const json& line) {
    std::string action = String(line, "action");
    std::string button = String(line, "button", "left");
    MouseState& m = backend_->next.mouse;
    if (button == "right") {
      // The secondary button only reports going down; the primary's state stays as queued.
      if (action != "down" && action != "held" && action != "up")
        throw ScenarioError("unknown action \"" + action + "\" (known: down, held, up)");
      m.position = {static_cast<float>(Int(line, "x")), static_cast<float>(Int(line, "y"))};
      // "held" and "up" are accepted for this button but only move the pointer.
      if (action == "down") m.rightDown = true;
      return;
    }
    if (button != "left")
      throw ScenarioError("unknown button \"" + button + "\" (known: left, right)");
    m.position = {static_cast<float>(Int(line, "x")), static_cast<float>(Int(line, "y"))};
    if (action == "down") {
      // A press counts as held at once. "down" and then "up" without a step between leave down and
      // up set and held clear, which is a whole click in one frame.
      m.down = m.held = true;
    } else if (action == "held") {
      m.held = true;
    } else if (action == "up") {
      m.up = true;
      m.held = false;
    } else {
      throw ScenarioError("unknown action \"" + action + "\" (known: down, held, up)");
    }
  });

  AddOp("click", true, [this](const json& line) {
    std::string name = String(line, "button");
    // Hidden buttons are found as well, to tell two cases apart: a name the scene does not have is
    // an error and ends the run, while a button that cannot be clicked just now gives a warning
    // and the run goes on.
    if (!engine_->FindButton(name, /*shownOnly=*/false))
      throw ScenarioError("there is no button named \"" + name + "\" in this scene");
    if (std::optional<std::string> why = WhyNotClickable(name)) {
      Warn("click: the button " + name + " " + *why + ", so it is not clicked");
      return;
    }
    backend_->next.clicks.push_back(name);
  });

  AddOp("focus", false, [this](const json& line) { backend_->next.focus = Bool(line, "focused"); });

  AddOp("screen", false, [this](const json& line) {
    // What the screen is like from now on, as a backend tells it: its size (a replay of a
    // window that was resized), pixels per point, the safe area, touch or mouse and keys.
    ScreenLine screen = ReadScreen(line);
    // ReadScreen sets width and height together or not at all, so testing one is enough to read
    // both.
    if (screen.width) backend_->SetScreen(*screen.width, *screen.height);
    if (screen.pixelsPerPoint) backend_->pixelsPerPoint = *screen.pixelsPerPoint;
    if (screen.safeArea) backend_->safeArea = *screen.safeArea;
    if (screen.touch) backend_->touchScreen = *screen.touch;
    // The screen is known before any frame runs, as a backend would tell it.
    InputFrame now;
    // Taken from the backend and not from the line, so that what the line left out keeps its
    // earlier value.
    now.screenWidth = backend_->width();
    now.screenHeight = backend_->height();
    now.pixelsPerPoint = backend_->pixelsPerPoint;
    now.safeArea = backend_->safeArea;
    now.touchScreen = backend_->touchScreen;
    engine_->input().Begin(now);
  });

  // The empty entry still matters: it makes the op known to Run and has the scene loaded before
  // the dump.
  AddOp("dump", true, [](const json&) {});  // handled in RunLine, which owns the output

  AddOp("screenshot", true, [this](const json& line) {
    std::string path = String(line, "path");
    if (path.empty()) throw ScenarioError("field \"path\" must not be empty");
    // Draws the state as it stands; no frame is run for the picture.
    DrawList list;
    engine_->BuildDrawList(list);
    std::string error;
    if (!RenderScreenshot(list, path, &error))
      throw ScenarioError("cannot write the screenshot " + path + ": " + error);
  });

  AddOp("load", false, [this](const json& line) {
    int scene = Int(line, "scene");
    if (scene != 0 && scene != 1) throw ScenarioError("field \"scene\" must be 0 or 1");
    // Even when this is the first op, the starting scene is loaded first, so the firstLoad_
    // callbacks have run before the scene changes.
    EnsureSceneLoaded();
    engine_->LoadScene(scene);
  });
}

// Reads and checks the whole line without touching the backend, so a line with one bad field
// changes nothing. Fields that are not in the line stay unset.
ScenarioRunner::ScreenLine ScenarioRunner::ReadScreen(const json& line) {
  ScreenLine screen;
  if (line.contains("width") || line.contains("height")) {
    // Without a fallback, naming one of the two makes the other required.
    int w = Int(line, "width"), h = Int(line, "height");
    if (w < 16 || h < 16 || w > 16384 || h > 16384)
      throw ScenarioError("the screen must be 16 to 16384 pixels each way");
    screen.width = w;
    screen.height = h;
  }
  if (line.contains("pixelsPerPoint")) {
    double ppp = Number(line, "pixelsPerPoint");
    if (!(ppp >= 0) || ppp > 16)
      throw ScenarioError("field \"pixelsPerPoint\" must be between 0 and 16");
    screen.pixelsPerPoint = static_cast<float>(ppp);
  }
  if (auto it = line.find("safeArea"); it != line.end()) {
    // [left, top, right, bottom], or an object with any of those four members.
    auto inset = [](const json& v) {
      if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 16384)
        throw ScenarioError("field \"safeArea\" must hold numbers of at least 0, in pixels");
      return static_cast<float>(v.get<double>());
    };
    Insets safe;
    if (it->is_array() && it->size() == 4) {
      // The initialisers follow the order of the fields in Insets, not that of the array: [10, 20,
      // 30, 40] gives left 10, top 20, right 30 and bottom 40.
      safe = Insets{.left = inset((*it)[0]),
                    .right = inset((*it)[2]),
                    .top = inset((*it)[1]),
                    .bottom = inset((*it)[3])};
    } else if (it->is_object()) {
      // Each pair holds a pointer into `safe`, so writing through `field` fills the insets
      // although the pairs themselves are copies.
      for (auto [name, field] : {std::pair{"left", &safe.left}, std::pair{"right", &safe.right},
                                 std::pair{"top", &safe.top}, std::pair{"bottom", &safe.bottom}})
        if (auto m = it->find(name); m != it->end()) *field = inset(*m);
    } else {
      throw ScenarioError("field \"safeArea\" must be [left, top, right, bottom] in pixels");
    }
    screen.safeArea = safe;
  }
  if (line.contains("touch")) screen.touch = Bool(line, "touch");
  return screen;
}

// Counts the frames a line asks for and checks its fields on the way. The step handlers and
// CheckReplayLine share it, so the limit on a replay counts just what would be run. Ops that run
// no frames give 0.
long ScenarioRunner::FramesOf(const std::string& op, const json& line) {
  if (op == "step") {
    int frames = Int(line, "frames", 1);
    if (frames < 0) throw ScenarioError("field \"frames\" must not be negative");
    return frames;
  }
  if (op == "steps") {
    const json& us = Required(line, "us");
    if (!us.is_array()) throw ScenarioError("field \"us\" must be an array of microseconds");
    // The integer test comes first, since reading 1.5 as a long long would quietly cut it to 1.
    // The upper bound is 10 seconds, the same as for "dt".
    for (const json& v : us)
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 10'000'000)
        throw ScenarioError("\"us\" holds whole microseconds from 0 to 10000000, not " +
                            JsonSnippet(v));
    return static_cast<long>(us.size());
  }
  return 0;
}

// `frames` is the running total over the file. With a limit of 100, lines of 60 and 40 frames
// pass, and a further line of 1 is refused before its frame runs.
void ScenarioRunner::CheckReplayLine(const ReplayRules& rules, const std::string& op,
                                     const json& line, long& frames) {
  if (!rules.ops.contains(op))
    throw ScenarioError("a replay holds only what a recording holds, and \"" + op +
                        "\" is not part of one: this file is not played");
  frames += FramesOf(op, line);
  if (frames > rules.mostFrames)
    throw ScenarioError("this replay asks for more than " + std::to_string(rules.mostFrames) +
                        " frames, more than a recording holds: it is not played");
}

// Returns nothing when the click would land, otherwise the end of a sentence that starts with the
// button's name, which the "click" op puts into its warning.
std::optional<std::string> ScenarioRunner::WhyNotClickable(const std::string& name) {
  // The button that a click by name reaches (the engine's rule), then a touch at its centre on
  // the screen as it stands: it must be the topmost element that catches pointers there.
  Button* button = engine_->FindButton(name);
  if (!button) return "is not shown";
  const int w = backend_->width(), h = backend_->height();
  std::vector<UIElement> layout = LayoutUI(*engine_, w, h);
  const UIElement* own = nullptr;
  for (const UIElement& el : layout)
    if (el.object == &button->gameObject()) own = &el;
  if (!own) return "is not shown";
  const Affine2& m = own->toScreen;
  // The determinant is the factor by which the transform scales areas. At a scale of 0.5 both ways
  // it is 0.25; at 0.0005 it is 0.00000025, below the limit, so a button shrunk almost to nothing
  // counts as not shown.
  if (std::fabs(m.a * m.d - m.b * m.c) < 1e-6f || own->size.x <= 0 || own->size.y <= 0)
    return "is not shown (it has no size on the screen)";
  Vec2 centre = m.Apply({0, 0});
  // The layout measures y from the top, the hit test from the bottom: on a screen 600 high, 150
  // becomes 450.
  Vec2 point{centre.x, static_cast<float>(h) - centre.y};  // origin bottom left, y up
  if (point.x < 0 || point.y < 0 || point.x > static_cast<float>(w) ||
      point.y > static_cast<float>(h))
    return "is off the screen";
  GameObject* hit = HitTestUI(layout, point, h);
  // Compared through ButtonOf because the topmost element need not be the button's own object.
  if (hit && ButtonOf(hit) == button) return std::nullopt;
  if (!hit) return "does not catch a touch at its centre";
  return "is covered by " + hit->name() + " at its centre (" +
         std::to_string(static_cast<int>(point.x)) + ", " +
         std::to_string(static_cast<int>(point.y)) + ")";
}

// Outside Run there is no error stream, and the message goes only to the log that Dump takes its
// lines from.
void ScenarioRunner::Warn(const std::string& message) {
  if (err_) *err_ << options_.file << ":" << lineNumber_ << ": " << message << "\n";
  host_->log().Write(message);
}

// Returns false once the game has asked to quit, and from then on runs nothing more. A
// frameBackend_, when set, drives the loop in place of the headless backend, though the handlers
// still write their input and frame times to backend_.
bool ScenarioRunner::RunFramesFor(long frames) {
  if (stopped_) return false;
  Backend& loop = frameBackend_ ? *frameBackend_ : static_cast<Backend&>(*backend_);
  RunFrames(*engine_, loop, frames);
  // A step of 0 frames does not look at the quit request and so cannot end the run.
  if (frames > 0 && engine_->input().quitRequested()) stopped_ = true;
  return !stopped_;
}

json ScenarioRunner::Dump() {
  json d = EngineDump(*engine_);
  for (auto& [key, value] : dumpKeys_) AddDumpValue(d, key, value());
  // Taken last, so that lines logged while the values above are worked out are still in this dump.
  d["log"] = host_->log().TakeCaptured();
  return d;
}

// Returns 0 at the end of the lines or when the game quits, 2 for a file that cannot be read or a
// line that is wrong, 3 for a mismatch. The first failing line ends the run; what earlier lines
// did, dumps included, stands.
int ScenarioRunner::Run(std::ostream& out, std::ostream& err) {
  std::unique_ptr<std::ifstream> file;
  std::istream* in = &std::cin;
  if (options_.file != "-") {
    file = std::make_unique<std::ifstream>(options_.file);
    if (!*file) {
      err << "crosswell: cannot read the scenario file " << options_.file << "\n";
      return 2;
    }
    in = file.get();
  }
  // The whole file first: a replay header anywhere in it makes every line of it someone
  // else's input, from the first on.
  std::vector<std::string> lines;
  for (std::string text; std::getline(*in, text);) lines.push_back(std::move(text));
  // getline stops in the same way at the end and at a read error; only bad() tells them apart, so
  // half a file is not played as a whole one.
  if (in->bad()) {
    err << "crosswell: cannot read the scenario file " << options_.file << "\n";
    return 2;
  }
  replay_ = false;
  replayFrames_ = 0;
  // An empty headerOp switches the replay check off. Lines that do not parse are passed over here
  // and reported by the main loop when their turn comes.
  if (!replayRules_.headerOp.empty())
    for (const std::string& text : lines)
      if (std::optional<json> parsed = ParseJsonObject(text)) {
        auto op = parsed->find("op");
        // Comparing as JSON means an "op" that is not a string is just unequal and does not throw.
        if (op != parsed->end() && *op == replayRules_.headerOp) {
          replay_ = true;
          break;
        }
      }
  int number = 0;
  err_ = &err;
  // The stream belongs to the caller, so err_ must not outlive this call. The destructor clears it
  // on every way out, the early returns and exceptions included.
  struct ForgetStream {
    std::ostream*& stream;
    ~ForgetStream() { stream = nullptr; }
  } forget{err_};
  for (const std::string& text : lines) {
    ++number;
    lineNumber_ = number;
    // Blank lines and # comments are skipped after counting, so that messages give the line number
    // of the file. The \r lets an empty line with a Windows ending count as blank.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    try {
      std::string why;
      std::optional<json> parsed = ParseJsonObject(text, &why);
      if (!parsed) throw ScenarioError("the line " + why + " (each line is one JSON object)");
      const json& line = *parsed;
      std::string op = String(line, "op");
      auto it = ops_.find(op);
      if (it == ops_.end()) throw ScenarioError("unknown op \"" + op + "\"");
      // Comes before the scene load and the handler, so a refused line has no effect on the game.
      if (replay_) CheckReplayLine(replayRules_, op, line, replayFrames_);
      if (it->second.needsScene) EnsureSceneLoaded();
      if (op == "dump") {
        // An indent of -1 keeps the dump on one line. Invalid UTF-8 in a string is written as the
        // replacement character, where the default would throw.
        out << Dump().dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        out.flush();
      } else {
        it->second.handler(line);
      }
      // Reached only by lines that succeeded, including the one during which the game quit, since
      // the stop is tested afterwards.
      for (auto& f : lineDone_) f(op, line, text);
      if (stopped_) break;
    } catch (const ScenarioMismatch& e) {
      err << options_.file << ":" << number << ": " << e.what() << "\n";
      return 3;
    } catch (const ScenarioError& e) {
      err << options_.file << ":" << number << ": " << e.what() << "\n";
      return 2;
    } catch (const json::exception& e) {
      err << options_.file << ":" << number << ": " << e.what() << "\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace cw
