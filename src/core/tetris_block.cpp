/*
 * Runs a piece from its start until its blocks settle in grids that all pieces share. Each tick
 * reads input, which may move the target place, then runs the fall timer, which lowers the target
 * or counts down to the lock, and last glides the seen height after the target. Moves and fall
 * steps change the target first, test it with Valid and undo the change if it does not fit. A lock
 * fills the grid, clears and scores full rows, tests for game over and asks for the next piece, in
 * that order.
 */
#include "core/tetris_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "core/clear_effect.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "fx/feedback.h"
#include "fx/line_parent.h"
#include "platform/gesture.h"
#include "save/level.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

TetrisBlock::Grid TetrisBlock::gridN;
TetrisBlock::Grid TetrisBlock::gridS;
TetrisBlock::Grid TetrisBlock::gridW;
TetrisBlock::Grid TetrisBlock::gridE;

namespace {

// The speeds that give a landing shake, and the shake of each.
constexpr float kDropSpeed = 40;
// Reached when fallTime is 0.4 at Start, as 1 / 0.4 = 2.5; the default of 0.8 gives 1.25 and no
// shake.
constexpr float kNormalSpeed = 2.5f;

// The last step returns the target itself, not a value just short of it, so that Arrived can
// become true.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

int CellColumn(float x) {
  return RoundToInt(x);
}

// Example: 7.05 reads as row 7, but 7.3 and 7.95 as row 8. A piece gliding down holds the upper
// row until it has almost left it, and a height just under a whole number still reads as that
// number.
int CellRow(float y) {
  float f = y - std::floor(y);
  return static_cast<int>(f > 0.1f ? std::ceil(y) : std::floor(y));
}

// ---- Grids ---------------------------------------------------------------------------------

TetrisBlock::Grid& TetrisBlock::GridOf(int plane) {
  switch (plane) {
    case kPlaneE:
      return gridE;
    case kPlaneS:
      return gridS;
    case kPlaneW:
      return gridW;
    default:
      return gridN;
  }
}

const TetrisBlock::Grid& TetrisBlock::GetGrid(int plane) {
  return GridOf(plane);
}

// A block outside the grid is skipped, so no occupancy test or row check ever sees it. A taken
// cell is overwritten, which is why LockTetromino tests the place first.
void TetrisBlock::SettleBlock(int plane, int column, int row, Transform& block) {
  if (column < 0 || column >= width || row < 0 || row >= height) return;
  GridOf(plane)[static_cast<size_t>(column)][static_cast<size_t>(row)] = &block;
}

void TetrisBlock::ClearWell(int plane) {
  for (auto& column : GridOf(plane))
    for (auto& cell : column) {
      if (Transform* b = cell.Get()) b->gameObject().engine().Destroy(b->gameObject());
      cell = nullptr;
    }
}

void TetrisBlock::ResetGrids() {
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    for (auto& column : GridOf(plane))
      for (auto& cell : column) cell = nullptr;
}

bool& TetrisBlock::LandedFlag(int plane) {
  switch (plane) {
    case kPlaneE:
      return isLockingE;
    case kPlaneS:
      return isLockingS;
    case kPlaneW:
      return isLockingW;
    default:
      return isLockingN;
  }
}

bool TetrisBlock::landed(int plane) const {
  return const_cast<TetrisBlock*>(this)->LandedFlag(plane);
}

int TetrisBlock::Plane() const {
  const SpawnTetromino* s = spawnTetromino.Get();
  return s ? s->plane : kPlaneN;
}

float TetrisBlock::Volume() const {
  return level ? level->volume : 1.0f;
}

// Tests a place where the piece need not be yet: each block's offset from the piece's origin is
// added to the reference position. With the origin at height 7.4, a block at 8.4 and a target
// height of 7, the block is tested in row 8. Move and Down both read the target, so callers shift
// it before the call.
bool TetrisBlock::Valid(int plane, Test test) {
  const Grid& grid = GridOf(plane);
  Vec3 origin = transform().Position();
  const Vec3& ref = test == Test::MoveTransform ? leftAndRightPosition : targetPosition;
  for (Transform* block : transform().Children()) {
    Vec3 p = block->Position();
    int column = CellColumn((p.x - origin.x) + ref.x);
    int row = CellRow((p.y - origin.y) + ref.y);
    bool inside = column >= 0 && column < width && row >= 0 && row < height;
    bool occupied =
        inside && grid[static_cast<size_t>(column)][static_cast<size_t>(row)].Get() != nullptr;
    // The fit test counts a cell outside the grid as free, so that a lift always ends.
    if (test == Test::Switch) {
      if (occupied) return false;
    } else if (!inside || occupied) {
      return false;
    }
  }
  return true;
}

// ---- Set-up and tick -----------------------------------------------------------------------

void TetrisBlock::Start() {
  Engine& e = engine();
  spawnTetrominoObj = e.Find("Spawner");
  if (spawnTetrominoObj) spawnTetromino = spawnTetrominoObj->GetComponent<SpawnTetromino>();
  centerObj = e.Find("Center");
  gameManagerObj = e.Find("GameManager");
  if (gameManagerObj) gameManager = gameManagerObj->GetComponent<GameManager>();
  lineParentObj = e.Find("LineParent");
  if (lineParentObj) lineParent = lineParentObj->GetComponent<LineParent>();
  levelObj = e.Find("Level");
  if (levelObj) level = levelObj->GetComponent<Level>();
  if (GameObject* f = e.Find("Feedback")) feedback = f->GetComponent<Feedback>();
  targetPosition = leftAndRightPosition = transform().Position();
  speed = 1 / fallTime;
  DrawLine();
}

void TetrisBlock::Tick() {
  ReadInput();
  // A hub turn that gave no spin reaction (a tap that slipped down past the piece's own
  // threshold, a touch that began before this piece existed) can leave the piece's place on
  // settled blocks of the new well: it rises out of them as after a spin.
  if (!Valid(Plane(), Test::Switch)) ToSpinMain();
  // Timer part.
  leftAndRightPosition.y = transform().Position().y;
  float dt = engine().time().deltaTime();
  nowTimer += dt;
  RegularDrop();
  if (!enabled || gameObject().destroyPending()) return;  // locked or removed in this step
  Vec3 p = transform().Position();
  float h = MoveTowards(p.y, targetPosition.y, speed * dt);
  transform().SetPosition({targetPosition.x, h, p.z});
}

void TetrisBlock::DrawLine() {
  LineParent* lines = lineParent.Get();
  if (!lines) return;
  for (Transform* block : transform().Children()) lines->startPoints.push_back(block);
}

// ---- Fall step, landing and lock -----------------------------------------------------------

void TetrisBlock::RegularDrop() {
  // Only a step that succeeds resets previousTime. Once the piece rests, this test therefore
  // passes on every tick, and the countdown below runs each frame instead of once per interval.
  if (!(nowTimer - previousTime > fallTime)) return;
  int plane = Plane();
  targetPosition.y -= 1;
  if (Valid(plane, Test::Down)) {
    // Falling on, for example after sliding off an edge, cancels the landing, so the next one gets
    // the full lock delay.
    LandedFlag(plane) = false;
    previousTime = nowTimer;
    return;
  }
  targetPosition.y += 1;
  float dt = engine().time().deltaTime();
  // Each well has its own landed flag, but lockTimer is shared: after a turn into a well where the
  // piece has not landed yet, the countdown starts afresh on arrival.
  bool& landedHere = LandedFlag(plane);
  if (landedHere) {
    lockTimer -= dt;
  } else if (Arrived()) {
    landedHere = true;
    // With a lockDelay of 0 the timer falls below zero in this same tick, and the piece locks on
    // landing unless the hub is spinning.
    lockTimer = lockDelay;
    CameraShake();
    lockTimer -= dt;
  }
  bool spinning = spawnTetromino && spawnTetromino->isSpinning;
  // A piece locks only where it rests: after a lift it may still be gliding up to its target
  // when a countdown that ran out during a turn would lock it.
  if (lockTimer < 0 && !spinning && Arrived()) LockTetromino(plane);
}

// The limit is a squared distance, so it stands for 0.00001 units. The glide comes after
// RegularDrop in a tick, so an arrival is noticed one tick later.
bool TetrisBlock::Arrived() const {
  return SqrMagnitude(transform().Position() - targetPosition) < 1e-10f;
}

void TetrisBlock::CameraShake() {
  float duration = 0, strength = 0;
  if (speed == kDropSpeed) {
    duration = 0.3f;
    strength = 0.12f;
  } else if (speed == kNormalSpeed) {
    duration = 0.15f;
    strength = 0.06f;
  }
  // Reduced motion keeps the camera still; the shake still runs (and draws its random
  // directions), so the game deals the same pieces either way.
  if (engine().reducedMotion()) strength = 0;
  if (duration > 0)
    if (Camera* cam = engine().MainCamera()) {
      // A shake still running is finished first, so the camera never drifts from its place.
      engine().tweens().Complete(cam->gameObject(), Tween::Kind::Shake);
      engine().tweens().Play(ShakePositionTween(cam->transform(), ShakeDef{.duration = duration,
                                                                           .strength = strength,
                                                                           .vibrato = 10,
                                                                           .randomness = 90,
                                                                           .snapping = false,
                                                                           .fadeOut = true}));
    }
  PlaySound(SoundGlobal::LuoDi, Volume(), 2);
}

void TetrisBlock::LockTetromino(int plane) {
  // The blocks go into the free cells of the piece's place, never over settled ones, and are
  // drawn exactly there.
  if (!Valid(plane, Test::Switch)) {
    // The lift clears the landed flag, so the piece must glide up and land again before it can
    // lock.
    ToSpinMain();
    return;
  }
  Vec3 p = transform().Position();
  // AddToGrid takes the cells from the blocks' world positions, so the piece has to stand on its
  // target first.
  transform().SetPosition({targetPosition.x, targetPosition.y, p.z});
  for (int i = 0; i < transform().ChildCount(); ++i)
    if (auto* trail = transform().GetChild(i).gameObject().GetComponent<TrailRenderer>())
      trail->enabled = false;
  AddToGrid(plane);
  if (centerObj) transform().SetParent(&centerObj->transform(), true);
  gameObject().SetTag("Untagged");
  if (LineParent* lines = lineParent.Get()) lines->startPoints.clear();
  if (Feedback* f = feedback.Get()) f->Locked();
  // Rows are cleared before the game-over test, so a lock that reaches too high is still saved if
  // the clears bring its blocks down far enough.
  ChecckForLines(plane);
  IFGameOver(plane);
  // AddScore sets hasAddScored. A lock that cleared nothing ends the chain, and the next cleared
  // row counts with combo 1 again.
  if (!hasAddScored)
    if (GameManager* gm = gameManager.Get()) gm->combo = 1.0f;
  GameStats::PieceLocked(hasAddScored);
  enabled = false;
  // Settled, the piece is only the holder of its blocks: once they are all cleared (and the
  // effects it runs for them are over) it goes, instead of staying behind for the whole game.
  gameObject().ReleaseWhenEmpty();
  if (auto* spawner = engine().FindComponent<SpawnTetromino>()) spawner->StartNewTetrominoProcess();
  LandedFlag(plane) = false;
  lockTimer = 0;
}

void TetrisBlock::AddToGrid(int plane) {
  for (Transform* block : transform().Children()) {
    Vec3 p = block->Position();
    SettleBlock(plane, RoundToInt(p.x), RoundToInt(p.y), *block);
  }
}

// Settled blocks stand at whole heights: row 10 at 10.0 passes, row 11 at 11.0 loses. The extra
// 0.1 absorbs small rounding errors.
void TetrisBlock::IFGameOver(int plane) {
  GameManager* gm = gameManager.Get();
  const Grid& grid = GridOf(plane);
  for (int c = 0; c < width; ++c)
    for (int r = 0; r < height; ++r)
      if (const Transform* b = grid[static_cast<size_t>(c)][static_cast<size_t>(r)].Get())
        if (static_cast<double>(b->Position().y) > 10.1 && gm) gm->GameOver();
}

void TetrisBlock::DestroySelf() {
  if (auto* spawner = engine().FindComponent<SpawnTetromino>()) spawner->StartNewTetrominoProcess();
  engine().Destroy(gameObject());
}

// ---- Line clearing -------------------------------------------------------------------------

void TetrisBlock::ChecckForLines(int plane) {
  // Goes from the top down, because a clear pulls everything above it down by one. With rows 2 and
  // 3 full, an upward loop would clear row 2, bring row 3 down to 2 and move on to 3, leaving a
  // full row behind.
  for (int i = height - 1; i >= 0; --i) {
    if (!HasLine(plane, i)) continue;
    DeleteLine(plane, i);
    RowDown(plane, i);
    int before = gameManager ? gameManager->score : 0;
    AddScore(plane);
    if (Feedback* f = feedback.Get())
      f->RowCleared(i, gameManager ? gameManager->score - before : 0);
    PlaySound(SoundGlobal::XiaoChu, Volume(), 3);
  }
}

bool TetrisBlock::HasLine(int plane, int i) {
  const Grid& grid = GridOf(plane);
  for (int c = 0; c < width; ++c)
    if (!grid[static_cast<size_t>(c)][static_cast<size_t>(i)]) return false;
  return true;
}

void TetrisBlock::DeleteLine(int plane, int i) {
  Grid& grid = GridOf(plane);
  for (int c = 0; c < width; ++c) RemoveBlockWithEffect(grid, c, i);
}

// An empty cell is passed over, which lets DeleteAll sweep the whole grid. Position, rotation and
// colour must be read before the block is destroyed.
void TetrisBlock::RemoveBlockWithEffect(Grid& grid, int column, int row) {
  Ref<Transform>& cell = grid[static_cast<size_t>(column)][static_cast<size_t>(row)];
  Transform* block = cell.Get();
  if (!block) return;
  Engine& e = engine();
  Vec3 p = block->Position();
  Quat q = block->Rotation();
  Ref<GameObject> particle, light;
  if (particleSystemObj)
    particle = &e.Instantiate(particleSystemObj, p, q * Quat::Euler(-90, 0, 0));
  if (blockLightObj) light = &e.Instantiate(blockLightObj, p, q);
  if (light && e.reducedMotion())
    if (auto* r = light->GetComponent<Renderer>()) r->material.color.a *= Access::kReducedFlash;
  if (particle)
    if (auto* ps = particle->GetComponent<ParticleSystem>()) {
      ps->useUnscaledTime = true;
      // The burst takes the colour of the block it replaces.
      if (auto* sprite = block->gameObject().GetComponent<SpriteRenderer>()) {
        ps->def.color = sprite->color;
        ps->def.endColor = sprite->color.WithAlpha(0);
      }
    }
  StartRoutine(DestroyAfterRealTimeDelay(particle, 0.8f));
  StartRoutine(DestroyAfterRealTimeDelay(light, 0.7f));
  Ref<Renderer> rend = light ? light->GetComponent<Renderer>() : nullptr;
  StartRoutine(FadeOutCoroutine(rend, 0.2f));
  // Should this piece be removed before the effect has ended, the effect ends on its own.
  double now = e.time().realtimeAsDouble();
  if (particle) particle->AddComponent<ClearEffectGuard>(gameObject(), now + 0.8, 0.0f);
  if (light) light->AddComponent<ClearEffectGuard>(gameObject(), now + 0.7, 0.2f);
  e.Destroy(block->gameObject());
  // Emptied here, so the RowDown that follows a cleared row finds the cell free, whenever the
  // engine really removes the object.
  cell = nullptr;
}

void TetrisBlock::RowDown(int plane, int i) {
  Grid& grid = GridOf(plane);
  // Works upward, so the cell below each block has already been vacated: after a clear of row 4,
  // row 5 moves to 4, then row 6 to 5. The grid entry and the seen block move together.
  for (int y = i; y < height; ++y)
    for (int c = 0; c < width; ++c) {
      auto& column = grid[static_cast<size_t>(c)];
      Transform* b = column[static_cast<size_t>(y)].Get();
      if (!b || y == 0) continue;
      column[static_cast<size_t>(y - 1)] = b;
      column[static_cast<size_t>(y)] = nullptr;
      b->Translate({0, -1, 0});
    }
}

void TetrisBlock::DeleteAll(int plane) {
  Grid& grid = GridOf(plane);
  for (int r = height - 1; r >= 0; --r)
    for (int c = 0; c < width; ++c) RemoveBlockWithEffect(grid, c, r);
}

// The reference is passed by value because the routine outlives the call that starts it. An object
// that is already gone is left alone.
Routine TetrisBlock::DestroyAfterRealTimeDelay(Ref<GameObject> obj, float delay) {
  double t0 = engine().time().realtimeAsDouble();
  while (engine().time().realtimeAsDouble() < t0 + delay) co_await NextFrame();
  if (GameObject* o = obj.Get()) engine().Destroy(*o);
}

Routine TetrisBlock::FadeOutCoroutine(Ref<Renderer> rend, float fadeDuration) {
  if (!rend) co_return;
  Color color = rend->material.color;
  while (color.a > 0) {
    // A long frame ends the fade at nothing, not below it.
    color.a = std::max(0.0f, color.a - engine().time().unscaledDeltaTime() / fadeDuration);
    Renderer* r = rend.Get();
    if (!r) co_return;
    r->material.color = color;
    co_await NextFrame();
  }
}

// ---- Scoring -------------------------------------------------------------------------------

void TetrisBlock::AddScore(int plane) {
  GameManager* gm = gameManager.Get();
  if (!gm) return;
  float* own = plane == kPlaneE   ? &gm->scoreCoefficientE
               : plane == kPlaneS ? &gm->scoreCoefficientS
               : plane == kPlaneW ? &gm->scoreCoefficientW
                                  : &gm->scoreCoefficientN;
  // Example: a multiplier of 1.3 with combo 2 gives 1.3 * 10 * 2 = 26 points. At the caps of 2.0
  // and 5 a row brings 100, the top case in ShowGetScore.
  float product = *own * 10.0f;
  product = product * gm->combo;
  int points = RoundToInt(product);
  gm->score += points;
  gm->residualScore = gm->levelScore - gm->score;
  gm->ShowResidualScore();
  if (gm->combo < 5) gm->combo += 1;
  // The scoring well now loses 0.2 and the other three gain 0.1 each, so staying in one well
  // lowers its multiplier row by row.
  hasAddScored = true;
  *own += -0.2f;
  for (float* other : {&gm->scoreCoefficientE, &gm->scoreCoefficientS, &gm->scoreCoefficientW,
                       &gm->scoreCoefficientN})
    if (other != own) *other += 0.1f;
  FixScoreCoefficient();
  ShowGetScore(points);
  engine().access().Say(
      "Row cleared: " + std::to_string(points) + " points" +
      (gm->residualScore > 0 ? ", " + std::to_string(gm->residualScore) + " to go." : "."));
  GameStats::RowScored(plane);
}

// Example: E at 0.6 and the others at 1.0, then a row in E: AddScore makes them 0.4 and 1.1. The
// floor lifts E to 0.5 and takes 0.1 from S and N, which end at 1.0, while W keeps 1.1.
void TetrisBlock::FixScoreCoefficient() {
  GameManager* gm = gameManager.Get();
  if (!gm) return;
  float& e = gm->scoreCoefficientE;
  float& s = gm->scoreCoefficientS;
  float& w = gm->scoreCoefficientW;
  float& n = gm->scoreCoefficientN;
  // Each well below the floor takes 0.1 from its two neighbours; tests in this exact order.
  if (e < 0.5f) {
    e = 0.5f;
    s -= 0.1f;
    n -= 0.1f;
  }
  if (e > 2.0f) e = 2.0f;
  if (s < 0.5f) {
    s = 0.5f;
    w -= 0.1f;
    e -= 0.1f;
  }
  if (s > 2.0f) s = 2.0f;
  if (w < 0.5f) {
    w = 0.5f;
    s -= 0.1f;
    n -= 0.1f;
  }
  if (w > 2.0f) w = 2.0f;
  if (n < 0.5f) {
    n = 0.5f;
    w -= 0.1f;
    e -= 0.1f;
  }
  if (n > 2.0f) n = 2.0f;
  auto label = [](float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "X%.1f", static_cast<double>(v));
    return std::string(buf);
  };
  for (auto [text, value] :
       {std::pair{&gm->scoreCoefficientEText, e}, std::pair{&gm->scoreCoefficientSText, s},
        std::pair{&gm->scoreCoefficientWText, w}, std::pair{&gm->scoreCoefficientNText, n}})
    if (TextMesh* t = text->Get()) t->text = label(value);
  // Asked after every cleared row; AddScore has already updated residualScore by then.
  gm->Win();
}

