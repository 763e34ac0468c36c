// Animations of ours that stop at a threshold of accumulated time, under frames of every length:
// steady frames from 1/240 s to several seconds, and one long frame in the middle of an
// otherwise smooth run (a hidden page come back, a stalled phone, a debugger). Each animation
// must end in its final state exactly, and along the way must never be left between two states
// by a long frame, nor run past its ends.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fx/breathing_animation.h"
#include "fx/color_lerp.h"
#include "fx/explosion_flash.h"
#include "platform/easing.h"
#include "platform/ui.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;

constexpr double kSmooth = 1.0 / 60;

// Where a run stands after a frame: the seconds since the animation was started (the frame
// that started it included) and the length of the frame just run.
struct Moment {
  double elapsed = 0, dt = 0;
};

// What is wrong, or "" when nothing is.
using Check = std::function<std::string(Game&, const Moment&)>;

struct Animation {
  const char* name;
  int levelNum = 3;
  int warmUp = 2;  // smooth frames before the start
  std::function<void(Game&)> start;
  double seconds;     // how long it runs when nothing holds it
  int minFrames = 0;  // frames it needs at the least, however long they are
  Check during;       // after every frame
  Check end;          // once it has had its time and a few frames more
};

std::string Problem(bool bad, const std::string& what) {
  return bad ? what + "; " : "";
}

GameObject* Named(Game& game, const std::string& name) {
  for (GameObject* o : game.engine().Objects())
    if (o->name() == name && !o->destroyPending()) return o;
  return nullptr;
}

Quat PanelTilt(float degrees) {
  return Quat::Euler(0, 0, degrees);
}

// ---- The animations ---------------------------------------------------------------------------

Animation PauseGrowingIn() {
  return {
      .name = "the pause panel growing in",
      .start = [](Game& g) { g.Click("Pause"); },
      .seconds = 0.25,
      .during =
          [](Game& g, const Moment&) {
            const Transform& t = g.manager()->gamePauseObj->transform();
            return Problem(t.localScale.x < 0 || t.localScale.x > 1.2f, "scale out of range");
          },
      .end =
          [](Game& g, const Moment&) {
            const GameObject& p = *g.manager()->gamePauseObj;
            return Problem(!p.activeSelf(), "not shown") +
                   Problem(p.transform().localScale != Vec3{1, 1, 1},
                           "not at full size: " + std::to_string(p.transform().localScale.x)) +
                   Problem(!(p.transform().localRotation == Quat::Identity()), "still turned");
          },
  };
}

Animation PauseShrinkingOut() {
  return {
      .name = "the pause panel shrinking out",
      .start =
          [](Game& g) {
            g.Click("Pause");
            g.Step(20, kSmooth);
            g.Click("Resume");
          },
      .seconds = 0.25,
      .during = [](Game&, const Moment&) { return std::string(); },
      .end =
          [](Game& g, const Moment&) {
            const GameObject& p = *g.manager()->gamePauseObj;
            return Problem(p.activeSelf(), "still shown") +
                   Problem(g.manager()->backGroundObj->activeSelf(), "backdrop still shown") +
                   Problem(p.transform().localScale != Vec3{0, 0, 0},
                           "not shrunk to nothing: " + std::to_string(p.transform().localScale.x)) +
                   Problem(Angle(p.transform().localRotation, PanelTilt(-10)) > 1e-3f,
                           "not at its end turn");
          },
  };
}

Animation BannerUnderTheInstructions() {
  // At level 1 the banner grows in while the instructions hold the game: it stays fully shown.
  return {
      .name = "the level banner growing in",
      .levelNum = 1,
      .warmUp = 0,
      .start = [](Game&) {},
      .seconds = 0.25,
      .during = [](Game&, const Moment&) { return std::string(); },
      .end =
          [](Game& g, const Moment&) {
            const GameObject& b = *g.manager()->levelStartObj;
            return Problem(!b.activeSelf(), "not shown") +
                   Problem(b.transform().localScale != Vec3{1, 1, 1},
                           "not at full size: " + std::to_string(b.transform().localScale.x));
          },
  };
}

Animation Praise() {
  return {
      .name = "the praise texts",
      .start = [](Game& g) { g.manager()->ShowGetScoreText(); },
      .seconds = 1.0 / 8 + 0.5 + 1.0 / 12,
      .during =
          [](Game& g, const Moment&) {
            float s = g.manager()->getScore00->transform().localScale.x;
            return Problem(s < 0 || s > 1.2f, "scale out of range");
          },
      .end =
          [](Game& g, const Moment&) {
            std::string out;
            for (const Ref<GameObject>* p : {&g.manager()->getScore00, &g.manager()->getScore01})
              out += Problem((*p)->activeSelf(), "still shown") +
                     Problem((*p)->transform().localScale != Vec3{0, 0, 0}, "not shrunk");
            return out;
          },
  };
}

