// The summary of a game on the win and game-over panels: three columns, for this level's
// score, rows and longest combo, each with the player's best beneath it or, where the level
// set a new best, a gold "New best" mark instead. It is a child of the panel's card, so it comes
// and goes with the panel's own animation; it only shows what the game's records
// (flow/game_stats.h) hold and changes nothing of the game. It is compact enough for both end
// cards to stand one above the other on a small phone.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {

// The summary's size in canvas units: as wide as a card's text (theme::kCardWidth less its
// margins), and the height an end card keeps for it.
inline constexpr Vec2 kGameSummarySize{744, 186};

// Fills the summary's labels from the ended game's summary whenever a new one appears.
class SummaryView : public Component {
 public:
  static constexpr int kRows = 3;  // score, rows, longest combo
  Ref<Text> current[kRows];        // this level's figure
  Ref<Text> best[kRows];           // "Best N", shown unless this level set a new best
  Ref<GameObject> newMark[kRows];  // "New best", shown instead

  void Start() override { Refresh(); }
  void Tick() override { Refresh(); }

 private:
  void Refresh();
  int shown_ = -1;  // serial of the summary shown
};

// Builds the summary in `parent` (the room an end card keeps for it), centred at `offset` from
// its centre (canvas units); it takes kGameSummarySize.
GameObject& AddGameSummary(Engine& engine, Transform& parent, Vec2 offset);

}  // namespace cw
