// Panels and texts: their grow-in and shrink-out on real time while game time may stand still,
// the timed holds of the banner and praise texts on game time, the settings panel over the
// pause panel, and the sound and reset buttons.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_global.h"
#include "platform/easing.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::SavedProgress;

// Frames of 1/64 s keep the animation times exact: with the scene's speed of 4 a panel
// advances by 1/16 a frame.
constexpr double kDt = 1.0 / 64;
// Must stay the inverse of kDt. Both are written out by hand, and every frame count below is
// derived from this one.
constexpr int kFramesPerSecond = 64;
constexpr int kSpeed = 4;                                  // the scene's animationSpeed
// A panel's course runs from 0 to 1 at kSpeed a second, so it takes a quarter of a second, or 64 /
// 4 frames.
constexpr int kPanelFrames = kFramesPerSecond / kSpeed;    // 16
constexpr int kPraiseGrowFrames = kPanelFrames / 2;        // 8
constexpr int kPraiseHoldFrames = kFramesPerSecond / 2;    // 0.5 s
// Integer division gives 16 / 3 = 5, one short of the 5.33 frames that 1/12 s takes, so the 1
// rounds up to 6.
constexpr int kPraiseShrinkFrames = kPanelFrames / 3 + 1;  // 1/12 s, in whole frames
constexpr int kBannerHoldFrames = kFramesPerSecond;        // 1 s
constexpr int kBannerShrinkFrames = kPanelFrames / 2;      // 1/8 s

// OutBack rises past 1 before it settles there, which is why the checks on a panel's turn cap this
// value at 1 while those on its size do not.
float ShowCurve(float t) {
  return Evaluate(Ease::OutBack, t);
}
// InBack dips below 0 at first, so the size swells a little over 1 before it falls to 0.
float HideCurve(float t) {
  return 1 - Evaluate(Ease::InBack, t);
}

// Reads x alone and lets it stand for the whole scale; y and z are not checked.
float Scale(const Ref<GameObject>& o) {
  return o->transform().localScale.x;
}
// The panel's turn about the screen's axis, in degrees from upright (negative: clockwise).
float TiltFrom(const Ref<GameObject>& o, float degrees) {
  // The angle from upright is 10 for a tilt to either side, so tests that care which side it is
  // measure from -10 instead.
  return Angle(o->transform().localRotation, Quat::Euler(0, 0, degrees));
}

class PanelsTest : public ::testing::Test {
 protected:
  // The first frame is run here, so each test starts from a scene already under way. A test that
  // needs to see that frame has to build its own Game.
  explicit PanelsTest(GameOptions options = {.levelNum = 3}) : game(options) { game.Step(1, kDt); }
  GameManager& gm() { return *game.manager(); }
  // Runs the frame that handles the click as well. A panel the click opens stands at scale 0 on
  // return, so the frames a test counts from 1 begin with the next one.
  void Click(const std::string& button) {
    game.Click(button);
    game.Step(1, kDt);
  }
  // Game time, which stands still while the time scale is 0, unlike the real time that moves the
  // panels.
  float clock() { return game.engine().time().time(); }

  Game game;
};

TEST_F(PanelsTest, PausePanelGrowsInOnRealTimeWhileGameTimeStandsStill) {
  // Ties kSpeed to the scene. If the scene's speed changes, this fails first and names the cause,
  // before the curve checks go wrong frame by frame.
  ASSERT_EQ(gm().animationSpeed, static_cast<float>(kSpeed));
  Click("Pause");
  const float frozen = clock();
  EXPECT_EQ(Scale(gm().gamePauseObj), 0.0f);
  EXPECT_LT(TiltFrom(gm().gamePauseObj, -10), 0.01f);
  for (int frame = 1; frame <= kPanelFrames; ++frame) {
    game.Step(1, kDt);
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(Scale(gm().gamePauseObj), ShowCurve(frame / 16.0f));
    // The turn follows the same curve, from -10 degrees to upright, never past it.
    float turned = std::min(ShowCurve(frame / 16.0f), 1.0f);
    // The tilt left is what remains of 10 degrees: with the curve at 0.5 it is 5, and from the
    // point where the curve first passes 1 it is 0.
    EXPECT_NEAR(TiltFrom(gm().gamePauseObj, 0), 10 * (1 - turned), 0.05f);
  }
  EXPECT_EQ(Scale(gm().gamePauseObj), 1.0f);
  EXPECT_LT(TiltFrom(gm().gamePauseObj, 0), 0.01f);
  // Extra frames after the end show that the panel rests at full size and that game time has not
  // moved in all this while.
  game.Step(10, kDt);
  EXPECT_EQ(Scale(gm().gamePauseObj), 1.0f);
  EXPECT_EQ(clock(), frozen);
  EXPECT_TRUE(gm().backGroundObj->activeSelf());
}

