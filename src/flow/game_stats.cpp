#include "flow/game_stats.h"

#include <algorithm>
#include <limits>
#include <string>

#include "flow/game_manager.h"
#include "platform/storage.h"

namespace cw {

Ref<GameStats> GameStats::current;

namespace {
int summarySerial = 0;

// Counts stop at the top of their range instead of wrapping round.
void AddTo(int64_t& count, int64_t more) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  if (more <= 0) return;
  count = count > kMost - more ? kMost : count + more;
}
}  // namespace

void GameStats::RowScored(int plane) {
  if (GameStats* s = current.Get()) s->OnRow(plane);
}

void GameStats::PieceLocked(bool scored) {
  if (GameStats* s = current.Get()) s->OnPiece(scored);
}

void GameStats::BombUsed() {
  if (GameStats* s = current.Get()) {
    s->game_.bombs += 1;
    s->dirty_ = true;
  }
}

void GameStats::Setup() {
  current = this;
  saved_ = atStart_ = LoadRecords(engine().storage(), engine().log());
}

void GameStats::OnRow(int plane) {
  if (ended_) return;
  game_.rows += 1;
  game_.combo += 1;
  game_.bestCombo = std::max(game_.bestCombo, game_.combo);
  if (plane >= 1 && plane <= 4) game_.rowsByWell[plane] += 1;
  dirty_ = true;
}

void GameStats::OnPiece(bool scored) {
  if (ended_) return;
  game_.pieces += 1;
  if (!scored) game_.combo = 0;
  dirty_ = true;
}

void GameStats::LateTick() {
  GameManager* gm = gameManager.Get();
  if (!gm || ended_) return;
  if (game_.level == 0) game_.level = gm->levelNum;
  if (game_.score != gm->score) {
    game_.score = gm->score;
    dirty_ = true;
  }
  if (gm->won()) {
    EndGame(true);
  } else if (gm->gameOverObj && gm->gameOverObj->activeSelf()) {
    EndGame(false);
  } else {
    // A pause may be the last the game sees of this session (a hidden page, a closed lid).
    if (gm->gamePause && !wasPaused_ && dirty_) Save();
    wasPaused_ = gm->gamePause;
  }
}

void GameStats::EndGame(bool won) {
  ended_ = true;
  won_ = won;
  dirty_ = true;
  Save();
  Summary s;
  s.game = game_;
  s.won = won;
  s.before = atStart_;
  s.after = saved_;
  s.newBestScore = game_.score > atStart_.bestScore;
  s.newBestRows = game_.rows > atStart_.bestRows;
  s.newBestCombo = game_.bestCombo > atStart_.bestCombo;
  // Only a win reaches a level not played before.
  s.newBestLevel = won && saved_.bestLevel > atStart_.bestLevel;
  s.serial = ++summarySerial;
  summary_ = s;
  engine().access().Say(SummarySentence(s));
}

std::string SummarySentence(const GameStats::Summary& s) {
  const GameStats::Figures& g = s.game;
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = s.won ? "Level " + std::to_string(g.level) + " cleared!"
                           : "Game over: a block stood above the dashed line.";
  text += " Score " + std::to_string(g.score) + ", " + count(g.rows, "row", "rows") +
          ", longest combo " + std::to_string(g.bestCombo) + ".";
  std::string bests;
  for (auto [isNew, what] : {std::pair{s.newBestScore, "score"}, std::pair{s.newBestRows, "rows"},
                             std::pair{s.newBestCombo, "combo"}})
    if (isNew) bests += std::string(bests.empty() ? "" : ", ") + what;
  if (!bests.empty()) text += " New best " + bests + ".";
  return text;
}

void GameStats::Save() {
  if (!dirty_) return;
  dirty_ = false;
  PlayerRecords& r = saved_;
  if (game_.pieces > 0 && !countedAsPlayed_) {
    countedAsPlayed_ = true;
    AddTo(r.gamesPlayed, 1);
  }
  if (won_ && !winCounted_) {
    winCounted_ = true;
    AddTo(r.levelsWon, 1);
  }
  AddTo(r.piecesPlaced, game_.pieces - merged_.pieces);
  AddTo(r.rowsCleared, game_.rows - merged_.rows);
  AddTo(r.bombsUsed, game_.bombs - merged_.bombs);
  r.bestScore = std::max(r.bestScore, game_.score);
  r.bestRows = std::max(r.bestRows, game_.rows);
  r.bestCombo = std::max(r.bestCombo, game_.bestCombo);
  if (game_.pieces > 0 || won_) r.bestLevel = std::max(r.bestLevel, game_.level + (won_ ? 1 : 0));
  merged_ = game_;
  std::string error;
  if (!WriteRecordsFile(engine().storage(), r, &error))
    engine().log().Write("stats: records not saved: " + error);
}

GameStats::~GameStats() {
  // Leaving the scene (or closing the game) before the game ended: what was played still
  // counts. Objects go while the engine's services still exist; other objects of the scene
  // may be gone already, so only this component's own figures are used.
  if (!ended_) Save();
}

}  // namespace cw
