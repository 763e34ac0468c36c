// The spawner: makes every falling piece and the next-piece preview, and turns the hub.
// On a release request it glides the preview to the spawn point, growing and tilting it, and
// 0.3 s of game time later replaces it by a real falling piece of the same template.
// A tap or the key Q turns the hub a quarter turn and makes the next well the active one; on a
// desktop, so that the game can be played with the mouse alone, so do a right-click and a click
// on the hub.
#pragma once

#include <deque>
#include <vector>

#include "platform/engine.h"

namespace cw {

class GameManager;

class SpawnTetromino : public Component {
 public:
  static constexpr Vec3 kSpawnPoint{2, 15, 0};
  static constexpr float kPreviewScale = 0.7f;

  // ---- Fields, in their order -----------------------------------------------------------
  int plane = 4;                    // the active well: 1 E, 2 S, 3 W, 4 N
  std::vector<Prefab> tetrominoes;  // the templates of every piece; at least one
  Ref<GameObject> spawnerObj;       // the preview holder; the waiting preview is its child
  Ref<GameObject> center;           // the hub
  Ref<GameManager> gameManager;
  int nextTetromino = 0;                 // index of the template released next
  bool isSpinning = false;               // true while a hub turn runs
  Ref<GameObject> newTetrominoInstance;  // the current preview

  // Scripted runs put template indices here; each random choice takes the front one first.
  std::deque<int> scriptedChoices;

  void Start() override;
  void Tick() override;

  void NewTetromino();
  void NextTetromino();
  void DeleteOldNextTetromino();
  // The release request: glides the preview in and starts the release routine.
  void StartNewTetrominoProcess();
  // The preview's glide to the spawn point: there in 0.25 s at full size, tilted to 7 degrees
  // by 0.2 s and upright again at 0.3 s, on game time.
  static Sequence PreviewGlide(Transform& preview);

  Transform* CenterLine(int plane) const;
  // Whether the mouse asked for a turn in this frame (a right-click, or a click on the hub,
  // neither over a panel or a button); the falling piece answers it as it answers Q. A click
  // on the hub is a tap: released on the hub within the longest tap, and never far enough
  // from where it went down, on the way, to have moved or dropped the piece.
  bool mouseTurn() const { return mouseTurn_; }

 private:
  Routine NewTetrominoCoroutine();
  void Spin();
  bool MouseTurnRequested();
  bool OnHub(Vec2 screenPoint) const;

  Ref<Transform> centerLine;
  Ref<Transform> centerLineE, centerLineS, centerLineW, centerLineN;
  Vec2 touchStartPos{}, touchCurrentPos{}, touchDelta{};
  float touchStartTime = 0, touchEndTime = 0, touchDuration = 0;
  bool hasHorizontalSwipe = false;
  bool mouseTurn_ = false;
  bool mouseDownOnHub_ = false;  // and still a click: it has not strayed since
  Vec2 mouseDownPos_{};
  float mouseDownTime_ = 0;  // game clock when the button went down
};

}  // namespace cw
