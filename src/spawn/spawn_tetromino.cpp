/*
 * Runs a release cycle beside an input loop that turns the hub. NewTetromino builds the falling
 * piece from nextTetromino, removes the preview that announced it, then has NextTetromino choose
 * and show another. A later request goes through StartNewTetrominoProcess, whose routine waits out
 * the glide and calls NewTetromino again. Tick reads the mouse, the keys and the first touch and
 * passes accepted requests to Spin, which moves plane on at once and holds isSpinning until the
 * turn's tween ends, so that turns do not overlap.
 */
#include "spawn/spawn_tetromino.h"

#include <cmath>

#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "platform/gesture.h"
#include "platform/render.h"

namespace cw {

namespace {
constexpr float kTurnSeconds = 0.15f;
}  // namespace

void SpawnTetromino::Start() {
  NewTetromino();
  plane = 4;
  if (GameObject* hub = center.Get(); hub && hub->transform().ChildCount() > 0) {
    Transform& lines = hub->transform().GetChild(0);
    centerLine = &lines;
    Ref<Transform>* slots[] = {&centerLineE, &centerLineS, &centerLineW, &centerLineN};
    // The order of the children is the binding: child 0 becomes the line of plane 1 and child 3
    // that of plane 4. With fewer than four, the rest stay empty and Spin skips them.
    for (int i = 0; i < 4 && i < lines.ChildCount(); ++i) *slots[i] = &lines.GetChild(i);
  }
}

Transform* SpawnTetromino::CenterLine(int p) const {
  switch (p) {
    case kPlaneE:
      return centerLineE.Get();
    case kPlaneS:
      return centerLineS.Get();
    case kPlaneW:
      return centerLineW.Get();
    case kPlaneN:
      return centerLineN.Get();
    default:
      return nullptr;
  }
}

bool SpawnTetromino::OnHub(Vec2 screenPoint) const {
  const GameObject* hub = center.Get();
  const Camera* cam = engine().MainCamera();
  if (!hub || !cam) return false;
  const Input& in = engine().input();
  Vec3 world = cam->ScreenToWorld(screenPoint, in.screenWidth(), in.screenHeight());
  const Transform& t = hub->transform();
  // Measured in the hub's own axes, so that the square test holds in the middle of a turn: with
  // the hub at 45 degrees, a point 3 units to the right of its centre becomes about 2.1 on both
  // axes and counts as on it.
  Vec3 local = t.Rotation().Inverse() * (world - t.Position());
  constexpr float kHalf = 2.5f;  // the hub is 5 cells square
  return std::fabs(local.x) <= kHalf && std::fabs(local.y) <= kHalf;
}

bool SpawnTetromino::MouseTurnRequested() {
  const Input& in = engine().input();
  const MouseState& m = in.mouse();
  if (m.rightDown && !in.IsMouseOverUI()) return true;
  float clock = engine().time().time();
  if (m.down) {
    mouseDownPos_ = m.position;
    mouseDownTime_ = clock;
    mouseDownOnHub_ = !in.IsMouseOverUI() && OnHub(m.position);
  }
  // A click, not a drag: on its whole way it stays within what would move the piece a column
  // or drop it, so a drag that comes back to the hub is no click.
  if (m.held || m.up) {
    Vec2 d = m.position - mouseDownPos_;
    if (std::fabs(d.x) > static_cast<float>(gesture::PieceStep(in.screenWidth())) ||
        std::fabs(d.y) > static_cast<float>(gesture::PieceStep(in.screenHeight())))
      mouseDownOnHub_ = false;
  }
  if (!m.up) return false;
  // The release is tested against the hub again because a press near the edge can slip off it
  // without leaving the allowed step.
  bool click = mouseDownOnHub_ && clock - mouseDownTime_ < gesture::kLongestTap &&
               !in.IsMouseOverUI() && OnHub(m.position);
  mouseDownOnHub_ = false;
  return click;
}

void SpawnTetromino::Tick() {
  const Input& in = engine().input();
  // Stored ahead of the pause and spin checks, so mouseTurn() reports a request even in a frame
  // when the hub does not answer it.
  mouseTurn_ = MouseTurnRequested();
  bool paused = gameManager && gameManager->gamePause;
  // The keys and the mouse, like taps, turn nothing while the game flow holds the game still:
  // a turn made under a panel would change the well under the piece unseen.
  if ((in.GetKeyDown(Key::Q) || in.GetKeyDown(Key::Up) || mouseTurn_) && !isSpinning && !paused)
    Spin();
  if (in.touchCount() == 0) return;
  const Touch& touch = in.GetTouch(0);
  if (in.IsPointerOverUI(touch.fingerId)) return;
  float clock = engine().time().time();
  auto w = static_cast<float>(gesture::HubStep(in.screenWidth()));
  switch (touch.phase) {
    case TouchPhase::Began:
      touchStartPos = touch.position;
      touchStartTime = clock;
      touchDelta = {0, 0};
      hasHorizontalSwipe = false;
      break;
    case TouchPhase::Moved: {
      touchCurrentPos = touch.position;
      touchDelta = touchCurrentPos - touchStartPos;
      float dx = touchDelta.x, dy = touchDelta.y;
      // With w at 40, a move of (50, 30) is a swipe and (50, 60) is not. The mark lasts until the
      // next Began, so a finger that slides back cannot end as a tap.
      if (std::fabs(dx) > std::fabs(dy) && (dx > w || dx < -w)) {
        hasHorizontalSwipe = true;
        touchStartPos = touchCurrentPos;  // further sideways movement counts from here
      }
      break;
    }
    case TouchPhase::Stationary:
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: {
      touchEndTime = clock;
      touchDuration = touchEndTime - touchStartTime;
      if (!paused && !hasHorizontalSwipe && !isSpinning &&
          gesture::EndsAsTap(touch.phase, touchDuration, touchDelta,
                             gesture::HubStep(in.screenHeight())))
        Spin();
      break;
    }
  }
}

void SpawnTetromino::Spin() {
  // Turns go 4, 3, 2, 1 and back to 4; entry 0 only fills the unused index.
  static const int kNext[] = {0, 4, 1, 2, 3};  // plane -> plane after a turn
  // A plane outside 1 to 4 (which play never gives) keeps its value and indicators; the hub
  // still turns.
  if (plane >= 1 && plane <= 4) {
    int next = kNext[plane];
    if (Transform* old = CenterLine(plane)) old->gameObject().SetActive(false);
    if (Transform* shown = CenterLine(next)) shown->gameObject().SetActive(true);
    plane = next;
  }
  isSpinning = true;
  if (GameObject* hub = center.Get()) {
    // The tween may outlive the spawner, so the callback holds a Ref and tests it before touching
    // the flag.
    Ref<SpawnTetromino> self = this;
    engine().tweens().Play(RotateAddTween(hub->transform(), {0, 0, 1}, 90,
                                          TweenDef{.duration = kTurnSeconds, .onComplete = [self] {
                                                     if (self) self->isSpinning = false;
                                                   }}));
  } else {
    // No tween will lower the flag here; left up, it would block every later turn.
    isSpinning = false;
  }
}

void SpawnTetromino::NewTetromino() {
  if (tetrominoes.empty()) return;
  int index = nextTetromino >= 0 && nextTetromino < static_cast<int>(tetrominoes.size())
                  ? nextTetromino
                  : 0;
  GameObject& piece = engine().Instantiate(tetrominoes[static_cast<size_t>(index)]);
  piece.transform().SetParent(nullptr, false);
  piece.transform().SetPosition(kSpawnPoint);
  piece.transform().SetRotation(Quat::Identity());
  piece.SetTag("Block");
  // NextTetromino must come after the piece is made, since it overwrites nextTetromino, the index
  // the piece was built from.
  DeleteOldNextTetromino();
  NextTetromino();
}

void SpawnTetromino::NextTetromino() {
  if (tetrominoes.empty()) return;
  int count = static_cast<int>(tetrominoes.size());
  int i;
  if (!scriptedChoices.empty()) {
    i = scriptedChoices.front();
    scriptedChoices.pop_front();
    // A scripted index outside the list becomes template 0 rather than being dropped: with 7
    // templates, 7 and -1 both give 0.
    if (i < 0 || i >= count) i = 0;
  } else {
    i = engine().random().Range(0, count);
  }
  nextTetromino = i;
  GameObject& preview = engine().Instantiate(tetrominoes[static_cast<size_t>(i)]);
  newTetrominoInstance = &preview;
  preview.transform().localScale = {kPreviewScale, kPreviewScale, kPreviewScale};
  preview.transform().SetPosition(transform().Position());
  preview.transform().SetRotation(Quat::Identity());
  if (GameObject* holder = spawnerObj.Get()) preview.transform().SetParent(&holder->transform());
  if (auto* block = preview.GetComponent<TetrisBlock>()) block->enabled = false;
}

void SpawnTetromino::DeleteOldNextTetromino() {
  GameObject* holder = spawnerObj.Get();
  if (!holder) return;
  // The first child that is not already on its way out is the current preview.
  for (Transform* child : holder->transform().Children())
    if (!child->gameObject().destroyPending()) {
      engine().Destroy(child->gameObject());
      return;
    }
}

void SpawnTetromino::StartNewTetrominoProcess() {
  if (GameObject* preview = newTetrominoInstance.Get())
    engine().tweens().Play(PreviewGlide(preview->transform()));
  StartRoutine(NewTetrominoCoroutine());
}

Sequence SpawnTetromino::PreviewGlide(Transform& t) {
  Sequence seq;
  seq.Insert(0, MoveTween(t, kSpawnPoint, TweenDef{.duration = 0.25f, .snapping = false}))
      .Insert(0, ScaleTween(t, {1, 1, 1}, TweenDef{.duration = 0.25f}))
      .Insert(0, RotateTween(t, {0, 0, 7}, TweenDef{.duration = 0.2f}))
      .Insert(0.25f, RotateTween(t, {0, 0, 0}, TweenDef{.duration = 0.05f}));
  return seq;
}

Routine SpawnTetromino::NewTetrominoCoroutine() {
  // Matches the glide's 0.25 + 0.05 s, so the upright, full-size preview is swapped for the real
  // piece in the same place. A shorter wait would destroy the preview in mid-glide.
  co_await WaitForSeconds(0.3f);
  NewTetromino();
}

}  // namespace cw
