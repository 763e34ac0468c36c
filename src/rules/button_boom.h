// The two bomb buttons. The first bomb removes the falling piece with an explosion and brings
// in the next one; the second empties the active well, leaving the clear effect at every block.
// Each use spends one from its count in the progress record, plays its sound, updates its label
// and saves. A count below 1 does nothing, though the second bomb saves on every press.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {

class SpawnTetromino;
class TetrisBlock;
class Level;
class GameSaveManager;
class Feedback;

class ButtonBoom : public Component {
 public:
  Ref<SpawnTetromino> spawnTetromino;  // its plane names the active well
  Ref<Button> boomBtn;
  Ref<Button> boomBtn2;
  std::vector<Ref<GameObject>> tetrisBlockObjs;  // the objects tagged "Block" of the last use
  Ref<TetrisBlock> tetrisBlock;                  // the piece being acted on
  Ref<Level> level;
  Ref<Text> boomText;
  Ref<Text> boom2Text;
  Ref<GameSaveManager> gameSaveManager;
  Prefab boomEffectPrefab;  // the first bomb's explosion
  Ref<Feedback> feedback;   // found at start on "Feedback": a buzz, and the second bomb's blast

  void Start() override;

 private:
  void OnButtonBoom();
  void OnButtonBoom2();
  Routine DestroyParticleAfterDelay(Ref<GameObject> particleEffect, float delay);
  void FindBlocks();
  void Save();
};

}  // namespace cw
