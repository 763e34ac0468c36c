// The game in progress, kept as it goes: a journal in the data folder
// (`game_SaveData/journal.jsonl`) that holds the game's replay so far, a scenario of the
// headless runner like every replay. The replay recorder writes it (the header when the game
// begins, then each new line appended at the end of its frame) and removes it when the game
// ends (a win, a game over, or a scene change: Title screen, Restart, Next level). A game left
// by closing the program, a kill or a page the browser discarded leaves its journal behind, and
// the next game scene is rebuilt from it before its first frame: the game is deterministic, so
// its recorded inputs, fed again from the same seed, clocks, progress and records, bring back
// exactly the same wells, piece, score, combo, multipliers and preview. The checks that the
// journal carries (`expect` lines) must all hold on the way; a journal that cannot be read,
// belongs to another level or no longer plays the same game is kept aside as
// `journal.jsonl.unreadable` and the level starts fresh, with a line in the log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input.h"

namespace cw {

class Engine;
class Storage;

// The journal of a persistent data folder.
std::string JournalFileOf(const std::string& dataDir);

// A journal as read: its lines in order (the replay header first), the name of the replay file
// that the game goes to, and the text of its whole lines (a last line that a kill cut short is
// left out).
struct Journal {
  std::vector<nlohmann::json> lines;
  std::string text;
  std::string replayName;  // "000042-level3.jsonl", or empty
  int32_t levelNum = 0;    // of the progress line
};

// Reads a journal's text by the shared JSON rules; nothing, with the reason, when a whole line
// is not a JSON object, the first line is not a replay header of this version of the game, or
// a line asks for something that a game in progress cannot be rebuilt from (a runner's test
// operations). Only the ops that a recorded game holds are taken.
std::optional<Journal> ReadJournal(const std::string& text, std::string* why);

// Ends a journal: it is emptied, not removed. An empty journal holds no game. (The browser's
// file system, emscripten's, can bring back an older version of a file that was replaced by a
// rename and then removed; a file emptied in place stays empty.)
bool ClearJournal(const std::string& path);

// The first line of a journal: names the replay that the game goes to.
std::string JournalComment(const std::string& replayName);

// What a rebuild leaves for the recorder to go on from.
struct Rebuilt {
  InputFrame screen;         // the last screen the journal told (size, safe area, ...)
  nlohmann::json lastFacts;  // the facts of its last check, or null
  long frames = 0;           // frames replayed
  double seconds = 0;        // their real time
};

// Rebuilds the game scene that has just been loaded (no frame has run in it) from the journal
// of `storage`'s data folder. Nothing when there is no journal. When the journal cannot be used
// it is kept aside, the reason goes to the log, the progress and records files are as they
// were, and the game scene is loaded again fresh: `rebuilt` stays empty and `failed` is set.
// Effects are not heard while the journal plays.
std::optional<Rebuilt> RebuildFromJournal(Engine& engine, Storage& storage, Journal* journal,
                                          bool* failed = nullptr);

}  // namespace cw
