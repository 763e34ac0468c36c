// TetrisBlock: the component of every piece, and the four static well grids that pieces lock
// into. A piece falls one row per fall interval into the active well, glides its seen height
// after its target row, answers touches, drags and keys, lands, waits out its lock delay and
// locks: its blocks go into the grid, full rows are cleared and scored, the game-over test runs
// and the spawner is asked for the next piece. A piece never turns about itself.
// Every per-well operation is written once, for a well named by its plane (1 E, 2 S, 3 W, 4 N);
// the E/S/W/N names are one-line forwarders.
#pragma once

#include <array>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class SpawnTetromino;
class GameManager;
class Level;
class LineParent;
class Feedback;

// Plane numbers of the four wells.
enum Plane : int { kPlaneE = 1, kPlaneS = 2, kPlaneW = 3, kPlaneN = 4 };

class TetrisBlock : public Component {
 public:
  static constexpr int height = 20;  // rows of every well
  static constexpr int width = 5;    // columns of every well
  // A well grid, indexed [column][row], row 0 at the bottom: a reference to the block that
  // settled in a cell, or nothing. A reference to a removed block reads empty.
  using Grid = std::array<std::array<Ref<Transform>, height>, width>;

  // ---- Fields, in their order -----------------------------------------------------------
  float previousTime = 0;  // nowTimer at the last fall step that moved the piece
  float nowTimer = 0;      // game seconds summed over this piece's ticks
  float fallTime = 0.8f;   // fall interval, seconds
  Ref<GameObject> spawnTetrominoObj;
  Ref<SpawnTetromino> spawnTetromino;
  Ref<GameObject> centerObj;
  Ref<GameObject> gameManagerObj;
  Ref<GameManager> gameManager;
  Ref<GameObject> levelObj;
  Ref<Level> level;
  float lockDelay = 0;  // seconds
  float lockTimer = 0;  // lock time left, seconds, one timer for all four wells
  bool isLockingE = false, isLockingS = false, isLockingW = false, isLockingN = false;
  float speed = 1.25f;       // glide speed of the seen height, units per second
  Prefab particleSystemObj;  // the clear effect: particle burst
  Prefab blockLightObj;      // the clear effect: light flash
  Ref<GameObject> lineParentObj;
  Ref<LineParent> lineParent;
  Ref<Feedback> feedback;  // found at start on "Feedback": a buzz and a flash on locks and clears

  void Start() override;  // finds its partners, takes its place, registers its guide lines
  void Tick() override;   // input, then the timer part

  // Game-over test of one well: one GameOver() call per block above world height 10.1.
  void IFGameOverE() { IFGameOver(kPlaneE); }
  void IFGameOverS() { IFGameOver(kPlaneS); }
  void IFGameOverW() { IFGameOver(kPlaneW); }
  void IFGameOverN() { IFGameOver(kPlaneN); }
  // Removes the falling piece (the first bomb) and asks for the next one.
  void DestroySelf();
  // Registers the piece's blocks with the guide lines.
  void DrawLine();
  // Removes every settled block of one well with its clear effect (the second bomb).
  void DeleteAllE() { DeleteAll(kPlaneE); }
  void DeleteAllS() { DeleteAll(kPlaneS); }
  void DeleteAllW() { DeleteAll(kPlaneW); }
  void DeleteAllN() { DeleteAll(kPlaneN); }

  // ---- Read access for the runner, tests and drawing -------------------------------------
  Vec3 target() const { return targetPosition; }
  bool landed(int plane) const;
  static const Grid& GetGrid(int plane);
  // Puts a block into a cell as a lock would have (scripted set-ups, tests).
  static void SettleBlock(int plane, int column, int row, Transform& block);
  // Removes every settled block of a well, without any effect.
  static void ClearWell(int plane);
  // Empties all four grids (a new engine in tests).
  static void ResetGrids();

 private:
  enum class Test { Move, MoveTransform, Down, Switch };

  // The four occupancy tests (cell rule, test loop).
  bool ValidMoveE() { return Valid(kPlaneE, Test::Move); }
  bool ValidMoveS() { return Valid(kPlaneS, Test::Move); }
  bool ValidMoveW() { return Valid(kPlaneW, Test::Move); }
  bool ValidMoveN() { return Valid(kPlaneN, Test::Move); }
  bool ValidMoveETransform() { return Valid(kPlaneE, Test::MoveTransform); }
  bool ValidMoveSTransform() { return Valid(kPlaneS, Test::MoveTransform); }
  bool ValidMoveWTransform() { return Valid(kPlaneW, Test::MoveTransform); }
  bool ValidMoveNTransform() { return Valid(kPlaneN, Test::MoveTransform); }
  bool ValidDownE() { return Valid(kPlaneE, Test::Down); }
  bool ValidDownS() { return Valid(kPlaneS, Test::Down); }
  bool ValidDownW() { return Valid(kPlaneW, Test::Down); }
  bool ValidDownN() { return Valid(kPlaneN, Test::Down); }
  bool ValidSwitchE() { return Valid(kPlaneE, Test::Switch); }
  bool ValidSwitchS() { return Valid(kPlaneS, Test::Switch); }
  bool ValidSwitchW() { return Valid(kPlaneW, Test::Switch); }
  bool ValidSwitchN() { return Valid(kPlaneN, Test::Switch); }
  bool Valid(int plane, Test test);

