#include "app/replay_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "app/game_dump.h"
#include "app/game_journal.h"
#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "flow/scene_ids.h"
#include "platform/engine.h"
#include "platform/storage.h"
#include "save/level.h"
#include "spawn/spawn_tetromino.h"
#include "version/version.h"

namespace cw {

namespace fs = std::filesystem;
using nlohmann::json;
// Lines of a replay keep their members in the order written, "op" first.
using Op = nlohmann::ordered_json;

namespace {

// A replay larger than this is given up (a game left running for days on its pause panel).
constexpr size_t kLongestReplay = 32u << 20;
// Frames of one `steps` line at most, so that lines stay readable.
constexpr size_t kStepsPerLine = 240;
// Frames of time steps that the journal waits for before they are written down: a kill loses
// at most this much of a piece's fall (every input, and every change of the wells, the score
// or the preview, is written at the end of its frame).
constexpr double kJournalStepsSeconds = 0.1;
// How often the journal is handed to a store that persists later (the browser's), besides
// every time the page is hidden.
constexpr double kJournalPersistSeconds = 2;

const char* KeyName(Key k) {
  switch (k) {
    case Key::Q:
      return "Q";
    case Key::Escape:
      return "Escape";
    case Key::Left:
      return "Left";
    case Key::Right:
      return "Right";
    case Key::Up:
      return "Up";
    case Key::Down:
      return "Down";
    case Key::Space:
      return "Space";
    case Key::Enter:
      return "Enter";
  }
  return "Q";
}

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "canceled";
  }
  return "began";
}

// A coordinate as the runner reads it: whole pixels are written as integers.
Op Coordinate(float v) {
  if (std::nearbyint(v) == v && std::fabs(v) < 1e9f) return static_cast<long long>(v);
  return v;
}

bool HasInput(const InputFrame& in) {
  return !in.keysDown.empty() || !in.touches.empty() || in.mouse.down || in.mouse.held ||
         in.mouse.up || in.mouse.rightDown || in.focus.has_value() || !in.clicks.empty();
}

template <class T>
T* Find(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<T>() : nullptr;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";
  char buf[32];
  return std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm) ? buf : "";
}

}  // namespace

const char* GameVersion() {
  return kGameVersion;
}

const std::set<std::string>& RecordedOps() {
  // What BeginGame, WriteScreen, WriteInput, FlushSteps and AfterFrame write, and the scripted
  // changes that the runner's own games copy in (RecordRunnerGames).
  static const std::set<std::string> ops = {
      "replay", "screen", "stats", "progress", "step",  "steps",  "expect", "focus", "key",
      "mouse",  "touch",  "click", "blocks",   "clear", "pieces", "store",  "load"};
  return ops;
}

long ReplayRecorder::NumberOf(const std::string& name) {
  // Six digits, or more without a leading zero once 999999 has been passed; at most 18.
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits < 6 || digits > 18 || (digits > 6 && name[0] == '0')) return -1;
  std::string_view rest = std::string_view(name).substr(digits);
  constexpr std::string_view kLevel = "-level", kEnd = ".jsonl";
  if (!rest.starts_with(kLevel) || !rest.ends_with(kEnd)) return -1;
  std::string_view level = rest.substr(kLevel.size(), rest.size() - kLevel.size() - kEnd.size());
  // The level as written by "%d": 0 (no level) or a number without a leading zero.
  if (level.empty() || level.size() > 10 || (level.size() > 1 && level[0] == '0')) return -1;
  for (char c : level)
    if (c < '0' || c > '9') return -1;
  long n = 0;
  for (size_t i = 0; i < digits; ++i) n = n * 10 + (name[i] - '0');
  return n;
}

std::string WellsDigest() {
  uint32_t h = 2166136261u;
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    const TetrisBlock::Grid& grid = TetrisBlock::GetGrid(plane);
    for (int r = 0; r < TetrisBlock::height; ++r)
      for (int c = 0; c < TetrisBlock::width; ++c) {
        h ^= grid[static_cast<size_t>(c)][static_cast<size_t>(r)] ? 1u : 0u;
        h *= 16777619u;
      }
  }
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

json ReplayFacts(Engine& engine) {
  json f = json::object();
  f["frame"] = engine.time().frameCount();
  auto* gm = Find<GameManager>(engine, "GameManager");
  f["score"] = gm ? json(gm->score) : json(nullptr);
  auto* spawner = Find<SpawnTetromino>(engine, "Spawner");
  const auto& names = PieceTemplateNames();
  if (spawner && spawner->nextTetromino >= 0 &&
      spawner->nextTetromino < static_cast<int>(names.size()))
    f["next"] = names[static_cast<size_t>(spawner->nextTetromino)];
  else
    f["next"] = nullptr;
  f["wells"] = engine.Find("Center") ? json(WellsDigest()) : json(nullptr);
  return f;
}

