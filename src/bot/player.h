// The bot's hands: each frame it looks at what the screen shows (bot/view.h) and adds to the
// frame's input what a player would do next: the keys Left, Right, Down and Q, or touches
// (swipes and taps) when it plays by touch, and taps on the panels' buttons and on the bombs.
// For every new piece it asks the planner where it goes, turns the hub to that well, slides the
// piece to its column, drops it, and follows the planned slides or turn while it rests. A bomb
// goes off only when every place would lose the game. It never reads the game's own state.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "bot/planner.h"
#include "bot/view.h"
#include "platform/input.h"

namespace cw::bot {

struct PlayerOptions {
  bool touch = false;  // play by touch (swipes and taps) instead of keys
  bool bombs = true;   // use the bombs to save a game that would be lost
  int depth = 3;       // how far the planner looks (planner.h)
};

class Player {
 public:
  explicit Player(PlayerOptions options = {});

  // Adds this frame's input to `input`, from what the last frame showed.
  void Act(const View& view, InputFrame& input);

  Planner& planner() { return planner_; }
  const PlayerOptions& options() const { return options_; }

  // What it has done, for reports and tests.
  struct Counts {
    long pieces = 0;     // pieces it planned and played
    long slides = 0;     // of them, pieces slid along what they landed on
    long turns = 0;      // of them, pieces turned into the next well while resting
    long bombs = 0;      // bombs it set off
    long surprises = 0;  // pieces that did not come to rest where the planner expected
  };
  const Counts& counts() const { return counts_; }
  // Where the current piece should come to rest (for tests that check the model), and the
  // piece (View::pieceId) that plan is for.
  const std::optional<Choice>& plan() const { return plan_; }
  uint64_t planFor() const { return plan_ ? pieceId_ : 0; }

 private:
  enum class Phase { Idle, Turn, Move, Drop, Land, Slide, TurnAtRest, Lock };

  void Play(const View& view, InputFrame& input);
  void Press(const View& view, const std::string& button, InputFrame& input);
  void Key(Key key, InputFrame& input);
  void Tap(Vec2 at, InputFrame& input);
  void TurnHub(const View& view, InputFrame& input);
  void Shift(const View& view, int columns, InputFrame& input);
  void DropPiece(const View& view, InputFrame& input);
  bool AtRest(const View& view);
  int LeftColumn(const View& view) const;
  int LowestRow(const View& view) const;
  bool UseBomb(const View& view, InputFrame& input);

  PlayerOptions options_;
  Planner planner_;
  Counts counts_;
  std::optional<Choice> plan_;
  Phase phase_ = Phase::Idle;
  uint64_t pieceId_ = 0;
  size_t slideStep_ = 0;
  long frame_ = 0;        // frames seen
  long phaseSince_ = 0;   // frame the phase began
  long panelSince_ = -1;  // frame a panel was first seen up, -1 when none
  std::vector<Cell> lastCells_;
  int restFrames_ = 0;
  bool turnPending_ = false;  // a turn was asked for and has not shown yet
  int planeBefore_ = 0;
  // A touch gesture under way: the touches of the coming frames, one a frame.
  std::deque<std::optional<Touch>> gesture_;
};

}  // namespace cw::bot
