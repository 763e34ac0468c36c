/*
 * Brings a game in progress back by playing its journal, a text of JSON lines, through the engine
 * again. ReadJournal turns the text into lines or a reason to refuse it. RebuildFromJournal checks
 * the level against the saved one, writes the game's first progress and records to disk, sets seed
 * and clocks, loads the scene and has a Player feed it the lines. Readers and Player report
 * trouble through one thread-local string, and the first fault ends the run. A refused journal is
 * set aside and emptied; if the replay had begun, files, seed and clocks are put back and the
 * scene is loaded again.
 */
#include "app/game_journal.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "app/game_dump.h"
#include "app/replay_recorder.h"
#include "audio/sound_manager.h"
#include "backend/headless.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "flow/scene_ids.h"
#include "fx/feedback.h"
#include "platform/access.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/haptics.h"
#include "platform/json_read.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "save/save_format.h"
#include "save/stats_file.h"
#include "scenes/pieces.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

using nlohmann::json;

namespace {

// A journal is a replay so far, and a replay is given up beyond this size (replay_recorder).
constexpr size_t kLongestJournal = 40u << 20;
// JournalComment writes this prefix and ReadJournal looks for exactly the same text, so the two
// stay in step only through this constant. The leading '#' keeps the line out of the JSON parser.
constexpr const char* kCommentStart = "# Crosswell journal of the game in progress; its replay: ";

// The first fault found: a line that cannot be used, or a game that went otherwise. The page is
// built without exceptions, so readers note the fault and return a fallback, and their callers
// look at it after each line.
thread_local std::string* noted = nullptr;

// Only the first fault is kept: the readers go on with fallback values, and what those cause later
// must not hide the real reason. With no FaultScope alive the fault is dropped.
void Fault(const std::string& why) {
  if (noted && noted->empty()) *noted = why;
}

bool Faulty() {
  return noted && !noted->empty();
}

// Notes faults into `where` while it lives.
struct FaultScope {
  // Scopes nest: the inner one takes all faults until it ends, then the outer string is in use
  // again. The string must outlive the scope.
  explicit FaultScope(std::string& where) : before(noted) { noted = &where; }
  ~FaultScope() { noted = before; }
  std::string* before;
};

// Null both when no object has the name and when the object lacks the component, so callers need a
// single check.
template <class T>
T* Find(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<T>() : nullptr;
}

// ---- Field readers, by the runner's rules -------------------------------------------------

const json& Field(const json& line, const char* name) {
  // A missing field gives a JSON null, which the caller's type check then rejects too; that second
  // fault is ignored, so the message stays "missing field". The null is static because a reference
  // to it is returned.
  auto it = line.find(name);
  static const json kNull;
  if (it == line.end()) {
    Fault(std::string("missing field \"") + name + "\"");
    return kNull;
  }
  return *it;
}

// The fallback stands in for an absent field only: a field that is there but is not a 32-bit whole
// number is a fault even with a fallback.
int Int(const json& line, const char* name, std::optional<int> fallback = {}) {
  if (!line.contains(name) && fallback) return *fallback;
  std::optional<int32_t> v = JsonInt32(Field(line, name));
  if (!v) {
    Fault(std::string("field \"") + name + "\" is not a whole 32-bit number");
    return 0;
  }
  return *v;
}

double Number(const json& line, const char* name, double fallback, double low, double high) {
  if (!line.contains(name)) return fallback;
  const json& v = line[name];
  // Written as "not at least low" so that a NaN, which fails every comparison, is turned down as
  // well. Both ends of the range are allowed.
  if (!v.is_number() || !(v.get<double>() >= low) || v.get<double>() > high) {
    Fault(std::string("field \"") + name + "\" must be a number from " + std::to_string(low) +
          " to " + std::to_string(high) + ", not " + JsonSnippet(v));
    return fallback;
  }
  return v.get<double>();
}

uint64_t Unsigned(const json& line, const char* name, uint64_t fallback) {
  if (!line.contains(name)) return fallback;
  const json& v = line[name];
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // A whole number may also be held as a signed value; it is taken as long as it is not negative,
  // so -1 is a fault and not a huge seed.
  if (v.is_number_integer() && v.get<long long>() >= 0)
    return static_cast<uint64_t>(v.get<long long>());
  Fault(std::string("field \"") + name + "\" must be a whole number from 0 up, not " +
        JsonSnippet(v));
  return fallback;
}

std::string String(const json& line, const char* name, std::optional<std::string> fallback = {}) {
  if (!line.contains(name) && fallback) return *fallback;
  const json& v = Field(line, name);
  if (!v.is_string()) {
    Fault(std::string("field \"") + name + "\" must be a string, not " + JsonSnippet(v));
    return "";
  }
  return v.get<std::string>();
}

bool Bool(const json& line, const char* name) {
  const json& v = Field(line, name);
  if (!v.is_boolean()) {
    Fault(std::string("field \"") + name + "\" must be true or false, not " + JsonSnippet(v));
    return false;
  }
  return v.get<bool>();
}

// A pixel coordinate of an input line.
float Coordinate(const json& line, const char* name) {
  return static_cast<float>(Int(line, name));
}

// ---- The header --------------------------------------------------------------------------

struct Start {
  // What holds for a header that leaves fields out. The progress values are in the order level,
  // boomNum, boom2Num, volume, as in RebuildFromJournal's `before`.
  uint64_t seed = 1;
  long frame = 0;
  double time = 0, realtime = 0;
  float timeScale = 1;
  ProgressData progress{1, 5, 3, 1};
  PlayerRecords records;
};

// Folds the header, progress and stats lines into the state before the first frame. It counts on
// ReadJournal having checked that each line has a string op. Faults do not stop it; the caller
// looks for them once, before anything on disk or in the engine has changed.
Start ReadStart(const Journal& journal) {
  Start s;
  for (const json& line : journal.lines) {
    const std::string op = line["op"].get<std::string>();
    if (op == "replay") {
      s.seed = Unsigned(line, "seed", 1);
      uint64_t frame = Unsigned(line, "frame", 0);
      if (frame > static_cast<uint64_t>(1) << 52) Fault("field \"frame\" is too large");
      s.frame = static_cast<long>(frame);
      s.time = Number(line, "time", 0, 0, 1e12);
      s.realtime = Number(line, "realtime", 0, 0, 1e12);
      s.timeScale = static_cast<float>(Number(line, "timeScale", 1, 0, 100));
    } else if (op == "progress") {
      // "op" belongs to the journal's line and not to the progress, so it is taken out of a copy
      // before the members are applied.
      json members = line;
      members.erase("op");
      std::vector<std::string> bad;
      if (!ApplyProgressJson(members.dump(), s.progress, &bad) || !bad.empty())
        Fault("its progress cannot be used" + (bad.empty() ? std::string() : ": " + bad.front()));
    } else if (op == "stats") {
      // Starts from the default records in their file form and overlays only the keys that form
      // has. A key the line lacks keeps its default, an unknown one such as "op" is ignored, and
      // the version stays the current one. The result then passes the same checks as a records
      // file.
      json j = json::parse(RecordsToJson(PlayerRecords{}));
      for (auto& [key, value] : j.items())
        if (key != "version" && line.contains(key)) value = line[key];
      RecordsRead read = RecordsFromJson(j.dump());
      if (!read.problems.empty()) Fault("its records cannot be used: " + read.problems.front());
      s.records = read.records;
    }
  }
  return s;
}

// An effects-free view of the real audio device: the music and the volume reach it (so that
// they stand as the game left them), the one-shots of a replayed game do not.
class WithoutEffects : public AudioDevice {
 public:
  // The real device is borrowed and may be null; then calls do nothing and IsPlaying answers
  // false.
  explicit WithoutEffects(AudioDevice* real) : real_(real) {}
  void Play(int source, const ClipPtr& clip, float volume, bool loop) override {
    if (real_) real_->Play(source, clip, volume, loop);
  }
  void Stop(int source) override {
    if (real_) real_->Stop(source);
  }
  void SetVolume(int source, float volume) override {
    if (real_) real_->SetVolume(source, volume);
  }
  void PlayOneShot(int, const ClipPtr&, float) override {}
  void Release(int source) override {
    if (real_) real_->Release(source);
  }
  bool IsPlaying(int source) const override { return real_ && real_->IsPlaying(source); }
  void SetPaused(bool paused) override {
    if (real_) real_->SetPaused(paused);
  }