ReplayRecorder::ReplayRecorder(ReplayRecorderDef def) : def_(std::move(def)) {}

std::string ReplayRecorder::FolderOf(const std::string& dataDir) {
  return dataDir + "/replays";
}

std::vector<std::string> ReplayRecorder::List(const std::string& dataDir) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type;
    // The entry itself, not what a link names: a link is never the recorder's file.
    if (long n = NumberOf(name);
        n >= 0 && it->symlink_status(type).type() == fs::file_type::regular)
      found.emplace_back(n, it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& [n, path] : found) out.push_back(path);
  return out;
}

std::string ReplayRecorder::NextPath(const std::string& dataDir, int level) {
  long next = 1;
  for (const std::string& path : List(dataDir))
    next = std::max(next, NumberOf(fs::path(path).filename().string()) + 1);
  // Past 999999 the numbers grow a digit rather than wrap onto a kept replay, and a name that
  // is taken by anything (a link, a folder) is passed over: it is never written through.
  for (;; ++next) {
    char name[48];
    std::snprintf(name, sizeof name, "/%06ld-level%d.jsonl", next, level);
    std::string path = FolderOf(dataDir) + name;
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return path;
  }
}

void ReplayRecorder::BeforeFrame(Engine& engine, double& realSeconds, InputFrame& input) {
  engine_ = &engine;
  if (def_.roundTimeSteps) realSeconds = std::round(realSeconds * 1e6) / 1e6;
  if (!sceneMarker_) {
    // The scene was replaced since the last frame (or this is the first): a game ended, and
    // one begins if this is the game scene.
    if (recording_) EndGame();
    GameObject* marker = engine.FindIncludingInactive("GameManager");
    sceneMarker_ = marker;
    if (marker && engine.activeScene() == kGameScene) BeginGame(engine, input, realSeconds);
  }
  if (!recording_) return;
  Screen s{input.screenWidth, input.screenHeight, input.pixelsPerPoint, input.safeArea,
           input.touchScreen};
  if (!(s == screen_)) {
    FlushSteps();
    WriteScreen(input);
  }
  if (HasInput(input)) {
    FlushSteps();
    WriteInput(input);
  }
  steps_.push_back(realSeconds);
  unflushed_ += realSeconds;
  unpersisted_ += realSeconds;
  ++frames_;
  seconds_ += realSeconds;
  // An input and its frame reach the journal before the frame runs: whatever the frame saves
  // (a bomb, the sound switch) is then never on disk without its cause in the journal.
  if (HasInput(input) && !journalPath_.empty()) {
    FlushSteps();
    AppendJournal();
  }
  // The window goes to the background (a hidden page may never come back): keep what there is.
  if (input.focus == false) saveAfterFrame_ = true;
}

void ReplayRecorder::AfterFrame(Engine& engine) {
  if (!recording_) return;
  json f = ReplayFacts(engine);
  json unframed = f;
  unframed.erase("frame");
  json last = facts_;
  if (last.is_object()) last.erase("frame");
  if (unframed != last) {
    FlushSteps();
    Op line = {{"op", "expect"}};
    for (auto& [key, value] : f.items()) line[key] = value;
    Line(line);
    facts_ = std::move(f);
  }
  // Unless this frame replaced the scene (the figures would be the next game's).
  if (GameStats* stats = sceneMarker_ ? GameStats::current.Get() : nullptr) {
    const GameStats::Summary* s = stats->summary();
    outcome_ = s ? (s->won ? "won" : "lost") : "left";
    score_ = stats->figures().score;
    pieces_ = stats->figures().pieces;
  }
  if (frames_ > kMostReplayFrames) {
    engine.log().Write("replay: the game has run longer than a replay holds; not kept");
    recording_ = false;
    tooLong_ = true;
    EndJournal(false);
    return;
  }
  if (header_.size() + body_.size() > kLongestReplay) {
    engine.log().Write("replay: the game has grown too long to keep as a replay; not kept");
    recording_ = false;
    tooLong_ = true;
    EndJournal(false);
    return;
  }
  if (!journalPath_.empty()) {
    // A won level or a game over ends the game: it does not come back.
    if (GameStats* stats = sceneMarker_ ? GameStats::current.Get() : nullptr;
        stats && stats->summary()) {
      EndJournal(false);
    } else {
      // Going to the background writes down every frame so far: a hidden page may be
      // discarded without another word.
      if (unflushed_ >= kJournalStepsSeconds || saveAfterFrame_) FlushSteps();
      AppendJournal();
      // A store that persists later has the journal now and then, and on every hide (the
      // save below).
      if (unpersisted_ >= kJournalPersistSeconds && !saveAfterFrame_ && def_.storage->onWritten) {
        unpersisted_ = 0;
        def_.storage->onWritten();
      }
    }
  }
  if (saveAfterFrame_) {
    saveAfterFrame_ = false;
    unpersisted_ = 0;
    Save();
  }
}

