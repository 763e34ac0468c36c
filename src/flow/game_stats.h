// The figures of the game being played (score, rows, pieces, bombs, the longest combo) and the
// player's records across games (stats.json beside the save file, save/stats_file.h). The game
// tells it of every scored row, locked piece and bomb; it sees the end of a game on the game
// manager (a won level, the game-over panel) and then merges the game into the records, saves
// them and keeps a summary for the panels. A game left before its end (restart, title screen,
// closing the game) still counts; the records are also saved whenever the game is paused.
// It changes nothing of the game itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "save/stats_file.h"

namespace cw {

class GameManager;

class GameStats : public Component {
 public:
  // The game scene's, while there is one.
  static Ref<GameStats> current;

  // What happened, told by the game (nothing without a game scene). `plane` names the well.
  static void RowScored(int plane);
  static void PieceLocked(bool scored);
  static void BombUsed();

  struct Figures {
    int32_t level = 0;   // the level played
    int32_t score = 0;   // points scored
    int32_t rows = 0;    // rows scored
    int32_t pieces = 0;  // pieces locked
    int32_t bombs = 0;   // bombs that went off
    int32_t combo = 0;   // rows scored since the last piece that scored none
    int32_t bestCombo = 0;
    int32_t rowsByWell[5] = {};  // by plane, 1 E to 4 N
  };
  // An ended game beside the records: `before` as they stood when the game began, `after` with
  // the game merged in; a new best beats the old one strictly.
  struct Summary {
    Figures game;
    bool won = false;
    PlayerRecords before, after;
    bool newBestScore = false, newBestRows = false, newBestCombo = false, newBestLevel = false;
    int serial = 0;  // grows with every summary made in this run
  };

  Ref<GameManager> gameManager;  // set by the scene

  void Setup() override;     // becomes current; reads the records
  void LateTick() override;  // follows the score, sees the end of the game, saves on a pause
  ~GameStats() override;     // a game left before its end is merged in and saved

  const Figures& figures() const { return game_; }
  // The records with everything saved so far.
  const PlayerRecords& records() const { return saved_; }
  // The ended game's summary, or null while the game goes on.
  const Summary* summary() const { return summary_ ? &*summary_ : nullptr; }

 private:
  void OnRow(int plane);
  void OnPiece(bool scored);
  void EndGame(bool won);
  // Merges what changed since the last save into the records and writes them.
  void Save();

  PlayerRecords saved_;
  PlayerRecords atStart_;
  Figures game_;
  Figures merged_;  // the part of game_ already in saved_
  bool countedAsPlayed_ = false;
  bool ended_ = false;
  bool won_ = false;
  bool winCounted_ = false;
  bool dirty_ = false;
  bool wasPaused_ = false;
  std::optional<Summary> summary_;
};

// What a screen reader hears at the end of a game: won or lost, the game's score, rows and
// longest combo, and the records it beat ("Level 2 cleared! Score 60, 3 rows, longest combo 2.
// New best score.").
std::string SummarySentence(const GameStats::Summary& summary);

}  // namespace cw