// A score under 10, such as 0.5 * 10 * 1 = 5, gets no praise and leaves the texts as they are.
void TetrisBlock::ShowGetScore(int score) {
  const char* praise = nullptr;
  if (score >= 10 && score <= 19)
    praise = "Good!";
  else if (score >= 20 && score <= 39)
    praise = "Great!";
  else if (score >= 40 && score <= 49)
    praise = "Amazing!";
  else if (score >= 50 && score <= 59)
    praise = "Excellent!";
  else if (score >= 60 && score <= 79)
    praise = "Crazy!";
  else if (score >= 80 && score <= 99)
    praise = "Unbelievable!";
  else if (score == 100)
    praise = "Are You God?";
  GameManager* gm = gameManager.Get();
  if (!praise || !gm) return;
  for (const Ref<GameObject>* o : {&gm->getScore00, &gm->getScore01})
    if (GameObject* g = o->Get())
      if (Text* t = g->GetComponent<Text>()) t->text = praise;
  gm->ShowGetScoreText();
}

// ---- Controls ------------------------------------------------------------------------------

void TetrisBlock::ReadInput() {
  const Input& in = engine().input();
  // The mouse's turn (a right-click, a click on the hub) counts as Q.
  bool mouseTurn = spawnTetromino && spawnTetromino->mouseTurn();
  if (in.GetKeyDown(Key::Q) || in.GetKeyDown(Key::Up) || mouseTurn) ToSpin();
  // Desktop keys: the arrows move and drop, Space drops too.
  if (in.GetKeyDown(Key::Left)) ToLeft();
  if (in.GetKeyDown(Key::Right)) ToRight();
  if (in.GetKeyDown(Key::Down) || in.GetKeyDown(Key::Space)) Todown();

  const MouseState& mouse = in.mouse();
  if (mouse.down) {
    touchStartPos = mouse.position;
  } else if (mouse.held) {
    touchCurrentPos = mouse.position;
    touchDelta = touchCurrentPos - touchStartPos;
    Swipe();
  }

  if (in.touchCount() > 0) {
    const Touch& touch = in.GetTouch(0);
    if (in.IsPointerOverUI(touch.fingerId)) return;
    float clock = engine().time().time();
    switch (touch.phase) {
      case TouchPhase::Began:
        touchStartPos = touch.position;
        touchStartTime = clock;
        // A touch that never moves has no Moved phase, so without this reset the tap test would
        // see the previous touch's distance.
        touchDelta = {0, 0};
        break;
      case TouchPhase::Moved:
        touchCurrentPos = touch.position;
        touchDelta = touchCurrentPos - touchStartPos;
        Swipe();
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        touchEndTime = clock;
        touchDuration = touchEndTime - touchStartTime;
        bool paused = gameManager && gameManager->gamePause;
        if (!paused && gesture::EndsAsTap(touch.phase, touchDuration, touchDelta,
                                          gesture::PieceStep(in.screenHeight())))
          ToSpin();
        break;
      }
      case TouchPhase::Stationary:
        break;
    }
  }
}