 private:
  AudioDevice* real_;
};

// Feeds the journal's lines to the engine, as the runner would, through a headless backend.
class Player {
 public:
  Player(Engine& engine) : engine_(engine) {}

  void Run(const Journal& journal) {
    // Held from the start so that Frame can tell when the scene the game was loaded into has gone.
    gameManager_ = engine_.FindIncludingInactive("GameManager");
    int number = 0;
    for (const json& line : journal.lines) {
      ++number;
      RunLine(line);
      if (Faulty()) {
        *noted = "its game line " + std::to_string(number) + ": " + *noted;
        return;
      }
    }
  }

  // Filled in as the frames run; it describes the whole game only when Run ended without a fault.
  Rebuilt result;

 private:
  // Input lines only gather in the feed; the frames of a following step or steps line play them.
  // The order of lines therefore decides which frame sees which input.
  void RunLine(const json& line) {
    static const std::map<std::string, Key> keys = {
        {"Q", Key::Q},   {"Escape", Key::Escape}, {"Left", Key::Left},   {"Right", Key::Right},
        {"Up", Key::Up}, {"Down", Key::Down},     {"Space", Key::Space}, {"Enter", Key::Enter}};
    static const std::map<std::string, TouchPhase> phases = {{"began", TouchPhase::Began},
                                                             {"moved", TouchPhase::Moved},
                                                             {"stationary", TouchPhase::Stationary},
                                                             {"ended", TouchPhase::Ended},
                                                             {"canceled", TouchPhase::Canceled}};
    const std::string op = line["op"].get<std::string>();
    if (op == "screen") {
      Screen(line);
    } else if (op == "key") {
      auto it = keys.find(String(line, "key"));
      if (it == keys.end()) return Fault("unknown key");
      feed_.next.keysDown.push_back(it->second);
    } else if (op == "touch") {
      auto it = phases.find(String(line, "phase"));
      if (it == phases.end()) return Fault("unknown touch phase");
      Touch t{.fingerId = Int(line, "finger", 0),
              .position = {Coordinate(line, "x"), Coordinate(line, "y")},
              .phase = it->second};
      // A finger has one touch per frame: two lines for finger 0 before the same step leave one
      // entry, the later one, while finger 1 gets an entry of its own.
      auto& touches = feed_.next.touches;
      bool replaced = false;
      for (Touch& existing : touches)
        if (existing.fingerId == t.fingerId) {
          existing = t;
          replaced = true;
        }
      if (!replaced) touches.push_back(t);
    } else if (op == "mouse") {
      Mouse(line);
    } else if (op == "click") {
      feed_.next.clicks.push_back(String(line, "button"));
    } else if (op == "focus") {
      feed_.next.focus = Bool(line, "focused");
    } else if (op == "pieces") {
      // Names become indexes into the spawner's template order, so "I" is 0 and "O" is 1. They
      // wait in pieces_ until Frame finds a spawner to hand them to.
      const json& seq = Field(line, "sequence");
      if (!seq.is_array()) return Fault("field \"sequence\" must be an array of names");
      const auto& names = PieceTemplateNames();
      for (const json& item : seq) {
        auto it = item.is_string() ? std::find(names.begin(), names.end(), item.get<std::string>())
                                   : names.end();
        if (it == names.end()) return Fault("unknown template in \"sequence\"");
        pieces_.push_back(static_cast<int>(it - names.begin()));
      }
    } else if (op == "step") {
      // A line without "frames" runs one frame, and 0 runs none. The loop also stops at the first
      // fault, so no frame is played on a game that has already gone wrong.
      int frames = Int(line, "frames", 1);
      if (frames < 0) return Fault("field \"frames\" must not be negative");
      double dt = Number(line, "dt", 1.0 / 60.0, 0, 10);
      for (int i = 0; i < frames && !Faulty(); ++i) Frame(dt);
    } else if (op == "steps") {
      // One entry is one frame with its own length: [16667, 33333] plays a frame of 0.016667 s and
      // then one of 0.033333 s. The upper limit is 10 seconds, the same as for a step's dt.
      const json& us = Field(line, "us");
      if (!us.is_array()) return Fault("field \"us\" must be an array of microseconds");
      for (const json& v : us) {
        if (Faulty()) return;
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 10'000'000)
          return Fault("\"us\" holds whole microseconds from 0 to 10000000");
        Frame(static_cast<double>(v.get<long long>()) / 1e6);
      }
    } else if (op == "expect") {
      // Compares the replayed game with what was noted while it was played, so a divergence is
      // found here and not at the end. Only the keys the line has are compared: a line with just a
      // frame and a score says nothing about the wells. lastFacts is set only when all of them
      // agree.
      json facts = ReplayFacts(engine_);
      for (const char* key : {"frame", "score", "next", "wells"}) {
        auto it = line.find(key);
        if (it != line.end() && *it != facts[key])
          return Fault("the game went otherwise at frame " + facts["frame"].dump() + ": " + key +
                       " " + facts[key].dump() + " where the journal has " + it->dump());
      }
      result.lastFacts = std::move(facts);
    }
    // replay, progress and stats were taken before the scene was loaded.
  }

