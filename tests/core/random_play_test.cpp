// Random play through the real input path (keys, touches, drags, the bombs, pauses, focus loss
// and the panels' buttons), from several seeds and thousands of pieces each. After every frame
// the board must be whole: every settled block on screen is in exactly one cell of its well,
// every filled cell holds a block drawn at that cell, and the falling piece's place overlaps
// no settled block. Frames vary in length so that locks, turns and lifts meet at every timing.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/board_check.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::BoardProblem;
using testing::Game;

// A player who presses at random: each frame may start a gesture, press a key or a button.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

  // Queues the input of the next frame and returns its length in seconds.
  double Next(Game& game, GameManager* gm) {
    const int w = game.backend().width(), h = game.backend().height();
    if (gm && gm->gameOverObj && gm->gameOverObj->activeSelf() && Chance(5))
      game.Click("Restart");
    else if (gm && gm->gameWinObj && gm->gameWinObj->activeSelf() && Chance(5))
      game.Click("Restart2");
    else if (gm && gm->shuoMingShuObj && gm->shuoMingShuObj->activeSelf() && Chance(5))
      game.Click("Read");  // after a reset of the progress, level 1 opens with them
    else if (game.engine().activeScene() == kStartScene && Chance(5))
      game.Click("Start");  // a tap on the pause panel's exit led to the title screen
    else if (gm && gm->gamePause && Chance(3))
      game.Key(Key::Escape);  // resumes a pause or leaves the settings
    if (Chance(0.1)) game.Key(Key::Escape);
    if (Chance(0.05)) game.next().focus = false;
    if (Chance(0.4)) game.Click(Chance(50) ? "Boom" : "Boom2");
    if (Chance(2.5)) game.Key(Chance(50) ? Key::Q : Key::Up);
    if (Chance(4)) game.Key(Chance(50) ? Key::Left : Key::Right);
    // Most pieces are dropped soon after they appear, so that thousands of them lock quickly.
    if (Chance(20)) game.Key(Chance(50) ? Key::Down : Key::Space);
    Gesture(game, w, h);
    static const double kFrames[] = {1.0 / 60, 1.0 / 30, 1.0 / 15, 1.0 / 10};
    return kFrames[Below(4)];
  }

 private:
  bool Chance(double percent) { return Below(10000) < static_cast<uint32_t>(percent * 100); }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  // One touch at a time: a tap, a tap that slips down between the two thresholds, a sideways
  // or downward swipe, or a long hold; now and then a mouse drag instead.
  void Gesture(Game& game, int w, int h) {
    if (framesLeft_ == 0 && touching_) {
      game.TouchPhase(Chance(10) ? TouchPhase::Canceled : TouchPhase::Ended, at_.x, at_.y);
      touching_ = false;
      return;
    }
    if (touching_) {
      --framesLeft_;
      at_ = at_ + step_;
      game.TouchPhase(step_.x == 0 && step_.y == 0 ? TouchPhase::Stationary : TouchPhase::Moved,
                      at_.x, at_.y);
      return;
    }
    if (mouseFrames_ > 0) {
      --mouseFrames_;
      at_ = at_ + step_;
      game.next().mouse =
          MouseState{.held = mouseFrames_ > 0, .up = mouseFrames_ == 0, .position = at_};
      return;
    }
    if (!Chance(6)) return;
    // Well clear of the HUD's buttons at the top and the bottom of the screen.
    at_ = {static_cast<float>(w / 4 + static_cast<int>(Below(static_cast<uint32_t>(w / 2)))),
           static_cast<float>(h * 3 / 10 + static_cast<int>(Below(static_cast<uint32_t>(h / 3))))};
    const float sideways = static_cast<float>(w / 13), down = static_cast<float>(h / 13);
    switch (Below(6)) {
      case 0:  // a tap
        framesLeft_ = 1 + static_cast<int>(Below(4));
        step_ = {0, 0};
        break;
      case 1:  // a quick tap that slips down past the piece's threshold but not the hub's
        framesLeft_ = 2;
        step_ = {0, -(down + static_cast<float>(h / 12)) / 4};
        break;
      case 2:  // a sideways swipe
        framesLeft_ = 2 + static_cast<int>(Below(6));
        step_ = {(Chance(50) ? 1.0f : -1.0f) * sideways * 0.6f, 0};
        break;
      case 3:  // a downward swipe
        framesLeft_ = 3;
        step_ = {0, -down};
        break;
      case 4:  // a long hold
        framesLeft_ = 20;
        step_ = {0, 0};
        break;
      default:  // a mouse drag
        mouseFrames_ = 3 + static_cast<int>(Below(8));
        step_ = {(Chance(50) ? 1.0f : -1.0f) * sideways * 0.5f, Chance(30) ? -down / 2 : 0.0f};
        game.next().mouse = MouseState{.down = true, .held = true, .position = at_};
        return;
    }
    touching_ = true;
    game.TouchPhase(TouchPhase::Began, at_.x, at_.y);
  }

  std::mt19937 rng_;
  bool touching_ = false;
  int framesLeft_ = 0, mouseFrames_ = 0;
  Vec2 at_{}, step_{};
};

struct RandomPlayCase {
  const char* name;
  uint32_t seed;
  int pieces;
};
void PrintTo(const RandomPlayCase& c, std::ostream* os) {
  *os << c.name;
}

class RandomPlayTest : public ::testing::TestWithParam<RandomPlayCase> {};

// The objects looked at every frame, found again only when a scene load or a lock has taken
// them away (looking them up by name every frame would cost more than the frame).
struct Lookups {
  Ref<GameManager> manager;
  Ref<SpawnTetromino> spawner;
  Ref<GameObject> hub;
  Ref<TetrisBlock> piece;

  void Refresh(Game& game) {
    if (!manager) manager = game.manager();
    if (!spawner) spawner = game.spawner();
    if (!hub) hub = game.hub();
    TetrisBlock* p = piece.Get();
    if (!p || !p->enabled || p->gameObject().destroyPending()) piece = game.piece();
  }
};

TEST_P(RandomPlayTest, TheBoardStaysWholeAfterEveryFrame) {
  const RandomPlayCase& c = GetParam();
  // No sound files: decoding the music at every restart would cost more than the checks.
  Game game(testing::GameOptions{.soundFiles = false});
  RandomPlayer player(c.seed);
  Lookups found;
  int pieces = 0, locks = 0;
  const TetrisBlock* last = nullptr;
  for (long frame = 0; pieces < c.pieces && frame < 400L * c.pieces; ++frame) {
    found.Refresh(game);
    double dt = player.Next(game, found.manager.Get());
    game.Step(1, dt);
    found.Refresh(game);
    TetrisBlock* piece = found.piece.Get();
    if (piece && piece != last) ++pieces;
    if (last && !piece) ++locks;
    last = piece;
    SpawnTetromino* spawner = found.spawner.Get();
    std::string problem = BoardProblem(found.hub.Get(), piece, spawner ? spawner->plane : kPlaneN);
    ASSERT_EQ(problem, "") << "frame " << frame << ", piece " << pieces;
    if (frame % 600 == 0) {  // what the recorders keep is of no use here
      game.backend().recording().events.clear();
      game.SoundRequests();
    }
  }
  EXPECT_EQ(pieces, c.pieces) << "the game stalled";
  EXPECT_GT(locks, c.pieces / 2);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlayTest,
                         ::testing::Values(RandomPlayCase{"seed 1", 1, 2000},
                                           RandomPlayCase{"seed 2", 2, 2000},
                                           RandomPlayCase{"seed 3", 3, 2000}),
                         test::CaseName());

}  // namespace
}  // namespace cw