// The bomb button's breathing: endless, so its scale must be that of the time it has run.
Animation Breathing() {
  return {
      .name = "the breathing",
      .warmUp = 1,  // the pulse starts in the first frame and first moves in the next
      .start = [](Game&) {},
      .seconds = 3,
      .during = [](Game&, const Moment&) { return std::string(); },
      .end =
          [](Game& g, const Moment& run) {
            GameObject* boom = g.engine().FindButton("Boom")
                                   ? &g.engine().FindButton("Boom")->gameObject()
                                   : nullptr;
            if (!boom) return std::string("no bomb button");
            const auto& b = *boom->GetComponent<BreathingAnimation>();
            double cycles = run.elapsed / static_cast<double>(b.duration);
            double t = cycles - std::floor(cycles);
            if (static_cast<long>(std::floor(cycles)) % 2 == 1) t = 1 - t;
            float expected =
                b.originalScale().x *
                (1 + b.maxScaleIncrease * Evaluate(Ease::InOutSine, static_cast<float>(t)));
            float scale = boom->transform().localScale.x;
            return Problem(std::fabs(scale - expected) > 1e-4f, "scale " + std::to_string(scale) +
                                                                    " where the pulse stands at " +
                                                                    std::to_string(expected));
          },
  };
}

// The hub's colour cycle: a frame long enough to cover the whole approach arrives at the colour
// and takes the next one; shorter frames move on toward it; it never stalls.
Animation ColourCycle() {
  auto last = std::make_shared<int>(-1);
  return {
      .name = "the hub's colour cycle",
      .warmUp = 1,
      .start = [last](Game& g) { *last = g.engine().FindComponent<ColorLerp>()->colorIndex(); },
      .seconds = 6,
      .during =
          [last](Game& g, const Moment& run) {
            const ColorLerp& c = *g.engine().FindComponent<ColorLerp>();
            const Color now = c.gameObject().GetComponent<SpriteRenderer>()->color;
            const Color target = c.colors()[static_cast<size_t>(*last)];
            std::string out;
            if (0.45 * run.dt >= 1) {
              for (float d :
                   {now.r - target.r, now.g - target.g, now.b - target.b, now.a - target.a})
                out += Problem(std::fabs(d) > 1e-6f, "a whole approach did not arrive");
              out += Problem(c.colorIndex() == *last, "the next colour was not taken");
            }
            for (float v : {now.r, now.g, now.b, now.a})
              out += Problem(v < 0 || v > 1, "colour out of range");
            *last = c.colorIndex();
            return out;
          },
      .end =
          [](Game& g, const Moment&) {
            const ColorLerp& c = *g.engine().FindComponent<ColorLerp>();
            return Problem(c.colorIndex() == 0 && c.t() == 0, "the cycle stalled");
          },
  };
}

// The preview's glide, played on a stand-in at the preview holder so that no release removes it.
Animation PreviewGlide() {
  return {
      .name = "the preview's glide and tilt",
      .start =
          [](Game& g) {
            GameObject& probe = g.engine().Create("GlideProbe");
            probe.transform().SetPosition(g.spawner()->transform().Position());
            probe.transform().localScale = {0.7f, 0.7f, 0.7f};
            g.engine().tweens().Play(SpawnTetromino::PreviewGlide(probe.transform()));
          },
      .seconds = 0.3,
      .during =
          [](Game& g, const Moment&) {
            const Transform& t = Named(g, "GlideProbe")->transform();
            return Problem(t.localScale.x < 0.7f || t.localScale.x > 1, "scale out of range") +
                   Problem(Angle(t.Rotation(), Quat::Identity()) > 7.001f, "tilted past 7 degrees");
          },
      .end =
          [](Game& g, const Moment&) {
            const Transform& t = Named(g, "GlideProbe")->transform();
            return Problem(t.Position() != SpawnTetromino::kSpawnPoint, "not at the spawn point") +
                   Problem(t.localScale != Vec3{1, 1, 1}, "not at full size") +
                   Problem(!(t.Rotation() == Quat::Euler(0, 0, 0)), "not upright");
          },
  };
}