TEST_F(PanelsTest, ResumeShrinksThePanelOutWhileTheGameRunsThenHidesItWithTheBackdrop) {
  Click("Pause");
  // One frame more than the growth takes, so the grow-in is over before the next click starts
  // something else on the panel.
  game.Step(kPanelFrames + 1, kDt);
  Click("Resume");
  const float resumed = clock();
  // The click's own frame is the start of the shrink, where the hide curve is still at 1.
  EXPECT_EQ(Scale(gm().gamePauseObj), 1.0f);
  for (int frame = 1; frame <= kPanelFrames; ++frame) {
    game.Step(1, kDt);
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(Scale(gm().gamePauseObj), HideCurve(frame / 16.0f));
    // The turn back to -10 degrees follows the show curve, while the size follows the hide
    // curve.
    float turned = std::min(ShowCurve(frame / 16.0f), 1.0f);
    EXPECT_NEAR(TiltFrom(gm().gamePauseObj, 0), 10 * turned, 0.05f);
    // Holds in the last round too: at frame 16 the size is already 0, but panel and backdrop are
    // only switched off in the frame after.
    EXPECT_TRUE(gm().gamePauseObj->activeSelf());
    EXPECT_TRUE(gm().backGroundObj->activeSelf());
  }
  EXPECT_LT(TiltFrom(gm().gamePauseObj, -10), 0.01f);
  EXPECT_GT(clock(), resumed) << "the game runs during the shrink";
  game.Step(1, kDt);
  EXPECT_FALSE(gm().gamePauseObj->activeSelf());
  EXPECT_FALSE(gm().backGroundObj->activeSelf());
}

TEST_F(PanelsTest, APanelShownAgainDuringItsShrinkStays) {
  // The shrink that Resume started gives way to the new grow-in: it hides nothing at its end.
  Click("Pause");
  game.Step(kPanelFrames + 1, kDt);
  Click("Resume");
  // Leaves the shrink at 4/16 of its course, with 12 frames to go before it would hide the panel.
  game.Step(4, kDt);
  // Called between frames and not through a click, so the next frame already moves the panel to
  // 1/16 instead of showing it at 0.
  gm().Pause();
  game.Step(1, kDt);
  EXPECT_FLOAT_EQ(Scale(gm().gamePauseObj), ShowCurve(1 / 16.0f)) << "growing in again";
  // With the frame above this makes 17, past the point where the abandoned shrink would have ended
  // and switched the panel and backdrop off.
  game.Step(kPanelFrames, kDt);
  EXPECT_TRUE(gm().gamePauseObj->activeSelf());
  EXPECT_TRUE(gm().backGroundObj->activeSelf());
  EXPECT_EQ(Scale(gm().gamePauseObj), 1.0f);
  EXPECT_TRUE(gm().gamePause);
}