void TetrisBlock::Swipe() {
  const Input& in = engine().input();
  float dx = touchDelta.x, dy = touchDelta.y;
  auto w = static_cast<float>(gesture::PieceStep(in.screenWidth()));
  auto h = static_cast<float>(gesture::PieceStep(in.screenHeight()));
  if (std::fabs(dx) > std::fabs(dy)) {
    if (dx > w) {
      ToRight();
      // The next step is measured from here, so one long drag can cross several columns. A refused
      // step keeps the old start and is tried again as the drag goes on.
      if (hasMoveNum == 1) touchStartPos = touchCurrentPos;
    } else if (dx < -w) {
      ToLeft();
      if (hasMoveNum == 1) touchStartPos = touchCurrentPos;
    }
  } else if (dy < -h) {
    Todown();
  }
}

void TetrisBlock::MoveSideways(int step) {
  if (gameManager && gameManager->gamePause) return;
  auto d = static_cast<float>(step);
  targetPosition.x += d;
  leftAndRightPosition.x += d;
  hasMoveNum = 1;
  int plane = Plane();
  // The target row and the seen row differ during a glide, and the piece must fit in both;
  // otherwise it would be seen passing through settled blocks.
  if (Valid(plane, Test::Move) && Valid(plane, Test::MoveTransform)) {
    MoveSoundOnX();
  } else {
    hasMoveNum = 0;
    targetPosition.x -= d;
    leftAndRightPosition.x -= d;
  }
}