void ReplayRecorder::NoteOp(Engine& engine, const json& line, const std::string& text) {
  engine_ = &engine;
  std::string op = line.value("op", "");
  // The line as it was written, without what surrounds it.
  size_t from = text.find_first_not_of(" \t\r"), to = text.find_last_not_of(" \t\r");
  std::string verbatim = from == std::string::npos ? line.dump() : text.substr(from, to - from + 1);
  if (recording_) {
    FlushSteps();
    body_ += verbatim + "\n";
    return;
  }
  // Before the game's first frame. Progress and records are taken from the game itself when it
  // begins; a scene load belongs to this game only when it was asked for in the game scene.
  if (op == "progress" || op == "stats") return;
  if (op == "load" && engine.activeScene() != kGameScene) return;
  early_.push_back(verbatim);
}

void ReplayRecorder::Finish() {
  if (recording_) EndGame(/*keepJournal=*/true);
}

void ReplayRecorder::BeginGame(Engine& engine, InputFrame& input, double& realSeconds) {
  if (def_.keepJournal && def_.storage) {
    Journal journal;
    std::optional<Rebuilt> rebuilt = RebuildFromJournal(engine, *def_.storage, &journal);
    // The rebuild loads the scene again (and again when it fails).
    sceneMarker_ = engine.FindIncludingInactive("GameManager");
    if (rebuilt) {
      ContinueGame(engine, journal, *rebuilt, input, realSeconds);
      return;
    }
  }
  recording_ = true;
  tooLong_ = false;
  body_.clear();
  steps_.clear();
  facts_ = nullptr;
  frames_ = 0;
  seconds_ = 0;
  outcome_ = "left";
  score_ = pieces_ = 0;
  started_ = Now();
  auto* level = Find<Level>(engine, "Level");
  level_ = level ? level->levelNum : 0;

  const Time& t = engine.time();
  header_.clear();
  Line({{"op", "replay"},
        {"version", GameVersion()},
        {"seed", engine.random().SeedOfState()},
        {"scene", kGameScene},
        {"frame", t.frameCount()},
        {"time", t.timeAsDouble()},
        {"realtime", t.realtimeAsDouble()},
        {"timeScale", t.timeScale()},
        {"recordedBy", def_.recordedBy}});
  WriteScreen(input);
  if (GameStats* stats = GameStats::current.Get();
      stats && !(stats->records() == PlayerRecords{})) {
    Op records = Op::parse(RecordsToJson(stats->records()));
    records.erase("version");
    Op line = {{"op", "stats"}};
    for (auto& [key, value] : records.items()) line[key] = value;
    Line(line);
  }
  if (level)
    Line({{"op", "progress"},
          {"levelNum", level->levelNum},
          {"boomNum", level->boomNum},
          {"boom2Num", level->boom2Num},
          {"volume", level->volume}});
  for (const std::string& op : early_) body_ += op + "\n";
  early_.clear();
  header_ = std::move(body_);
  body_.clear();

  path_ = NextPath(def_.storage ? def_.storage->persistentDataPath() : ".", level_);
  saved_ = false;
  StartJournal();
}