// The second bomb clears a row: a flash fades over 0.2 s of real time at every block, and the
// flashes and bursts go at 0.7 and 0.8 s.
Animation ClearEffect() {
  return {
      .name = "the clear effect",
      .start =
          [](Game& g) {
            g.Blocks(kPlaneN, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
            g.Click("Boom2");
          },
      .seconds = 0.8,
      .during =
          [](Game& g, const Moment& run) {
            std::string out;
            int flashes = 0;
            for (GameObject* o : g.engine().Objects()) {
              if (o->name() != "ClearFlash" || o->destroyPending()) continue;
              ++flashes;
              float a = o->GetComponent<Renderer>()->material.color.a;
              // Faded out by 0.2 s, and exactly out from the frame after.
              float expected = static_cast<float>(std::max(0.0, 1 - run.elapsed / 0.2));
              bool out_ = run.elapsed - run.dt >= 0.2;
              out += Problem(std::fabs(a - expected) > 1e-3f || (out_ && a != 0),
                             "a flash at alpha " + std::to_string(a) + " where " +
                                 std::to_string(expected) + " was due");
            }
            return out + Problem(run.elapsed < 0.7 - 1e-9 && flashes != 5 && run.dt < 0.7,
                                 "flashes missing");
          },
      .end =
          [](Game& g, const Moment&) {
            return Problem(Named(g, "ClearFlash") || Named(g, "ClearBurst"), "an effect is left");
          },
  };
}

// The first bomb's explosion: the flash and the ring grow and fade out on game time.
Animation Explosion() {
  return {
      .name = "the explosion",
      .start = [](Game& g) { g.Click("Boom"); },
      .seconds = 0.8,
      .during =
          [](Game& g, const Moment& run) {
            std::string out;
            for (const char* name : {"BoomFlash", "BoomRing"}) {
              GameObject* o = Named(g, name);
              if (!o) continue;
              const auto& f = *o->GetComponent<ExplosionFlash>();
              float a = o->GetComponent<SpriteRenderer>()->color.a;
              out += Problem(a < 0 || a > 1, std::string(name) + " alpha out of range");
              if (run.elapsed >= f.seconds)
                out += Problem(a != 0, std::string(name) + " not faded out") +
                       Problem(std::fabs(o->transform().localScale.x - f.growth) > 1e-6f,
                               std::string(name) + " not at its full growth");
            }
            return out;
          },
      .end = [](Game& g, const Moment&) { return Problem(Named(g, "BoomEffect"), "still there"); },
  };
}

// A landing in drop mode shakes the camera for 0.3 s; it ends where it began. Blocks in row 9
// make the first piece land after five rows, and lock in row 10, which does not end the game.
Animation LandingShake() {
  auto rest = std::make_shared<Vec3>();
  return {
      .name = "the landing shake",
      .start =
          [rest](Game& g) {
            *rest = g.engine().MainCamera()->transform().Position();
            g.Blocks(kPlaneN, {{1, 9}, {2, 9}, {3, 9}, {4, 9}});
            g.Key(Key::Down);
          },
      .seconds = 5 * 0.05 + 0.3,
      .minFrames = 8,  // a row a frame at most, then the landing, then the shake
      .during =
          [rest](Game& g, const Moment&) {
            Vec3 p = g.engine().MainCamera()->transform().Position();
            return Problem(Magnitude(p - *rest) > 0.12f * 1.8f, "the camera strayed");
          },
      .end =
          [rest](Game& g, const Moment&) {
            TetrisBlock* piece = g.piece();
            bool landed = (piece && piece->landed(kPlaneN)) || g.Well(kPlaneN).size() > 4;
            return Problem(!landed, "the piece never landed") +
                   Problem(g.engine().MainCamera()->transform().Position() != *rest,
                           "the camera is not back where it was");
          },
  };
}

Animation HubTurn() {
  auto from = std::make_shared<Quat>();
  return {
      .name = "the hub turn",
      .start =
          [from](Game& g) {
            *from = g.hub()->transform().Rotation();
            g.Key(Key::Q);
          },
      .seconds = 0.15,
      .during =
          [from](Game& g, const Moment&) {
            return Problem(Angle(g.hub()->transform().Rotation(), *from) > 90.001f,
                           "turned past a quarter");
          },
      .end =
          [from](Game& g, const Moment&) {
            Quat expected = (Quat::AngleAxis(90, {0, 0, 1}) * *from).Normalized();
            return Problem(g.spawner()->isSpinning, "still turning") +
                   Problem(!(g.hub()->transform().Rotation() == expected),
                           "not exactly a quarter turn on");
          },
  };
}

// ---- The table --------------------------------------------------------------------------------

struct Timing {
  const char* name;
  double dt;
  bool midway;  // one frame of dt in the middle of a run of smooth frames
};

const Timing kTimings[] = {
    {"240 frames a second", 1.0 / 240, false},
    {"60 frames a second", 1.0 / 60, false},
    {"30 frames a second", 1.0 / 30, false},
    {"frames of 100 ms", 0.1, false},
    {"frames of 500 ms", 0.5, false},
    {"frames of 2 s", 2, false},
    {"frames of 5 s", 5, false},
    {"one 100 ms frame midway", 0.1, true},
    {"one 500 ms frame midway", 0.5, true},
    {"one 2 s frame midway", 2, true},
    {"one 5 s frame midway", 5, true},
};

struct LongFrameCase {
  std::string name;
  Animation animation;
  Timing timing;
};

void PrintTo(const LongFrameCase& c, std::ostream* os) {
  *os << c.name;
}

class LongFrameTest : public ::testing::TestWithParam<LongFrameCase> {};

TEST_P(LongFrameTest, EndsInItsFinalStateAndNeverStopsBetween) {
  const Animation& a = GetParam().animation;
  const Timing& timing = GetParam().timing;
  Game game(GameOptions{.levelNum = a.levelNum});
  game.Step(a.warmUp, kSmooth);
  a.start(game);
  Moment run;
  auto frame = [&](double dt) {
    game.Step(1, dt);
    run.elapsed += dt;
    run.dt = dt;
    std::string problem = a.during(game, run);
    EXPECT_EQ(problem, "") << "after " << run.elapsed << " s";
  };
  if (timing.midway) {
    while (run.elapsed < a.seconds / 2) frame(kSmooth);
    frame(timing.dt);
    // What the long frame left to do, and what starts only after it, has a whole run's time.
    const double after = run.elapsed;
    for (int n = 0; run.elapsed < after + a.seconds || n < a.minFrames; ++n) frame(kSmooth);
    for (int i = 0; i < 4; ++i) frame(kSmooth);
  } else {
    for (int n = 0; run.elapsed < a.seconds || n < a.minFrames; ++n) frame(timing.dt);
    // A routine applies its last values in the frame after the one that carries it past its
    // end, and a step that waits on another takes a frame of its own.
    for (int i = 0; i < 4; ++i) frame(timing.dt);
  }
  EXPECT_EQ(a.end(game, run), "") << "after " << run.elapsed << " s";
}

std::vector<LongFrameCase> Cases() {
  std::vector<LongFrameCase> out;
  for (const Animation& a :
       {PauseGrowingIn(), PauseShrinkingOut(), BannerUnderTheInstructions(), Praise(), Breathing(),
        ColourCycle(), PreviewGlide(), ClearEffect(), Explosion(), LandingShake(), HubTurn()})
    for (const Timing& t : kTimings) out.push_back({std::string(a.name) + " at " + t.name, a, t});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Animations, LongFrameTest, ::testing::ValuesIn(Cases()), test::CaseName());

// As a phone saw it after its page was hidden: one long frame right after the pause. The
// frame after it shows the pause panel whole and upright, its buttons at their full size.
TEST(LongFrameTest, APausePanelAfterOneLongFrameHasItsButtonsWhole) {
  auto buttonOnScreen = [](Game& g, const char* name) {
    for (const UIElement& e : LayoutUI(g.engine(), 1080, 1920))
      if (e.object->name() == name) {
        Vec2 x = e.toScreen.Apply({e.size.x / 2, 0}) - e.toScreen.Apply({-e.size.x / 2, 0});
        Vec2 y = e.toScreen.Apply({0, e.size.y / 2}) - e.toScreen.Apply({0, -e.size.y / 2});
        return Vec2{std::hypot(x.x, x.y), std::hypot(y.x, y.y)};
      }
    return Vec2{};
  };
  Game smooth(GameOptions{.levelNum = 3}), stalled(GameOptions{.levelNum = 3});
  for (Game* g : {&smooth, &stalled}) {
    g->Step(2, kSmooth);
    g->Click("Pause");
    g->Step(1, kSmooth);
  }
  smooth.Step(30, kSmooth);
  stalled.Step(1, 0.5);
  stalled.Step(1, kSmooth);
  for (const char* b : {"Resume", "Settings", "Tutorial", "Exit3"}) {
    SCOPED_TRACE(b);
    Vec2 whole = buttonOnScreen(smooth, b), shown = buttonOnScreen(stalled, b);
    ASSERT_GT(whole.x, 0);
    EXPECT_NEAR(shown.x, whole.x, 1e-3f);
    EXPECT_NEAR(shown.y, whole.y, 1e-3f);
  }
  EXPECT_TRUE(stalled.manager()->gamePauseObj->transform().localRotation == Quat::Identity());
}

}  // namespace
}  // namespace cw