  // Changes only what the line names; the other screen values stay from earlier lines. These
  // settings last, unlike the inputs gathered in feed_.next.
  void Screen(const json& line) {
    if (line.contains("width") || line.contains("height")) {
      // Width and height come as a pair: with one of them present, both are read without a
      // fallback, so the missing one is a fault.
      int w = Int(line, "width"), h = Int(line, "height");
      if (w < 16 || h < 16 || w > 16384 || h > 16384)
        return Fault("the screen must be 16 to 16384 pixels each way");
      feed_.SetScreen(w, h);
    }
    if (line.contains("pixelsPerPoint"))
      feed_.pixelsPerPoint = static_cast<float>(Number(line, "pixelsPerPoint", 0, 0, 16));
    if (auto it = line.find("safeArea"); it != line.end()) {
      if (!it->is_object()) return Fault("field \"safeArea\" must be an object");
      // The insets are replaced as a whole: a side that the line does not name becomes 0 and does
      // not keep its earlier value.
      Insets safe;
      for (auto [name, field] : {std::pair{"left", &safe.left}, std::pair{"right", &safe.right},
                                 std::pair{"top", &safe.top}, std::pair{"bottom", &safe.bottom}})
        *field = static_cast<float>(Number(*it, name, 0, 0, 16384));
      feed_.safeArea = safe;
    }
    if (line.contains("touch")) feed_.touchScreen = Bool(line, "touch");
  }