// About stands in for the settings as they stand in for the pause panel; behind it the
// backdrop stays and the game stays still.
TEST_F(PanelsTest, AboutReplacesTheSettingsAndClosingItBringsThemBackGrowing) {
  Click("Pause");
  game.Step(kPanelFrames + 1, kDt);
  Click("Settings");
  game.Step(kPanelFrames + 1, kDt);
  Click("About");
  EXPECT_FALSE(gm().gameSettingObj->activeSelf()) << "gone at once";
  EXPECT_TRUE(gm().gameAboutObj->activeSelf());
  EXPECT_EQ(Scale(gm().gameAboutObj), 0.0f);
  EXPECT_NEAR(TiltFrom(gm().gameAboutObj, -10), 0.0f, 1e-3f) << "it turns in as it grows";
  // Exactly the growth's 16 frames, with none to spare: the click's frame was the one at scale 0.
  game.Step(kPanelFrames, kDt);
  EXPECT_EQ(Scale(gm().gameAboutObj), 1.0f);
  EXPECT_NEAR(TiltFrom(gm().gameAboutObj, 0), 0.0f, 1e-3f);

  Click("CloseAbout");
  EXPECT_FALSE(gm().gameAboutObj->activeSelf()) << "gone at once";
  EXPECT_TRUE(gm().gameSettingObj->activeSelf());
  EXPECT_EQ(Scale(gm().gameSettingObj), 0.0f) << "a new grow-in";
  game.Step(kPanelFrames, kDt);
  EXPECT_EQ(Scale(gm().gameSettingObj), 1.0f);
  // One panel standing in for another must not release the pause: the backdrop, the time scale and
  // the flag all stay as Pause left them.
  EXPECT_TRUE(gm().backGroundObj->activeSelf());
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f);
  EXPECT_TRUE(gm().gamePause);
}

TEST_F(PanelsTest, SettingsReplaceThePausePanelAndClosingThemBringsItBackGrowing) {
  Click("Pause");
  game.Step(kPanelFrames + 1, kDt);
  Click("Settings");
  EXPECT_FALSE(gm().gamePauseObj->activeSelf()) << "gone at once";
  EXPECT_TRUE(gm().gameSettingObj->activeSelf());
  EXPECT_EQ(Scale(gm().gameSettingObj), 0.0f);
  game.Step(kPanelFrames, kDt);
  EXPECT_EQ(Scale(gm().gameSettingObj), 1.0f);

  Click("CloseSettings");
  EXPECT_FALSE(gm().gameSettingObj->activeSelf()) << "gone at once";
  EXPECT_TRUE(gm().gamePauseObj->activeSelf());
  EXPECT_EQ(Scale(gm().gamePauseObj), 0.0f) << "a new grow-in";
  game.Step(kPanelFrames, kDt);
  EXPECT_EQ(Scale(gm().gamePauseObj), 1.0f);
  EXPECT_TRUE(gm().backGroundObj->activeSelf());
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f);
  EXPECT_TRUE(gm().gamePause);
}

// ---- Praise texts and the level banner --------------------------------------------------

// What a text object looks like in one frame.
struct Look {
  bool active;
  float scale;
  // Compares the scale exactly, without a tolerance. That suits two texts that must match in every
  // frame and the resting values 0 and 1; points along a curve are checked with EXPECT_FLOAT_EQ
  // instead.
  friend bool operator==(const Look&, const Look&) = default;
};

Look LookOf(const Ref<GameObject>& o) {
  return {o->activeSelf(), Scale(o)};
}

TEST_F(PanelsTest, PraiseGrowsHoldsHalfASecondAndShrinksWithBothTextsInStep) {
  // Called between frames, so frame 1 already advances the growth by 1/8 and the text is full at
  // frame 8, with no extra frame as after a click.
  gm().ShowGetScoreText();
  std::vector<Look> timeline;
  for (int frame = 1; frame <= 60; ++frame) {
    game.Step(1, kDt);
    timeline.push_back(LookOf(gm().getScore00));
    ASSERT_EQ(LookOf(gm().getScore01), timeline.back()) << "frame " << frame;
  }
  // Frames count from 1 and the vector from 0. The checked access throws if a changed constant
  // asks for a frame that was not recorded.
  auto at = [&](int frame) { return timeline.at(static_cast<size_t>(frame - 1)); };
  const int grown = kPraiseGrowFrames;
  EXPECT_EQ(at(grown), (Look{true, 1}));
  EXPECT_EQ(at(grown + kPraiseHoldFrames), (Look{true, 1}));
  // The shrink starts in the frame the hold ends, at 3/16 of its course a frame.
  EXPECT_TRUE(at(grown + 1 + kPraiseHoldFrames + 2).active);
  // Frame 8 + 1 + 32 + 2 = 43, two frames into the shrink: 2 * 3/16 = 6/16.
  EXPECT_FLOAT_EQ(at(grown + 1 + kPraiseHoldFrames + 2).scale, HideCurve(6 / 16.0f));
  // Six frames of 3/16 make 18/16, past the end, and one more hides the text: frame 48 of the 60
  // recorded.
  EXPECT_FALSE(at(grown + 1 + kPraiseHoldFrames + kPraiseShrinkFrames + 1).active);
}

