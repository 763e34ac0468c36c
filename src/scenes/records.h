// The Records panel: the player's records across games (stats.json, flow/game_stats.h) on a
// card of their own, opened from the start scene and from the pause panel. It grows in and
// shrinks out like the other panels, on real time; Back, Enter or Escape closes it. It only
// shows the records and changes nothing of the game.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "save/stats_file.h"

namespace cw {

class GameManager;

class RecordsPanel : public Component {
 public:
  static constexpr int kRows = 9;
  Ref<GameObject> panel;  // the panel's root: its backdrop and its card
  Ref<GameObject> card;
  Ref<Text> values[kRows];
  Ref<GameManager> gameManager;  // its curves and speed; the progress record's volume

  void Open();
  void Close();
  bool shown() const;
  void LateTick() override;  // the grow-in and the shrink-out

  // The records as shown: in the game scene those of its game (with the game so far), else
  // those of the file.
  PlayerRecords Current();
  // A count as the panel writes it: digits in groups of three ("2,210"); "-" for a level of 0.
  static std::string Format(int64_t value);

 private:
  enum class Motion { None, In, Out } motion_ = Motion::None;
  float t_ = 0;
};

// Builds the panel, hidden, on `canvas`, with its component on the panel's root.
RecordsPanel& BuildRecordsPanel(Engine& e, Transform& canvas, GameManager& gm);

}  // namespace cw