  void Mouse(const json& line) {
    std::string action = String(line, "action");
    std::string button = String(line, "button", "left");
    MouseState& m = feed_.next.mouse;
    if (action != "down" && action != "held" && action != "up")
      return Fault("unknown mouse action");
    if (button != "left" && button != "right") return Fault("unknown mouse button");
    m.position = {Coordinate(line, "x"), Coordinate(line, "y")};
    // For the right button only the press counts; "held" and "up" just move the position.
    if (button == "right") {
      if (action == "down") m.rightDown = true;
    } else if (action == "down") {
      // A press also counts as held. "down" and then "up" before the same step leave down and up
      // set and held cleared, which is a whole click within one frame.
      m.down = m.held = true;
    } else if (action == "held") {
      m.held = true;
    } else {
      m.up = true;
      m.held = false;
    }
  }

  void Frame(double dt) {
    // The count goes up before the check, so exactly kMostReplayFrames frames may run and the next
    // one is a fault without being played.
    if (++result.frames > kMostReplayFrames) return Fault("it is longer than a game can be");
    if (!pieces_.empty())
      if (auto* spawner = engine_.FindComponent<SpawnTetromino>()) {
        // Added behind whatever choices the spawner still has, which keeps the journal's order.
        // Without a spawner the pieces stay queued for a later frame.
        spawner->scriptedChoices.insert(spawner->scriptedChoices.end(), pieces_.begin(),
                                        pieces_.end());
        pieces_.clear();
      }
    feed_.frameSeconds = dt;
    result.seconds += dt;
    RunFrames(engine_, feed_, 1);
    // The journal of a game that ended is removed with its end: one that goes on past an end
    // is not this game.
    if (!gameManager_) return Fault("the game left its scene before the journal's end");
    // A summary means that the game is over. The check follows each frame, so the inputs after an
    // end are never fed to whatever comes next.
    if (GameStats* stats = GameStats::current.Get(); stats && stats->summary())
      return Fault("the game ended before the journal's end");
  }

 public:
  // The screen as the last lines left it, for the caller to hand on with the result; the private
  // overload is the one that applies a line.
  InputFrame Screen() const {
    InputFrame s;
    s.screenWidth = feed_.width();
    s.screenHeight = feed_.height();
    s.pixelsPerPoint = feed_.pixelsPerPoint;
    s.safeArea = feed_.safeArea;
    s.touchScreen = feed_.touchScreen;
    return s;
  }