TEST_F(PanelsTest, PraiseHoldStandsStillWhileTheGameIsPaused) {
  gm().ShowGetScoreText();
  game.Step(kPraiseGrowFrames + 2, kDt);
  Click("Pause");
  // Five seconds of real time, ten times the hold, so a hold that ran on real time would be long
  // over.
  game.Step(5 * kFramesPerSecond, kDt);
  EXPECT_EQ(LookOf(gm().getScore00), (Look{true, 1}));
  Click("Resume");
  // Half the hold again, which with the few frames spent before the pause is still short of the
  // whole.
  game.Step(kPraiseHoldFrames / 2, kDt);
  EXPECT_EQ(LookOf(gm().getScore00), (Look{true, 1}));
  game.Step(kPraiseHoldFrames, kDt);
  EXPECT_FALSE(gm().getScore00->activeSelf());
}

TEST(PraiseTextTest, TwoSequencesStartedInOneFrameRunInStep) {
  // As when one lock scores two rows: the text looks the same as after a single call.
  Game once(GameOptions{.levelNum = 3}), twice(GameOptions{.levelNum = 3});
  once.Step(1, kDt);
  twice.Step(1, kDt);
  once.manager()->ShowGetScoreText();
  twice.manager()->ShowGetScoreText();
  twice.manager()->ShowGetScoreText();
  for (int frame = 1; frame <= 60; ++frame) {
    once.Step(1, kDt);
    twice.Step(1, kDt);
    ASSERT_EQ(LookOf(twice.manager()->getScore00), LookOf(once.manager()->getScore00))
        << "frame " << frame;
  }
  // Equal looks alone would also pass if neither text ever went away.
  EXPECT_FALSE(twice.manager()->getScore00->activeSelf());
}

// Builds its own Game because the banner starts growing in the very first frame, which the
// PanelsTest fixture has already run.
TEST(LevelBannerTest, GrowsInHoldsASecondAndShrinksOutWhileTheGamePlays) {
  Game game(GameOptions{.levelNum = 5});
  std::vector<Look> timeline;
  for (int frame = 1; frame <= 100; ++frame) {
    game.Step(1, kDt);
    timeline.push_back(LookOf(game.manager()->levelStartObj));
  }
  auto at = [&](int frame) { return timeline.at(static_cast<size_t>(frame - 1)); };
  EXPECT_EQ(at(1), (Look{true, 0}));
  // Frame 1 shows scale 0, so full size comes 16 frames later, at frame 17.
  const int grown = 1 + kPanelFrames;
  EXPECT_EQ(at(grown), (Look{true, 1}));
  EXPECT_EQ(at(grown + kBannerHoldFrames), (Look{true, 1}));
  // The shrink starts in the frame the hold ends, at 1/8 of its course a frame.
  EXPECT_TRUE(at(grown + 1 + kBannerHoldFrames + 3).active);
  // Frame 17 + 1 + 64 + 3 = 85, three frames into a shrink of eight.
  EXPECT_FLOAT_EQ(at(grown + 1 + kBannerHoldFrames + 3).scale, HideCurve(3 / 8.0f));
  EXPECT_FALSE(at(grown + 1 + kBannerHoldFrames + kBannerShrinkFrames + 1).active);
}

// ---- The sound button -------------------------------------------------------------------

struct MuteCase {
  const char* name;
  float before, after;
};

void PrintTo(const MuteCase& c, std::ostream* os) {
  *os << c.name;
}

class MuteToggleTest : public ::testing::TestWithParam<MuteCase> {};

