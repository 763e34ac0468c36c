// The two bombs: what a press spends, shows, saves and removes, with no uses left, the last one
// and one of many; a press between two pieces; the first bomb's explosion, which waits for game
// time.
#include "rules/button_boom.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_global.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::SavedProgress;
using Cells = std::vector<std::pair<int, int>>;

const Cells kActiveWell{{0, 0}, {1, 0}, {4, 0}, {2, 1}, {3, 6}};  // blocks of the west well
const Cells kOtherWell{{0, 0}, {2, 3}};                           // and of the north well

// Objects of the scene with this name that are not being removed.
int Live(Game& game, const std::string& name) {
  int n = 0;
  for (GameObject* o : game.engine().Objects())
    if (o->name() == name && !o->destroyPending()) ++n;
  return n;
}

GameObject* FindLive(Game& game, const std::string& name) {
  for (GameObject* o : game.engine().Objects())
    if (o->name() == name && !o->destroyPending()) return o;
  return nullptr;
}

ButtonBoom& Bombs(Game& game) {
  return *game.engine().FindComponent<ButtonBoom>();
}

std::string SaveFile(Game& game) {
  return game.dataDir() + "/game_SaveData/inventory.txt";
}

struct BombCase {
  const char* name;
  bool second;  // the second bomb (empties the active well); else the first (removes the piece)
  int count;    // uses left before the press
};

void PrintTo(const BombCase& c, std::ostream* os) {
  *os << c.name;
}

class BombTest : public ::testing::TestWithParam<BombCase> {};

// A piece falls in the west well (plane 3), which holds five settled blocks; the north well
// holds two. The save file is removed before the press, so that the test sees whether the press
// wrote it.
TEST_P(BombTest, SpendsShowsSavesAndRemoves) {
  const BombCase& c = GetParam();
  const int otherCount = c.second ? 5 : 3;
  Game game(GameOptions{.boomNum = c.second ? otherCount : c.count,
                        .boom2Num = c.second ? c.count : otherCount});
  game.Step();
  testing::TurnTo(game, kPlaneW);
  ASSERT_TRUE(game.StepUntilPiece());
  game.Blocks(kPlaneW, {{0, 0}, {1, 0}, {4, 0}, {2, 1}, {3, 6}});
  game.Blocks(kPlaneN, {{0, 0}, {2, 3}});
  ButtonBoom& bombs = Bombs(game);
  Text& label = c.second ? *bombs.boom2Text : *bombs.boomText;
  ASSERT_EQ(label.text, std::to_string(c.count)) << "the label shows the count from the start";
  TetrisBlock* piece = game.piece();
  Ref<GameObject> pieceObject = &piece->gameObject();
  Vec3 origin = piece->transform().Position();
  GameManager& gm = *game.manager();
  const int score = gm.score;
  const float combo = gm.combo;
  std::filesystem::remove(SaveFile(game));
  game.Sounds();

  game.Click(c.second ? "Boom2" : "Boom");
  game.Step();

  const bool used = c.count > 0;
  const int left = used ? c.count - 1 : c.count;
  Level& level = *game.level();
  EXPECT_EQ(c.second ? level.boom2Num : level.boomNum, left);
  EXPECT_EQ(c.second ? level.boomNum : level.boom2Num, otherCount) << "the other bomb's count";
  EXPECT_EQ(label.text, std::to_string(left));

  auto sounds = game.SoundRequests();
  if (used) {
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].path, c.second ? SoundGlobal::Boom2 : SoundGlobal::Boom);
    EXPECT_EQ(sounds[0].volume, 1.0f);
    EXPECT_EQ(sounds[0].fixVolume, 2.0f);
  } else {
    // None left: only the short sign that answers the press (a shake of the count with it).
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].path, SoundGlobal::AnNiu);
  }

  // The second bomb saves on every press, the first only when it was used.
  const bool saves = used || c.second;
  ASSERT_EQ(std::filesystem::exists(SaveFile(game)), saves);
  if (saves) {
    auto saved = SavedProgress(game);
    ASSERT_TRUE(saved);
    EXPECT_EQ(c.second ? saved->boom2Num : saved->boomNum, left);
    EXPECT_EQ(c.second ? saved->boomNum : saved->boom2Num, otherCount);
  }

  // What is removed: the falling piece, or every block of the active well; nothing else.
  const bool piecePressed = used && !c.second;
  const bool wellEmptied = used && c.second;
  EXPECT_EQ(static_cast<bool>(pieceObject), !piecePressed);
  EXPECT_EQ(game.Well(kPlaneW), wellEmptied ? Cells{} : kActiveWell);
  EXPECT_EQ(game.Well(kPlaneN), kOtherWell);
  EXPECT_EQ(gm.score, score);
  EXPECT_EQ(gm.combo, combo);
  if (!piecePressed) {
    EXPECT_EQ(game.piece(), piece) << "the piece falls on";
  }
  EXPECT_EQ(Live(game, "ClearBurst"), wellEmptied ? 5 : 0) << "a clear effect per block";
  EXPECT_EQ(Live(game, "ClearFlash"), wellEmptied ? 5 : 0);
  ASSERT_EQ(Live(game, "BoomEffect"), piecePressed ? 1 : 0);
  if (piecePressed) {
    GameObject* effect = FindLive(game, "BoomEffect");
    EXPECT_EQ(effect->transform().Position(), origin) << "the explosion is at the piece's origin";
    EXPECT_EQ(effect->transform().Parent(), nullptr);
    // The next piece comes as after a lock, 0.3 s after the request; the explosion goes
    // after 0.8 s of game time.
    game.Step(12);
    EXPECT_EQ(game.piece(), nullptr) << "0.2 s after the press";
    game.Step(12);
    EXPECT_NE(game.piece(), nullptr) << "0.4 s after the press";
    game.Step(12);
    EXPECT_EQ(Live(game, "BoomEffect"), 1) << "0.6 s after the press";
    game.Step(18);
    EXPECT_EQ(Live(game, "BoomEffect"), 0) << "0.9 s after the press";
  }
}