 private:
  Engine& engine_;
  HeadlessBackend feed_;
  Ref<GameObject> gameManager_;
  std::deque<int> pieces_;
};

// Used both to set up the replayed game and to put the player's own files back. Progress goes
// first, and if it fails the records are not touched; the reason is noted as a fault.
void WriteStart(Storage& storage, const ProgressData& progress, const PlayerRecords& records) {
  std::string error;
  if (!WriteProgressFile(storage, progress, &error))
    return Fault("the save file cannot be written: " + error);
  if (!WriteRecordsFile(storage, records, &error))
    return Fault("the records cannot be written: " + error);
}

}  // namespace

std::string JournalFileOf(const std::string& dataDir) {
  return dataDir + "/game_SaveData/journal.jsonl";
}

// The file is emptied and not deleted: RebuildFromJournal takes an empty journal to mean that the
// last game ended, and returns without calling it a failure.
bool ClearJournal(const std::string& path) {
  return Storage::WriteFileAtomic(path, "");
}

std::string JournalComment(const std::string& replayName) {
  return kCommentStart + replayName + "\n";
}

// Checks the shape of the journal only, and one bad line refuses all of it. The header must come
// first and only once, a progress line with a level is required, and field values of input lines
// are left for the Player to judge. `why` is set only on failure.
std::optional<Journal> ReadJournal(const std::string& text, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Journal> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // Ops that may stand anywhere after the header. An op outside this set, other than the header,
  // progress, stats and pieces, refuses the journal.
  static const std::set<std::string> kInput = {"screen", "key",  "touch", "mouse", "click",
                                               "focus",  "step", "steps", "expect"};
  Journal j;
  size_t at = 0;
  int number = 0;
  bool framesBegun = false, progress = false;
  // A last line without its end is one that a kill cut short: it is left out.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      // The prefix must begin at the line's first column, while any line whose first visible
      // character is '#' is skipped as a comment.
      if (line.rfind(kCommentStart, 0) == 0) {
        std::string name = line.substr(std::string(kCommentStart).size());
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        // Taken only if ReplayRecorder finds a number in it, so a damaged comment leaves the name
        // unset and the game can still be rebuilt.
        if (ReplayRecorder::NumberOf(name) >= 0) j.replayName = name;
      }
      continue;
    }
    std::string reason;
    std::optional<json> parsed = ParseJsonObject(line, &reason);
    if (!parsed) return fail("line " + std::to_string(number) + " " + reason);
    auto op = parsed->find("op");
    if (op == parsed->end() || !op->is_string())
      return fail("line " + std::to_string(number) + " has no op");
    const std::string name = op->get<std::string>();
    if (j.lines.empty() && name != "replay") return fail("it does not begin with a replay header");
    if (name == "replay") {
      if (!j.lines.empty()) return fail("line " + std::to_string(number) + " is a second header");
      // The versions must be equal, not merely close, since a replay gives the same game only
      // under the same rules.
      if (!parsed->contains("version") || (*parsed)["version"] != GameVersion())
        return fail("it was written by another version of the game");
    } else if (name == "progress" || name == "stats") {
      // ReadStart applies all progress and stats lines before the first frame. One that came after
      // a step would take effect too early, so it is refused.
      if (framesBegun)
        return fail("line " + std::to_string(number) + " changes the " + name +
                    " during the game, which a game in progress cannot be rebuilt from");
      if (name == "progress") {
        // Needed by RebuildFromJournal to compare with the saved level. If there are several
        // progress lines, the last one's level counts.
        std::optional<int32_t> level =
            parsed->contains("levelNum") ? JsonInt32((*parsed)["levelNum"]) : std::nullopt;
        if (!level) return fail("its progress has no level");
        j.levelNum = *level;
        progress = true;
      }
    } else if (name == "pieces") {
      // The runner's scripted pieces are part of the game.
    } else if (kInput.contains(name)) {
      // Only steps run frames. A key or a touch ahead of the first step does not yet close the
      // door to progress and stats lines.
      if (name == "step" || name == "steps") framesBegun = true;
    } else {
      return fail("line " + std::to_string(number) + " asks for \"" + name +
                  "\", which a game in progress cannot be rebuilt from");
    }
    j.lines.push_back(std::move(*parsed));
    // The text is rebuilt from the kept lines, each with its line end, so comments, blank lines
    // and a cut-off last line are not in it.
    j.text += line + "\n";
  }
  if (j.lines.empty()) return fail("it holds no game");
  if (!progress) return fail("it has no progress line");
  return j;
}