TEST_P(MuteToggleTest, TogglesTheVolumeAndSavesIt) {
  const MuteCase& c = GetParam();
  Game game(GameOptions{.levelNum = 3, .volume = c.before});
  game.Step();
  // The sound button sits in the settings, which are reached through the pause panel; each click
  // gets a frame before the next.
  for (const char* b : {"Pause", "Settings"}) {
    game.Click(b);
    game.Step();
  }
  // The result is dropped on purpose: reading the sounds here leaves only later ones for the check
  // at the end.
  game.Sounds();
  game.Click("Mute");
  game.Step();
  // The new volume has to reach three places: the level's data, the saved progress and the audio
  // source that is playing.
  EXPECT_EQ(game.level()->volume, c.after);
  EXPECT_EQ(SavedProgress(game)->volume, c.after);
  EXPECT_EQ(SoundManager::instance->audioSource()->volume(), c.after);
  EXPECT_TRUE(game.Sounds().empty()) << "no button sound";
}

INSTANTIATE_TEST_SUITE_P(Volumes, MuteToggleTest,
                         ::testing::Values(MuteCase{"SoundOnGoesOff", 1, 0},
                                           MuteCase{"SoundOffComesOn", 0, 1},
                                           MuteCase{"HalfVolumeCountsAsOff", 0.5f, 1}),
                         test::CaseName());

TEST(MuteButtonTest, SilencesTheMusicAtOnceAndLaterButtonsPlayAtScaleZero) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  for (const char* b : {"Pause", "Settings"}) {
    game.Click(b);
    game.Step();
  }
  // A reference to the live recording, so events of later frames appear in it; clearing it before
  // a click leaves only what that click causes.
  auto& events = game.backend().recording().events;
  events.clear();
  game.Click("Mute");
  game.Step();
  // Stops the test if the count is wrong, so that indexing the list below stays in range. A single
  // event also means no button sound was played.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].what, "volume");
  EXPECT_EQ(events[0].value, 0.0f);
  events.clear();
  game.SoundRequests();
  game.Click("CloseSettings");
  game.Step();
  // A muted button still sends its clip to the backend, but with value 0; the request carries
  // volume 0 while its fixVolume stays 1.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].what, "oneshot");
  EXPECT_EQ(events[0].clip, SoundGlobal::AnNiu);
  EXPECT_EQ(events[0].value, 0.0f);
  auto requests = game.SoundRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].volume, 0.0f);
  EXPECT_EQ(requests[0].fixVolume, 1.0f);
}

// ---- Reset ----------------------------------------------------------------------------------

TEST(ResetTest, WritesTheResetValuesKeepsTheVolumeAndStartsAgainAtLevelOne) {
  // The level and both bomb counts differ from what a reset writes, so a reset that did nothing
  // would show. The volume is 0 so that keeping it can be told from turning the sound on.
  Game game(GameOptions{.levelNum = 7, .boomNum = 2, .boom2Num = 0, .volume = 0});
  game.Step();
  for (const char* b : {"Pause", "Settings"}) {
    game.Click(b);
    game.Step();
  }
  game.Click("Reset");  // asks first
  game.Step();
  game.Click("ConfirmReset");
  game.Step();
  auto saved = SavedProgress(game);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->levelNum, 1);
  EXPECT_EQ(saved->boomNum, 5);
  EXPECT_EQ(saved->boom2Num, 3);
  EXPECT_EQ(saved->volume, 0.0f);
  game.Step();
  // Looked up only after the frames that follow the confirmation, so the checks read the game as
  // it stands once it has started again.
  GameManager& gm = *game.manager();
  EXPECT_EQ(gm.levelNum, 1);
  EXPECT_EQ(gm.levelScore, 50);
  // Level 1 opens held: this object is shown, the pause flag is set and game time stands still.
  EXPECT_TRUE(gm.shuoMingShuObj->activeSelf());
  EXPECT_TRUE(gm.gamePause);
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f);
  EXPECT_EQ(game.level()->boomNum, 5);
  EXPECT_EQ(game.level()->volume, 0.0f);
  EXPECT_EQ(SoundManager::instance->audioSource()->volume(), 0.0f);
}

}  // namespace
}  // namespace cw
