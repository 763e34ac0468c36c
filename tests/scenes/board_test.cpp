// What the board shows the player: the ghost where the falling piece would land, each well's
// multiplier in the hub by its own well with its trend, the game-over line on every well, a cleared
// row's flash and rising points, the second bomb's blast, seven colours that colour-blind players
// tell apart, and the texts that depend on the player (under age, desktop or touch).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/game_sdk.h"
#include "fx/ghost_piece.h"
#include "platform/text_metrics.h"
#include "scenes/theme.h"
#include "scenes/widgets.h"
#include "spawn/spawn_tetromino.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;

using Cells = std::vector<std::pair<int, int>>;

Cells GhostCells(Game& g) {
  Cells c = g.engine().FindComponent<GhostPiece>()->cells();
  std::sort(c.begin(), c.end());
  return c;
}

TEST(GhostTest, ShowsWhereTheFallingPieceWouldComeToRestAndFollowsIt) {
  Game g;
  g.Blocks(kPlaneN, {{1, 0}, {1, 1}, {4, 0}});
  g.Step(2);
  ASSERT_NE(g.piece(), nullptr);  // the I piece, lying over columns 1 to 4
  EXPECT_EQ(GhostCells(g), (Cells{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  g.Key(Key::Left);
  g.Step();
  EXPECT_EQ(GhostCells(g), (Cells{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
  // Another well under the piece: the ghost goes by that well's blocks.
  g.Key(Key::Q);
  g.Step(12);
  EXPECT_EQ(GhostCells(g), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // Drawn faint, in the piece's colour, under the blocks.
  auto ghosts = g.engine().FindComponents<SpriteRenderer>();
  int shown = 0;
  for (SpriteRenderer* s : ghosts)
    if (s->sprite == Sprite::GhostBlock) {
      ++shown;
      EXPECT_LT(s->color.a, 0.6f);
      EXPECT_LT(s->sortingOrder, theme::kOrderBlock);
    }
  EXPECT_EQ(shown, 4);
  ASSERT_TRUE(testing::DropAndLock(g));
  g.Step();
  EXPECT_TRUE(GhostCells(g).empty()) << "none between a lock and the next piece";
}

// ---- The multipliers ----------------------------------------------------------------------

// Each multiplier stands inside the hub, at the edge that faces its own well: its pill covers
// no cell of any well (the wells begin at the hub's edges), and no other pill, on every screen
// and after every turn, also with the widest labels (an arrow beside each).
struct BadgeScreen {
  const char* name;
  int width, height;
};

void PrintTo(const BadgeScreen& s, std::ostream* os) {
  *os << s.name;
}

class WellBadgePlaceTest : public ::testing::TestWithParam<BadgeScreen> {};

TEST_P(WellBadgePlaceTest, EachMultiplierSitsInTheHubByItsWellAndCoversNoCell) {
  const BadgeScreen& screen = GetParam();
  Game g(GameOptions{.width = screen.width, .height = screen.height});
  g.Step(2);
  GameManager& gm = *g.manager();
  gm.scoreCoefficientEText->text = "X1.3";
  gm.scoreCoefficientSText->text = "X0.8";
  gm.scoreCoefficientWText->text = "X1.3";
  gm.scoreCoefficientNText->text = "X0.7";
  const char* names[] = {"", "E", "S", "W", "N"};
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    g.Step();
    Vec3 hub = g.hub()->transform().Position();
    Quat q = g.hub()->transform().Rotation();
    struct Box {
      float x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
      SCOPED_TRACE(names[plane]);
      GameObject* pill =
          g.engine().FindIncludingInactive(std::string("CoefficientPill") + names[plane]);
      ASSERT_NE(pill, nullptr);
      auto* back = pill->GetComponent<SpriteRenderer>();
      Vec3 c = pill->transform().Position() - hub;
      Box b{c.x - back->size.x / 2, c.y - back->size.y / 2, c.x + back->size.x / 2,
            c.y + back->size.y / 2};
      // Inside the hub's square (the hub is 5 cells; every well starts at its edge).
      EXPECT_GE(b.x0, -2.5f);
      EXPECT_LE(b.x1, 2.5f);
      EXPECT_GE(b.y0, -2.5f);
      EXPECT_LE(b.y1, 2.5f);
      // On the side of its own well.
      Vec3 axis = q * (WellCellInHub(plane, 2, 0) - Vec3{0, 0, 0});
      EXPECT_GT(c.x * axis.x + c.y * axis.y, 0.5f) << "towards its well";
      for (const Box& o : boxes)
        EXPECT_TRUE(b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0)
            << "overlaps another pill";
      boxes.push_back(b);
    }
    g.Key(Key::Q);
    g.Step(12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WellBadgePlaceTest,
    ::testing::Values(BadgeScreen{"phone", 540, 960}, BadgeScreen{"large phone", 1080, 1920},
                      BadgeScreen{"small phone at two pixels a point", 640, 1136},
                      BadgeScreen{"wide window", 1920, 1080}),
    test::CaseName());

// The next piece stands in the middle of its card, whatever its shape.
TEST(PreviewCardTest, EveryPreviewIsCentredInItsCard) {
  Game g;
  g.Step(2);
  SpawnTetromino& spawner = *g.spawner();
  for (int i = 0; i < static_cast<int>(spawner.tetrominoes.size()); ++i) {
    spawner.scriptedChoices = {i};
    spawner.DeleteOldNextTetromino();
    spawner.NextTetromino();
    g.Step();
    GameObject* preview = spawner.newTetrominoInstance.Get();
    ASSERT_NE(preview, nullptr);
    SCOPED_TRACE(preview->name());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Transform* b : preview->transform().Children()) {
      Vec3 p = b->Position();
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    Vec3 card = g.engine().Find("NextCard")->transform().Position();
    EXPECT_NEAR((x0 + x1) / 2, card.x, 1e-3f);
    EXPECT_NEAR((y0 + y1) / 2, card.y, 1e-3f);
  }
}

// Each label stands on a dark pill that covers whatever settled blocks lie at the foot of its
// well, so it reads over them, and the pill follows the label round the hub.
TEST(WellBadgeTest, EachMultiplierReadsOnADarkPillOverTheSettledBlocks) {
  Game g;
  g.Blocks(kPlaneN, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  g.Blocks(kPlaneW, {{1, 0}, {2, 0}, {3, 0}});
  g.Step(2);
  g.manager()->scoreCoefficientSText->text = "X0.8";  // with its arrow
  const char* names[] = {"", "E", "S", "W", "N"};
  for (int turns = 0; turns < 2; ++turns) {
    SCOPED_TRACE(turns);
    g.Step();
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
      SCOPED_TRACE(names[plane]);
      GameObject* label =
          g.engine().FindIncludingInactive(std::string("Coefficient") + names[plane]);
      GameObject* pill =
          g.engine().FindIncludingInactive(std::string("CoefficientPill") + names[plane]);
      ASSERT_NE(label, nullptr);
      ASSERT_NE(pill, nullptr);
      ASSERT_TRUE(pill->activeInHierarchy());
      auto* text = label->GetComponent<TextMesh>();
      auto* back = pill->GetComponent<SpriteRenderer>();
      ASSERT_NE(back, nullptr);
      EXPECT_GT(back->sortingOrder, theme::kOrderParticles) << "over blocks and their effects";
      EXPECT_LT(back->sortingOrder, text->sortingOrder) << "under its own text";
      EXPECT_GE(back->color.a, 0.75f);
      EXPECT_LT(back->color.r + back->color.g + back->color.b, 0.5f) << "dark";
      // Wide and tall enough for the text and its arrow, centred on them.
      float textWidth = MeasureText(text->text, text->size, text->bold);
      EXPECT_GE(back->size.x, textWidth + text->size * 0.6f);
      EXPECT_GE(back->size.y, text->size);
      EXPECT_LE(back->size.y, text->size * 1.5f);
      Vec3 offset = pill->transform().Position() - label->transform().Position();
      EXPECT_LT(std::fabs(offset.y), 1e-3f);
      EXPECT_GE(offset.x, 0.0f) << "the arrow's side";
      EXPECT_LT(offset.x, text->size);
    }
    g.Key(Key::Q);
    g.Step(12);
  }
}

struct Trend {
  const char* name;
  const char* label;
  Color color;
  bool arrow;
  float arrowTurn;  // degrees
};

const Trend kTrends[] = {
    {"above one", "X1.3", theme::kBetter, true, 0},
    {"below one", "X0.8", theme::kWorse, true, 180},
    {"one", "X1.0", theme::kTextDim, false, 0},
};

void PrintTo(const Trend& t, std::ostream* os) {
  *os << t.name;
}

class WellTrendTest : public ::testing::TestWithParam<Trend> {};

TEST_P(WellTrendTest, ShowsAtAGlanceWhetherTheMultiplierIsAboveOrBelowOne) {
  const Trend& t = GetParam();
  Game g;
  g.Step(2);
  g.manager()->scoreCoefficientSText->text = t.label;
  g.Step();
  TextMesh& label = *g.manager()->scoreCoefficientSText;
  EXPECT_EQ(label.color, t.color);
  GameObject* arrow = g.engine().FindIncludingInactive("CoefficientArrowS");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->activeSelf(), t.arrow);
  if (t.arrow) {
    Vec3 up = arrow->transform().Rotation() * Vec3{0, 1, 0};
    EXPECT_NEAR(up.y, t.arrowTurn == 0 ? 1 : -1, 1e-4);
    EXPECT_GT(arrow->transform().Position().x, label.transform().Position().x);
  }
}

INSTANTIATE_TEST_SUITE_P(Trends, WellTrendTest, ::testing::ValuesIn(kTrends), test::CaseName());

TEST(GameOverLineTest, EveryWellShowsTheDashedLineAboveRow10) {
  Game g;
  g.Step(2);
  for (const char* well : {"WellE", "WellS", "WellW", "WellN"}) {
    SCOPED_TRACE(well);
    GameObject* w = g.engine().Find(well);
    ASSERT_NE(w, nullptr);
    int lines = 0;
    for (Transform* c : w->transform().Children())
      if (c->gameObject().name() == "GameOverLine") {
        ++lines;
        // Row 10's upper edge, in the well's own frame (its row r lies at r + 3), across it.
        EXPECT_FLOAT_EQ(c->localPosition.y, 13.5f);
        EXPECT_FLOAT_EQ(c->localPosition.x, 0);
        auto* s = c->gameObject().GetComponent<SpriteRenderer>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sprite, Sprite::Dashes);
        EXPECT_FLOAT_EQ(s->size.x, 5);
      }
    EXPECT_EQ(lines, 1);
  }
}

// ---- A cleared row, and the second bomb ----------------------------------------------------

GameObject* FindNamed(Game& g, const char* name) {
  return g.engine().Find(name);
}

TEST(ClearFeedbackTest, ARowAnswersAtOnceWithAFlashAndItsPointsRisingAlsoWhilePaused) {
  Game g(GameOptions{.levelNum = 1});
  g.Step(2);
  g.Click("Read");
  g.Blocks(kPlaneN, {{0, 0}});
  ASSERT_TRUE(testing::DropAndLock(g));  // the I piece fills row 0
  GameObject* points = FindNamed(g, "RowPoints");
  ASSERT_NE(points, nullptr) << "in the frame of the lock";
  EXPECT_EQ(points->GetComponent<TextMesh>()->text, "+10");
  EXPECT_NEAR(points->transform().Position().x, 2, 1e-4);
  float startY = points->transform().Position().y;
  EXPECT_NEAR(startY, 0.8f, 0.1f);
  EXPECT_NE(FindNamed(g, "RowFlash"), nullptr);
  // Clear bursts take their blocks' colours, along the row.
  int bursts = 0;
  for (ParticleSystem* p : g.engine().FindComponents<ParticleSystem>())
    if (p->gameObject().name() == "ClearBurst") ++bursts;
  EXPECT_EQ(bursts, 5);
  g.manager()->Pause();
  g.Step(20);
  ASSERT_NE(FindNamed(g, "RowPoints"), nullptr);
  EXPECT_GT(FindNamed(g, "RowPoints")->transform().Position().y, startY + 1) << "rising";
  g.Step(60);
  EXPECT_EQ(FindNamed(g, "RowPoints"), nullptr) << "gone after about a second";
  EXPECT_EQ(FindNamed(g, "RowFlash"), nullptr);
}

TEST(ClearFeedbackTest, TheSecondBombBlastsTheWholeWellItEmpties) {
  Game g;
  g.Blocks(kPlaneN, {{0, 0}, {1, 0}, {2, 3}});
  g.Step(2);
  g.Click("Boom2");
  g.Step();
  GameObject* blast = FindNamed(g, "WellBlast");
  ASSERT_NE(blast, nullptr);
  EXPECT_NEAR(blast->transform().Position().x, 2, 1e-4);
  EXPECT_NEAR(blast->transform().Position().y, 9.5f, 1e-4);
  // As strong as the first bomb's explosion: as many sparks at the least, a larger flash.
  int sparks = 0;
  for (ParticleSystem* p : g.engine().FindComponents<ParticleSystem>())
    if (p->gameObject().name() == "WellBlastSparks") sparks += p->def.count;
  EXPECT_GE(sparks, 28);
  g.Step(60);
  EXPECT_EQ(FindNamed(g, "WellBlast"), nullptr);
}

// ---- Colours -------------------------------------------------------------------------------

// CIE L*a*b* of an sRGB colour as seen with normal vision or simulated colour blindness
// (Machado, Oliveira and Fernandes 2009, full severity).
std::array<double, 3> SeenLab(Color c, int vision) {
  static const double kVision[4][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}},  // protanopia
      {{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}},  // deuteranopia
      {{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}},  // tritanopia
  };
  auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  double rgb[3] = {linear(c.r), linear(c.g), linear(c.b)}, seen[3];
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += kVision[vision][i][j] * rgb[j];
    seen[i] = std::clamp(v, 0.0, 1.0);
  }
  double x = (0.4124 * seen[0] + 0.3576 * seen[1] + 0.1805 * seen[2]) / 0.95047;
  double y = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
  double z = (0.0193 * seen[0] + 0.1192 * seen[1] + 0.9505 * seen[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The CIEDE2000 colour difference.
double DeltaE2000(const std::array<double, 3>& p, const std::array<double, 3>& q) {
  const double pi = 3.14159265358979323846;
  auto deg = [&](double r) { return r * 180 / pi; };
  auto rad = [&](double d) { return d * pi / 180; };
  double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]), cb = (c1 + c2) / 2;
  double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
  double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
  double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
  double h1 = std::fmod(deg(std::atan2(p[2], a1)) + 360, 360);
  double h2 = std::fmod(deg(std::atan2(q[2], a2)) + 360, 360);
  double dl = q[0] - p[0], dc = c2p - c1p, dh = h2 - h1;
  if (c1p * c2p == 0)
    dh = 0;
  else if (dh > 180)
    dh -= 360;
  else if (dh < -180)
    dh += 360;
  double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
  double lb = (p[0] + q[0]) / 2, cbp = (c1p + c2p) / 2;
  double hb = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::fabs(h1 - h2) <= 180)
      hb = (h1 + h2) / 2;
    else
      hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  double t = 1 - 0.17 * std::cos(rad(hb - 30)) + 0.24 * std::cos(rad(2 * hb)) +
             0.32 * std::cos(rad(3 * hb + 6)) - 0.20 * std::cos(rad(4 * hb - 63));
  double dth = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
  double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
  double sl = 1 + 0.015 * (lb - 50) * (lb - 50) / std::sqrt(20 + (lb - 50) * (lb - 50));
  double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
  double rt = -std::sin(rad(2 * dth)) * rc;
  return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dc / sc) * (dH / sh));
}

TEST(PaletteTest, TheSevenPieceColoursStayApartAlsoForColourBlindPlayers) {
  const Color pieces[] = {theme::kPieceI, theme::kPieceO, theme::kPieceT, theme::kPieceS,
                          theme::kPieceZ, theme::kPieceJ, theme::kPieceL};
  const char* visions[] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
  for (int v = 0; v < 4; ++v)
    for (size_t i = 0; i < 7; ++i) {
      // Each also stands out from the board behind it.
      EXPECT_GT(DeltaE2000(SeenLab(pieces[i], v), SeenLab(theme::kBackgroundTop, v)), 20)
          << visions[v] << " piece " << i;
      for (size_t j = i + 1; j < 7; ++j)
        EXPECT_GT(DeltaE2000(SeenLab(pieces[i], v), SeenLab(pieces[j], v)), 15)
            << visions[v] << ": pieces " << i << " and " << j;
    }
}

// ---- Texts that depend on the player -------------------------------------------------------

struct AgeCase {
  const char* name;
  int ageRange;
  const char* shown;
};

const AgeCase kAges[] = {
    {"under 8 meets the age limit", 0, "No18AgeCard"},
    {"an older minor has no time left", 8, "No18TimeCard"},
    {"a teenager has no time left", 16, "No18TimeCard"},
};

void PrintTo(const AgeCase& c, std::ostream* os) {
  *os << c.name;
}

class UnderAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(UnderAgeTest, ThePanelSaysWhatKeepsThePlayerOut) {
  const AgeCase& c = GetParam();
  Game g(GameOptions{.scene = kStartScene});
  g.store().profile.ageRange = c.ageRange;
  g.store().profile.remainingTime = 0;
  g.Step(2);
  g.Click("Start");
  g.Step(200);  // the store's answers and the second it waits
  ASSERT_TRUE(g.engine().FindComponent<GameSDK>()->No18Panel->activeSelf());
  for (const char* card : {"No18AgeCard", "No18TimeCard"})
    EXPECT_EQ(g.engine().FindIncludingInactive(card)->activeInHierarchy(),
              std::string(card) == c.shown)
        << card;
}

INSTANTIATE_TEST_SUITE_P(Ages, UnderAgeTest, ::testing::ValuesIn(kAges), test::CaseName());

TEST(InstructionsTest, TheDesktopNamesKeysAndTheMouseAndAPhoneSwipesAndTaps) {
  for (bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    Game g(GameOptions{.levelNum = 1, .touchScreen = touch});
    g.Step(2);
    EXPECT_EQ(g.engine().FindIncludingInactive("TouchHelp")->activeInHierarchy(), touch);
    EXPECT_EQ(g.engine().FindIncludingInactive("DesktopHelp")->activeInHierarchy(), !touch);
  }
}

}  // namespace
}  // namespace cw