void ReplayRecorder::ContinueGame(Engine& engine, const Journal& journal, const Rebuilt& rebuilt,
                                  InputFrame& input, double& realSeconds) {
  recording_ = true;
  tooLong_ = false;
  header_ = journal.text;
  body_.clear();
  steps_.clear();
  early_.clear();
  facts_ = rebuilt.lastFacts;
  frames_ = rebuilt.frames;
  seconds_ = rebuilt.seconds;
  outcome_ = "left";
  started_ = Now();
  level_ = journal.levelNum;
  if (GameStats* stats = GameStats::current.Get()) {
    score_ = stats->figures().score;
    pieces_ = stats->figures().pieces;
  }
  const InputFrame& s = rebuilt.screen;
  screen_ = Screen{s.screenWidth, s.screenHeight, s.pixelsPerPoint, s.safeArea, s.touchScreen};
  std::string dataDir = def_.storage->persistentDataPath();
  if (!journal.replayName.empty()) {
    path_ = FolderOf(dataDir) + "/" + journal.replayName;
  } else {
    path_ = NextPath(dataDir, level_);
  }
  saved_ = Storage::FileExists(path_);
  StartJournal();
  // The game waits on its pause panel for the player; the pause is an input of the game like
  // any other, made in a frame that lets no time pass.
  auto* gm = Find<GameManager>(engine, "GameManager");
  if (gm && !gm->gamePause) {
    input.clicks.push_back("Pause");
  } else if (GameObject* settings = gm ? gm->gameSettingObj.Get() : nullptr;
             settings && settings->activeSelf()) {
    // Left in the settings: back to the pause panel (from the reset question, to the settings).
    input.clicks.push_back(engine.FindButton("CloseSettings") ? "CloseSettings" : "CancelReset");
  }
  realSeconds = 0;
}

void ReplayRecorder::EndGame(bool keepJournal) {
  FlushSteps();
  if (keepJournal) AppendJournal();
  EndJournal(keepJournal);
  if (!tooLong_) Save();
  recording_ = false;
}

void ReplayRecorder::StartJournal() {
  journalPath_.clear();
  if (!def_.keepJournal || !def_.storage) return;
  std::string path = JournalFileOf(def_.storage->persistentDataPath());
  std::string folder = fs::path(path).parent_path().string(), error;
  if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectories(folder, &error)) {
    if (engine_) engine_->log().Write("journal: not kept: " + error);
    return;
  }
  // Written without the notice of a failed save: the progress itself is not at stake.
  if (!Storage::WriteFileAtomic(path, JournalComment(fs::path(path_).filename().string()) + header_,
                                &error)) {
    if (engine_) engine_->log().Write("journal: not kept: " + error);
    return;
  }
  if (def_.storage->onWritten) def_.storage->onWritten();
  journalPath_ = path;
  journaled_ = 0;
  unflushed_ = 0;
  unpersisted_ = 0;
}

void ReplayRecorder::AppendJournal() {
  if (journalPath_.empty() || journaled_ >= body_.size()) return;
  // Whole lines, appended in one write: a kill can cut only the last line short, and the
  // reader leaves such a line out. The journal is never followed through a link.
  int fd = ::open(journalPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  bool ok = fd >= 0;
  if (ok) {
    const char* data = body_.data() + journaled_;
    size_t left = body_.size() - journaled_;
    while (ok && left > 0) {
      ssize_t n = ::write(fd, data, left);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) {
        data += n;
        left -= static_cast<size_t>(n);
      }
    }
    ok = ::close(fd) == 0 && ok;
  }
  if (!ok) {
    // A journal with a gap would rebuild another game: it goes, and this game is not kept.
    if (engine_)
      engine_->log().Write("journal: cannot write " + journalPath_ + ": " + std::strerror(errno) +
                           "; this game will not come back");
    EndJournal(false);
    return;
  }
  journaled_ = body_.size();
  unflushed_ = 0;
}

void ReplayRecorder::EndJournal(bool keep) {
  if (journalPath_.empty()) return;
  if (!keep) {
    ClearJournal(journalPath_);
    if (def_.storage->onWritten) def_.storage->onWritten();
  }
  journalPath_.clear();
}

void ReplayRecorder::Line(const Op& op) {
  body_ += op.dump(-1, ' ', false, json::error_handler_t::replace);
  body_ += '\n';
}

void ReplayRecorder::FlushSteps() {
  const size_t n = steps_.size();
  size_t i = 0;
  // The length of the run of equal time steps from `k` on.
  auto run = [&](size_t k) {
    size_t j = k + 1;
    while (j < n && steps_[j] == steps_[k]) ++j;
    return j - k;
  };
  while (i < n) {
    size_t same = run(i);
    // A run of equal time steps is one `step`; a stretch of differing ones (a real clock,
    // rounded to whole microseconds) is one `steps` line of microseconds.
    if (!def_.roundTimeSteps || same >= 4) {
      Op line = {{"op", "step"}};
      if (same != 1) line["frames"] = same;
      if (steps_[i] != 1.0 / 60.0) line["dt"] = steps_[i];
      Line(line);
      i += same;
      continue;
    }
    Op us = Op::array();
    while (i < n && us.size() < kStepsPerLine) {
      size_t k = run(i);
      if (k >= 4) break;
      for (size_t end = i + k; i < end && us.size() < kStepsPerLine; ++i)
        us.push_back(std::llround(steps_[i] * 1e6));
    }
    Line({{"op", "steps"}, {"us", us}});
  }
  steps_.clear();
}