INSTANTIATE_TEST_SUITE_P(Bombs, BombTest,
                         ::testing::Values(BombCase{"FirstWithNoneLeft", false, 0},
                                           BombCase{"FirstWithTheLastOne", false, 1},
                                           BombCase{"FirstWithFiveLeft", false, 5},
                                           BombCase{"SecondWithNoneLeft", true, 0},
                                           BombCase{"SecondWithTheLastOne", true, 1},
                                           BombCase{"SecondWithFiveLeft", true, 5}),
                         test::CaseName());

TEST(BombTest, BetweenALockAndTheNextPieceBothSpendButRemoveNothing) {
  Game game;
  game.Step();
  ASSERT_TRUE(testing::DropAndLock(game));
  ASSERT_EQ(game.piece(), nullptr);
  game.Blocks(kPlaneN, {{1, 2}});
  Cells settled = game.Well(kPlaneN);
  game.Sounds();
  game.Click("Boom");
  game.Click("Boom2");
  game.Step();
  EXPECT_EQ(game.Sounds(), (std::vector<std::string>{SoundGlobal::Boom, SoundGlobal::Boom2}));
  EXPECT_EQ(game.level()->boomNum, 4);
  EXPECT_EQ(game.level()->boom2Num, 2);
  EXPECT_EQ(Bombs(game).boomText->text, "4");
  EXPECT_EQ(Bombs(game).boom2Text->text, "2");
  auto saved = SavedProgress(game);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->boomNum, 4);
  EXPECT_EQ(saved->boom2Num, 2);
  EXPECT_EQ(game.Well(kPlaneN), settled);
  EXPECT_EQ(Live(game, "BoomEffect"), 0);
  EXPECT_EQ(Live(game, "ClearBurst"), 0);
  ASSERT_TRUE(game.StepUntilPiece()) << "the release under way brings the next piece";
}

TEST(BombTest, WhilePausedTheFirstBombsExplosionWaitsForGameTime) {
  Game game;
  game.Step();
  ASSERT_TRUE(game.StepUntilPiece());
  game.Click("Pause");
  game.Step();
  ASSERT_EQ(game.engine().time().timeScale(), 0.0f);
  game.Click("Boom");
  game.Step();
  EXPECT_EQ(game.piece(), nullptr) << "the piece goes at once";
  EXPECT_EQ(game.level()->boomNum, 4);
  game.Step(120);  // two seconds of real time, none of game time
  EXPECT_EQ(Live(game, "BoomEffect"), 1);
  EXPECT_EQ(game.piece(), nullptr) << "the release waits in game time too";
  game.Click("Resume");
  game.Step();
  ASSERT_EQ(game.engine().time().timeScale(), 1.0f);
  game.Step(20);
  EXPECT_NE(game.piece(), nullptr);
  game.Step(40);
  EXPECT_EQ(Live(game, "BoomEffect"), 0);
}

// With none left a bomb button looks spent (faded, no breathing) and a press answers at once
// with the button sound and a shake of its count, which comes back to its place; with bombs
// left it looks live. The press leaves the count at 0 and removes nothing; given bombs again,
// the button looks live and breathes again.
TEST(BombTest, ASpentBombLooksSpentAndAnswersAPress) {
  Game game(GameOptions{.levelNum = 3, .boomNum = 0, .boom2Num = 2});
  ASSERT_TRUE(game.StepUntilPiece());
  game.Step(2);
  auto look = [&](const char* name) {
    return game.engine().FindIncludingInactive(name)->GetComponent<Image>()->color.a;
  };
  EXPECT_LT(look("Boom"), 0.5f * look("Boom2")) << "the spent one is drawn faded";
  Transform& badge = game.engine().FindIncludingInactive("BoomBadge")->transform();
  const Vec3 home = badge.localPosition;
  Vec3 scale = game.engine().FindIncludingInactive("Boom")->transform().localScale;
  game.Step(30);
  EXPECT_EQ(game.engine().FindIncludingInactive("Boom")->transform().localScale, scale)
      << "it does not breathe";
  game.Sounds();
  game.Click("Boom");
  game.Step(1);
  std::vector<std::string> sounds = game.Sounds();
  EXPECT_EQ(sounds, std::vector<std::string>{SoundGlobal::AnNiu}) << "a short sign, no blast";
  float moved = 0;
  for (int i = 0; i < 10; ++i) {
    game.Step(1);
    moved = std::max(moved, std::fabs(badge.localPosition.x - home.x));
  }
  EXPECT_GT(moved, 3.0f) << "the count shakes";
  game.Step(30);
  EXPECT_EQ(badge.localPosition, home) << "and comes back to its place";
  EXPECT_EQ(game.level()->boomNum, 0);
  EXPECT_NE(game.piece(), nullptr) << "the falling piece is still there";

  // Given bombs again, it looks live and breathes again.
  game.level()->boomNum = 2;
  game.Step(30);
  EXPECT_NEAR(look("Boom"), look("Boom2"), 1e-3f);
  EXPECT_NE(game.engine().FindIncludingInactive("Boom")->transform().localScale, scale)
      << "it breathes";
}

}  // namespace
}  // namespace cw
