// Replays of every game: a frame tap that writes down each game as a scenario of the headless
// runner (docs/scenarios.md), so that `crosswell run REPLAY` plays it again frame for frame and
// `crosswell replay REPLAY` shows it in a window. A game runs from a load of the game scene to
// the next scene load or the end of the program. Its replay holds a header with the game
// version and the generator's seed (the clocks too, for a game that began mid-session), the
// screen, the player's progress and records at the start, every frame's input and time step,
// and checks of the game's state after every change of the wells or the score, so that a
// replay that no longer plays the same game says so. The last 20 replays are kept in the data
// folder's `replays/`; older ones are removed.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace cw {

class Engine;
class Storage;
struct Journal;
struct Rebuilt;

// The game version written into every replay and checked when one is played.
const char* GameVersion();

// The operations that a recording holds: all that a replay may contain. A replay is someone
// else's input, so any other (`screenshot`, `dump`) is refused in it.
const std::set<std::string>& RecordedOps();

// The most frames that one replay holds: ten hours at 60 frames a second. The recorder gives a
// longer game up (as one that has grown past its size), and a replay that asks for more is not
// played beyond it, so a shared replay cannot keep a machine busy for longer.
inline constexpr long kMostReplayFrames = 10L * 3600 * 60;

// A digest of the four wells' occupied cells: FNV-1a (32 bits) over one byte per cell, 1 when
// occupied, for the wells E, S, W, N, rows 0 to 19, columns 0 to 4; eight hex digits.
std::string WellsDigest();

// What a replay checks after a change: the frame count, the score, the next piece (the
// preview's template) and the wells' digest. Null members where there is no game scene.
nlohmann::json ReplayFacts(Engine& engine);

struct ReplayRecorderDef {
  Storage* storage = nullptr;  // whose data folder keeps replays/
  std::string recordedBy;      // "window", "browser", "runner", "bot": written in the header
  // Rounds each frame's real time to whole microseconds before the game sees it, so that the
  // replay's time steps are short exact decimals (for the clocks of a window or a browser).
  bool roundTimeSteps = false;
  int keep = 20;  // replays kept; older ones are removed
  // Keeps the game in progress as a journal in the data folder as it goes, and brings a game
  // left by closing (or a kill) back at the next entry into the game scene (app/game_journal.h).
  bool keepJournal = true;
};

class ReplayRecorder : public FrameTap {
 public:
  explicit ReplayRecorder(ReplayRecorderDef def);

  void BeforeFrame(Engine& engine, double& realSeconds, InputFrame& input) override;
  void AfterFrame(Engine& engine) override;

  // A scripted operation that changed the game other than through its input (the runner's
  // blocks, clear, pieces, progress, store, load, stats): copied into the replay where it
  // happened. Before a game has begun it goes into the next game's replay.
  // `text` is the line as the script has it, copied as it is.
  void NoteOp(Engine& engine, const nlohmann::json& line, const std::string& text);

  // Ends the game being recorded, if any, and keeps its replay (the program is closing). Its
  // journal stays, so that the game comes back at the next start.
  void Finish();

  // The replay files written so far by this recorder, oldest first.
  const std::vector<std::string>& written() const { return written_; }

  // The number of a replay's file name of exactly the recorder's form (six digits or more,
  // "-level", the level, ".jsonl": "000042-level3.jsonl"), or -1 for any other name.
  static long NumberOf(const std::string& name);
  // The replays folder of a data folder, and its replays, oldest first: regular files (never a
  // symbolic link) whose names have the recorder's form; nothing else there is ever removed.
  static std::string FolderOf(const std::string& dataDir);
  static std::vector<std::string> List(const std::string& dataDir);
  // The path of the next replay of `level`: numbered after the newest kept, at a name that
  // nothing takes yet.
  static std::string NextPath(const std::string& dataDir, int level);

 private:
  void BeginGame(Engine& engine, InputFrame& input, double& realSeconds);
  // Goes on with a game rebuilt from its journal: its replay so far, and a pause.
  void ContinueGame(Engine& engine, const Journal& journal, const Rebuilt& rebuilt,
                    InputFrame& input, double& realSeconds);
  // `keepJournal`: the program is closing, and the game is to come back.
  void EndGame(bool keepJournal = false);
  // The journal: started with the header, appended with what the game added since, removed
  // when the game ends.
  void StartJournal();
  void AppendJournal();
  void EndJournal(bool keep);
  void Line(const nlohmann::ordered_json& op);
  void FlushSteps();
  void WriteScreen(const InputFrame& input);
  void WriteInput(const InputFrame& input);
  // Writes the replay so far to its file (the game goes on; the file is written again later).
  void Save();
  void Prune();

  ReplayRecorderDef def_;
  Engine* engine_ = nullptr;
  Ref<GameObject> sceneMarker_;  // an object of the scene seen last; empty once it is replaced
  bool recording_ = false;
  std::string path_;
  std::string header_;  // comment, header op and the state at the start
  std::string body_;
  std::vector<double> steps_;       // time steps of frames not yet written
  std::vector<std::string> early_;  // scripted ops before the game began
  nlohmann::json facts_;
  bool saveAfterFrame_ = false;
  bool tooLong_ = false;
  struct Screen {
    int width = 0, height = 0;
    float pixelsPerPoint = 0;
    Insets safeArea;
    bool touchScreen = true;
    bool operator==(const Screen&) const = default;
  } screen_;
  bool saved_ = false;       // the file of this game exists
  std::string journalPath_;  // while this game's journal is kept
  size_t journaled_ = 0;     // the part of body_ in the journal
  double unflushed_ = 0;     // real seconds of the frames in steps_
  double unpersisted_ = 0;   // real seconds since the journal last reached a later store
  // For the comment line.
  std::string outcome_;
  int score_ = 0, pieces_ = 0;
  int level_ = 0;
  long frames_ = 0;
  double seconds_ = 0;
  std::string started_;
  std::vector<std::string> written_;
};

}  // namespace cw