void ReplayRecorder::WriteScreen(const InputFrame& in) {
  screen_ = Screen{in.screenWidth, in.screenHeight, in.pixelsPerPoint, in.safeArea, in.touchScreen};
  Op line = {{"op", "screen"}, {"width", in.screenWidth}, {"height", in.screenHeight}};
  if (in.pixelsPerPoint != 0) line["pixelsPerPoint"] = in.pixelsPerPoint;
  if (!in.touchScreen) line["touch"] = false;
  if (!(in.safeArea == Insets{}))
    line["safeArea"] = {{"left", in.safeArea.left},
                        {"right", in.safeArea.right},
                        {"top", in.safeArea.top},
                        {"bottom", in.safeArea.bottom}};
  Line(line);
}

void ReplayRecorder::WriteInput(const InputFrame& in) {
  if (in.focus) Line({{"op", "focus"}, {"focused", *in.focus}});
  for (Key k : in.keysDown) Line({{"op", "key"}, {"key", KeyName(k)}});
  const MouseState& m = in.mouse;
  auto mouse = [&](const char* action) {
    Line({{"op", "mouse"},
          {"action", action},
          {"x", Coordinate(m.position.x)},
          {"y", Coordinate(m.position.y)}});
  };
  // The runner's mouse operations build a frame's button state in the order given: an "up"
  // ends the hold, a "down" starts one.
  if (m.up && m.held) {
    mouse("up");
    mouse(m.down ? "down" : "held");
  } else if (m.up) {
    if (m.down) mouse("down");
    mouse("up");
  } else if (m.down) {
    mouse("down");
  } else if (m.held) {
    mouse("held");
  }
  if (m.rightDown)
    Line({{"op", "mouse"},
          {"action", "down"},
          {"button", "right"},
          {"x", Coordinate(m.position.x)},
          {"y", Coordinate(m.position.y)}});
  for (const Touch& t : in.touches) {
    Op line = {{"op", "touch"},
               {"phase", PhaseName(t.phase)},
               {"x", Coordinate(t.position.x)},
               {"y", Coordinate(t.position.y)}};
    if (t.fingerId != 0) line["finger"] = t.fingerId;
    Line(line);
  }
  for (const std::string& name : in.clicks) Line({{"op", "click"}, {"button", name}});
}

void ReplayRecorder::Save() {
  if (!def_.storage || path_.empty()) return;
  FlushSteps();
  int minutes = static_cast<int>(seconds_ / 60);
  int secs = static_cast<int>(seconds_) % 60;
  char comment[256];
  std::snprintf(comment, sizeof comment,
                "# Crosswell replay: level %d, %s, %d points, %d piece%s, %d:%02d of play; "
                "recorded by the %s%s%s\n",
                level_, outcome_.c_str(), score_, pieces_, pieces_ == 1 ? "" : "s", minutes, secs,
                def_.recordedBy.c_str(), started_.empty() ? "" : " on ", started_.c_str());
  std::string folder = FolderOf(def_.storage->persistentDataPath());
  std::string error;
  if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectories(folder)) {
    if (engine_) engine_->log().Write("replay: cannot create the folder " + folder);
    return;
  }
  // Not kept in memory when it fails: the next save of this game writes it whole again.
  if (!def_.storage->Write(path_, comment + header_ + body_, &error, /*keepIfFails=*/false)) {
    if (engine_) engine_->log().Write("replay: not kept: " + error);
    return;
  }
  if (!saved_) {
    saved_ = true;
    written_.push_back(path_);
    Prune();
  }
}

void ReplayRecorder::Prune() {
  // Only replays of the recorder's own naming count and go (List): a player's notes, a link
  // or a folder in replays/ are never removed.
  std::vector<std::string> all = List(def_.storage->persistentDataPath());
  if (static_cast<int>(all.size()) <= def_.keep) return;
  std::error_code ec;
  for (size_t i = 0; i + static_cast<size_t>(def_.keep) < all.size(); ++i)
    if (all[i] != path_) fs::remove(all[i], ec);
  // The removals reach a store that persists later (the browser's) with the next write.
  if (def_.storage->onWritten) def_.storage->onWritten();
}

}  // namespace cw
