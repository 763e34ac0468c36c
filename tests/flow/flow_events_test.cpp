// Escape and the loss of focus in every state of the game flow and at every frame of every
// panel animation: whenever they come, the flow ends in one of its states, with exactly that
// state's panels shown, whole and upright, and its time scale. A panel that is shown again
// while it shrinks out stays; a shrink that ends after a win or a loss leaves the backdrop.
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/flow_support.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::ShownPanels;

// Frames of 1/64 s: with the scene's animation speed of 4 a panel takes 16 of them.
constexpr double kDt = 1.0 / 64;
constexpr int kPanelFrames = 16;

// Something done between frames: a click queued for the next frame, or a call.
using Act = std::function<void(Game&)>;

Act Press(const char* button) {
  return [button](Game& game) { game.Click(button); };
}
Act WinNow() {
  return [](Game& game) {
    game.manager()->residualScore = 0;
    game.manager()->Win();
  };
}
Act LoseNow() {
  return [](Game& game) { game.manager()->GameOver(); };
}

// One step of reaching a moment: an act, then frames run.
struct Step {
  Act act;
  int frames = 1;
};

struct FlowState {
  float timeScale;
  bool gamePause;
  std::set<std::string> shown;
};

const FlowState kInstructions{0, true, {"instructions"}};
const FlowState kPlaying{1, false, {}};
const FlowState kPaused{0, true, {"background", "pause"}};
const FlowState kSettings{0, true, {"background", "settings"}};
const FlowState kTutorial{0, true, {"background", "pause", "instructions2"}};
const FlowState kWon{0, true, {"background", "win"}};
const FlowState kLost{0, true, {"background", "gameOver"}};

enum class Event { Escape, FocusLost };

struct EventCase {
  const char* name;
  int levelNum;
  std::vector<Step> before;  // what leads up to the moment
  Act last;  // starts the animation whose every frame is tried (none: a still state)
  Event event;
  FlowState after;  // once every animation has ended
};

void PrintTo(const EventCase& c, std::ostream* os) {
  *os << c.name;
}

class FlowEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(FlowEventTest, EndsInOneStateWithItsPanelsWhole) {
  const EventCase& c = GetParam();
  const int moments = c.last ? kPanelFrames + 2 : 1;
  for (int k = 0; k < moments; ++k) {
    SCOPED_TRACE("event " + std::to_string(k) + " frames after the last act");
    Game game(GameOptions{.levelNum = c.levelNum});
    game.Step(1, kDt);
    for (const Step& s : c.before) {
      if (s.act) s.act(game);
      game.Step(s.frames, kDt);
    }
    if (c.last) c.last(game);
    for (int frame = 0; frame <= k; ++frame) {
      if (frame == k) {
        if (c.event == Event::Escape)
          game.Key(Key::Escape);
        else
          game.next().focus = false;
      }
      game.Step(1, kDt);
    }
    game.Step(3 * kPanelFrames, kDt);  // every animation has ended
    GameManager& gm = *game.manager();
    EXPECT_EQ(game.engine().time().timeScale(), c.after.timeScale);
    EXPECT_EQ(gm.gamePause, c.after.gamePause);
    EXPECT_EQ(ShownPanels(gm), c.after.shown);
    for (const Ref<GameObject>* panel :
         {&gm.gameOverObj, &gm.gameWinObj, &gm.gamePauseObj, &gm.gameSettingObj}) {
      const GameObject* o = panel->Get();
      if (!o || !o->activeSelf()) continue;
      EXPECT_EQ(o->transform().localScale.x, 1.0f) << o->name() << " whole";
      EXPECT_LT(Angle(o->transform().localRotation, Quat::Identity()), 1e-3f)
          << o->name() << " upright";
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// How each moment is reached.
const std::vector<Step> kPausedSteps{{Press("Pause"), kPanelFrames + 1}};
const std::vector<Step> kSettingsSteps{{Press("Pause"), kPanelFrames + 1},
                                       {Press("Settings"), kPanelFrames + 1}};
const std::vector<Step> kShrinking{{Press("Pause"), kPanelFrames + 1}, {Press("Resume"), 5}};

std::vector<EventCase> Cases() {
  struct Moment {
    const char* name;
    int levelNum;
    std::vector<Step> before;
    Act last;
    FlowState escape, focusLost;  // where each event leads
  };
  const Moment moments[] = {
      {"instructions", 1, {}, nullptr, kInstructions, kInstructions},
      {"instructions read", 1, {}, Press("Read"), kPaused, kPaused},
      {"playing", 3, {}, nullptr, kPaused, kPaused},
      {"pause growing in", 3, {}, Press("Pause"), kPlaying, kPaused},
      {"pause shrinking out", 3, kPausedSteps, Press("Resume"), kPaused, kPaused},
      {"settings growing in", 3, kPausedSteps, Press("Settings"), kPaused, kSettings},
      {"pause growing back from the settings", 3, kSettingsSteps, Press("CloseSettings"), kPlaying,
       kPaused},
      {"tutorial over the pause panel", 3, kPausedSteps, Press("Tutorial"), kPaused, kTutorial},
      {"win growing in", 3, {}, WinNow(), kWon, kWon},
      {"loss growing in", 3, {}, LoseNow(), kLost, kLost},
      {"win while the pause panel shrinks", 3, kShrinking, WinNow(), kWon, kWon},
      {"loss while the pause panel shrinks", 3, kShrinking, LoseNow(), kLost, kLost},
  };
  std::vector<EventCase> out;
  static std::vector<std::string> names;  // the cases keep pointers to their names
  names.reserve(2 * std::size(moments));
  for (const Moment& m : moments)
    for (Event e : {Event::Escape, Event::FocusLost}) {
      names.push_back(std::string(e == Event::Escape ? "escape" : "focus lost") + " in " + m.name);
      out.push_back({names.back().c_str(), m.levelNum, m.before, m.last, e,
                     e == Event::Escape ? m.escape : m.focusLost});
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Moments, FlowEventTest, ::testing::ValuesIn(Cases()), test::CaseName());

TEST(ShrinkingPanelTest, ItsButtonsDoNothing) {
  // Between Resume and the end of the shrink the game runs; the panel's buttons must not open
  // the settings or the tutorial over it, leave for the title screen, nor play their sound.
  // They are pressed as a player presses them, through the UI.
  for (const char* button : {"Settings", "Tutorial", "Resume", "Exit3"}) {
    SCOPED_TRACE(button);
    Game game(GameOptions{.levelNum = 3});
    game.Step(1, kDt);
    for (const Step& s : kShrinking) {
      s.act(game);
      game.Step(s.frames, kDt);
    }
    game.Sounds();
    ASSERT_TRUE(game.manager()->gamePauseObj->activeSelf()) << "still shown, shrinking";
    game.Click(button);
    game.Step(1, kDt);
    EXPECT_TRUE(game.Sounds().empty());
    EXPECT_EQ(game.engine().activeScene(), kGameScene);
    game.Step(3 * kPanelFrames, kDt);
    EXPECT_EQ(ShownPanels(*game.manager()), kPlaying.shown);
    EXPECT_FALSE(game.manager()->gamePause);
  }
}

}  // namespace
}  // namespace cw