namespace {

// The player's switches (music, vibration, reduced motion) live in the preferences, which hold
// what the player chose last, not what they were when the game began: playing the journal's
// presses of them again would flip them away from that choice. They are taken before a rebuild
// and put back after it.
struct PlayerSwitches {
  bool music = true, vibration = true;
  // Kept apart from 0: an absent key and a stored 0 are different choices, and PutBack must
  // restore the right one.
  std::optional<int> reduceMotion;  // none: the system's wish holds

  static PlayerSwitches Take(Engine& engine) {
    PlayerSwitches s{.music = SoundManager::MusicOn(engine),
                     .vibration = Feedback::VibrationOn(engine)};
    if (engine.prefs().HasKey(Access::kReduceMotionKey))
      s.reduceMotion = engine.prefs().GetInt(Access::kReduceMotionKey);
    return s;
  }

  // Writes only what differs from what was taken, so a game in which no switch was pressed leaves
  // the preferences alone.
  void PutBack(Engine& engine) const {
    if (SoundManager* sm = SoundManager::instance.Get();
        sm && SoundManager::MusicOn(engine) != music)
      sm->SetMusic(music);
    if (Feedback::VibrationOn(engine) != vibration) Feedback::SetVibration(engine, vibration);
    Prefs& prefs = engine.prefs();
    const std::optional<int> now = prefs.HasKey(Access::kReduceMotionKey)
                                       ? std::optional<int>(prefs.GetInt(Access::kReduceMotionKey))
                                       : std::nullopt;
    // If no key was stored and the replayed presses left a 1, the key is deleted again, and the
    // system's wish holds as before.
    if (now != reduceMotion) {
      if (reduceMotion)
        prefs.SetInt(Access::kReduceMotionKey, *reduceMotion);
      else
        prefs.DeleteKey(Access::kReduceMotionKey);
      prefs.Save();
    }
  }
};

}  // namespace

