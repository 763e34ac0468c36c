// The summary of a game on the win and game-over panels: this level's score, rows and longest
// combo beside the player's bests, each new best marked, and a line of totals. It is a child of
// the panel's card, so it comes and goes with the panel's own animation; it only shows what
// the game's records (flow/game_stats.h) hold and changes nothing of the game.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {

// Fills the summary's labels from the ended game's summary whenever a new one appears.
class SummaryView : public Component {
 public:
  static constexpr int kRows = 3;  // score, rows, longest combo
  Ref<Text> current[kRows];        // this level's figure
  Ref<Text> best[kRows];           // the best one
  Ref<GameObject> newMark[kRows];  // "NEW" beside a new best
  Ref<Text> footer;                // best level and totals

  void Start() override { Refresh(); }
  void Tick() override { Refresh(); }

 private:
  void Refresh();
  int shown_ = -1;  // serial of the summary shown
};

// Builds the summary in `card` (a panel's card), centred at `offset` from its centre (canvas
// units); it takes 780 x 340.
GameObject& AddGameSummary(Engine& engine, Transform& card, Vec2 offset);

}  // namespace cw