  // Fall step, landing, lock.
  void RegularDrop();
  // Whether the seen position has reached the target (the glide has arrived).
  bool Arrived() const;
  void CameraShake();
  void LockTetrominoE() { LockTetromino(kPlaneE); }
  void LockTetrominoS() { LockTetromino(kPlaneS); }
  void LockTetrominoW() { LockTetromino(kPlaneW); }
  void LockTetrominoN() { LockTetromino(kPlaneN); }
  void LockTetromino(int plane);
  void AddToGridE() { AddToGrid(kPlaneE); }
  void AddToGridS() { AddToGrid(kPlaneS); }
  void AddToGridW() { AddToGrid(kPlaneW); }
  void AddToGridN() { AddToGrid(kPlaneN); }
  void AddToGrid(int plane);
  void IFGameOver(int plane);

  // Line clearing.
  void ChecckForLinesE() { ChecckForLines(kPlaneE); }
  void ChecckForLinesS() { ChecckForLines(kPlaneS); }
  void ChecckForLinesW() { ChecckForLines(kPlaneW); }
  void ChecckForLinesN() { ChecckForLines(kPlaneN); }
  void ChecckForLines(int plane);
  bool HasLineE(int i) { return HasLine(kPlaneE, i); }
  bool HasLineS(int i) { return HasLine(kPlaneS, i); }
  bool HasLineW(int i) { return HasLine(kPlaneW, i); }
  bool HasLineN(int i) { return HasLine(kPlaneN, i); }
  bool HasLine(int plane, int i);
  void DeleteLineE(int i) { DeleteLine(kPlaneE, i); }
  void DeleteLineS(int i) { DeleteLine(kPlaneS, i); }
  void DeleteLineW(int i) { DeleteLine(kPlaneW, i); }
  void DeleteLineN(int i) { DeleteLine(kPlaneN, i); }
  void DeleteLine(int plane, int i);
  void RowDownE(int i) { RowDown(kPlaneE, i); }
  void RowDownS(int i) { RowDown(kPlaneS, i); }
  void RowDownW(int i) { RowDown(kPlaneW, i); }
  void RowDownN(int i) { RowDown(kPlaneN, i); }
  void RowDown(int plane, int i);
  void DeleteAll(int plane);
  // Removes one settled block, leaving the clear effect where it was.
  void RemoveBlockWithEffect(Grid& grid, int column, int row);
  Routine DestroyAfterRealTimeDelay(Ref<GameObject> obj, float delay);
  Routine FadeOutCoroutine(Ref<Renderer> rend, float fadeDuration);

  // Scoring of one cleared row.
  void AddScoreE() { AddScore(kPlaneE); }
  void AddScoreS() { AddScore(kPlaneS); }
  void AddScoreW() { AddScore(kPlaneW); }
  void AddScoreN() { AddScore(kPlaneN); }
  void AddScore(int plane);
  void FixScoreCoefficient();
  void ShowGetScore(int score);

  // Controls.
  void ReadInput();
  void Swipe();
  void ToLeft() { MoveSideways(-1); }
  void ToRight() { MoveSideways(+1); }
  void MoveSideways(int step);
  void Todown();
  void ToSpin();
  void ToSpinMain();
  void MoveSoundOnX();

  static Grid& GridOf(int plane);
  bool& LandedFlag(int plane);
  int Plane() const;
  float Volume() const;

  static Grid gridN, gridS, gridW, gridE;

  Vec2 touchStartPos{}, touchCurrentPos{}, touchDelta{};
  float touchStartTime = 0, touchEndTime = 0, touchDuration = 0;
  Vec3 targetPosition{};
  Vec3 leftAndRightPosition{};
  bool hasAddScored = false;
  int hasMoveNum = 0;
};

// The cell rule of the occupancy tests: column by nearest integer (halves to even), row by the
// upper of two rows until within 0.1 of the lower one. Exposed for tests.
int CellColumn(float x);
int CellRow(float y);

}  // namespace cw