// Needs the game scene loaded, for its Level and GameStats. An absent or empty journal, or a
// missing scene, gives no result with `failed` false; a journal that was there but could not be
// used sets `failed`. `out` is written only on success, and the journal file then stays as it is.
std::optional<Rebuilt> RebuildFromJournal(Engine& engine, Storage& storage, Journal* out,
                                          bool* failed) {
  if (failed) *failed = false;
  const std::string path = JournalFileOf(storage.persistentDataPath());
  if (!Storage::FileExists(path)) return std::nullopt;
  Level* level = Find<Level>(engine, "Level");
  GameStats* stats = GameStats::current.Get();
  if (!level || !stats) return std::nullopt;
  Log& log = engine.log();
  auto setAside = [&](const std::string& why) {
    std::string aside;
    // The copy must be made before the journal is emptied. It is emptied even if no copy could be
    // made; otherwise the same journal would be tried and refused at the next start.
    bool kept = Storage::KeepAside(path, &aside);
    ClearJournal(path);
    log.Write("journal: " + path + ": " + why + "; " +
              (kept ? "kept as " + aside : std::string("it could not be kept aside")) +
              ", and the level starts fresh");
    // The calls above work on a bare path and not on this storage object, so its listener is told
    // of the change here.
    if (storage.onWritten) storage.onWritten();
    if (failed) *failed = true;
  };

  // An unreadable file and one above the size limit both come back as no text, hence the shared
  // message. Empty text is told apart before that.
  std::optional<std::string> text = Storage::ReadFile(path, kLongestJournal);
  if (text && text->empty()) return std::nullopt;  // the last game ended
  if (!text) {
    setAside("it cannot be read or is too large");
    return std::nullopt;
  }
  std::string why;
  std::optional<Journal> journal = ReadJournal(*text, &why);
  if (!journal) {
    setAside(why);
    return std::nullopt;
  }
  // A journal of level 4 beside a saved level 5 belongs to an earlier game. This is checked before
  // anything is changed, so setting it aside is enough.
  if (journal->levelNum != level->levelNum) {
    setAside("it is a game of level " + std::to_string(journal->levelNum) +
             ", and the saved level is " + std::to_string(level->levelNum));
    return std::nullopt;
  }
  std::string fault;
  // From here to the end of the function, faults from ReadStart, WriteStart and the Player land in
  // `fault`, which is looked at after each stage.
  FaultScope scope(fault);
  Start start = ReadStart(*journal);
  if (!fault.empty()) {
    setAside(fault);
    return std::nullopt;
  }

  // As things stand now, to come back to if the journal does not play the same game.
  const ProgressData before{level->levelNum, level->boomNum, level->boom2Num, level->volume};
  // A copy, because the scene that `stats` belongs to is loaded over below.
  const PlayerRecords recordsBefore = stats->records();
  Time& time = engine.time();
  const uint64_t seedBefore = engine.random().SeedOfState();
  const long frameBefore = time.frameCount();
  const double clockBefore = time.timeAsDouble(), realBefore = time.realtimeAsDouble();
  const float scaleBefore = time.timeScale();

  // Leaves a half-built game (its records go to disk as it goes), puts the files back as they
  // were and starts the level fresh.
  auto startFresh = [&](const std::string& reason) {
    setAside(reason);
    // The first load only gets rid of the half-built game. The files are written after it, since
    // that game could still write its records over them, and the second load then reads the
    // restored files.
    engine.LoadSceneNow(kGameScene);
    std::string writing;
    {
      // `fault` already holds the reason for the fresh start, so a failed write noted there would
      // be lost. A string of its own lets it reach the log.
      FaultScope own(writing);
      WriteStart(storage, before, recordsBefore);
    }
    if (!writing.empty()) log.Write("journal: " + writing);
    // Set after the first load, which may have used random numbers or moved the clocks, and before
    // the second, so the fresh level begins from the earlier state.
    engine.random().Seed(seedBefore);
    time.RestoreClocks(frameBefore, clockBefore, realBefore);
    time.SetTimeScale(scaleBefore);
    engine.LoadSceneNow(kGameScene);
  };

  // The game as it began: its progress and records on disk for the scene's set-up to read,
  // its seed and clocks, then the scene again, and the journal's inputs frame by frame, with
  // no effect heard and no vibration felt.
  WriteStart(storage, start.progress, start.records);
  // Taken before the Player runs, because the journal's own presses change these preferences.
  const PlayerSwitches switches = PlayerSwitches::Take(engine);
  Player player(engine);
  if (fault.empty()) {
    // Seed and clocks must be in place before the scene loads: its set-up may already draw from
    // them, and a different first draw would lead to a different game.
    engine.random().Seed(start.seed);
    time.RestoreClocks(start.frame, start.time, start.realtime);
    time.SetTimeScale(start.timeScale);
    engine.LoadSceneNow(kGameScene);
    AudioDevice* device = engine.audio().device();
    WithoutEffects quiet(device);
    Haptics still;
    engine.audio().SetDevice(&quiet);
    Haptics* felt = engine.SwapHaptics(&still);
    player.Run(*journal);
    // `quiet` and `still` are locals of this block, so the engine must have its own device and
    // haptics back before the block ends, or it would keep pointers to dead objects.
    engine.audio().SetDevice(device);
    engine.SwapHaptics(felt);
    switches.PutBack(engine);
  }
  // Every change of the progress is saved at once, and its cause reaches the journal before
  // the save: a game that does not come to the progress on disk is missing its last inputs.
  if (Level* now = Find<Level>(engine, "Level");
      fault.empty() &&
      (!now || now->levelNum != before.levelNum || now->boomNum != before.boomNum ||
       now->boom2Num != before.boom2Num || now->volume != before.volume))
    Fault("it does not come to the progress saved since (the level, the bombs or the sound)");
  // Catches a failed write, a fault in the run and a progress mismatch alike. If the save holds 4
  // bombs and the replay ends with 5, the use of one never reached the journal, and the level
  // starts fresh.
  if (!fault.empty()) {
    startFresh(fault);
    return std::nullopt;
  }
  Rebuilt rebuilt = player.result;
  rebuilt.screen = player.Screen();
  auto* gm = Find<GameManager>(engine, "GameManager");
  log.Write("journal: the game in progress is back: level " + std::to_string(journal->levelNum) +
            ", score " + std::to_string(gm ? gm->score : 0) + ", wells " + WellsDigest() +
            ", frame " + std::to_string(time.frameCount()));
  // Moved out last, since the log line above still reads the journal's level.
  if (out) *out = std::move(*journal);
  return rebuilt;
}

}  // namespace cw