void TetrisBlock::Todown() {
  if (!(gameManager && gameManager->gamePause)) {
    // A dropped piece keeps 0.8 s after landing in which it can still be slid. Speed and interval
    // match: 1 / 0.025 = 40.
    lockDelay = 0.8f;
    speed = 40;
    fallTime = 0.025f;
  }
  for (Transform* block : transform().Children())
    if (auto* trail = block->gameObject().GetComponent<TrailRenderer>()) trail->enabled = true;
}

void TetrisBlock::ToSpin() {
  if (gameManager && gameManager->gamePause) return;
  ToSpinMain();
  PlaySound(SoundGlobal::XuanZhuan, Volume(), 2);
}

// Raises the target until no block overlaps: a flat piece at target 3, with settled blocks under
// it in rows 3 and 4, ends at 5. Only the target jumps; Tick glides the piece up to it. A piece
// that already fits keeps its speed and its landing.
void TetrisBlock::ToSpinMain() {
  int plane = Plane();
  while (!Valid(plane, Test::Switch)) {
    LandedFlag(plane) = false;
    targetPosition.y += 1;
    speed = 50;
    fallTime = 0.02f;
  }
}

void TetrisBlock::MoveSoundOnX() {
  static const char* const kNotes[] = {SoundGlobal::Fa, SoundGlobal::So, SoundGlobal::La,
                                       SoundGlobal::Xi, SoundGlobal::Do};
  // The note follows the column of the piece's origin after the move; outside columns 0 to 4 the
  // move is silent.
  auto column = static_cast<int>(std::trunc(targetPosition.x));
  if (column >= 0 && column < 5) PlaySound(kNotes[column], Volume(), 2);
}

}  // namespace cw
