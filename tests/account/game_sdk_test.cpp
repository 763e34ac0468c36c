// The start scene's login and play-time rules: who enters, who meets the under-age panel, what
// the preferences keep, and what each failure leaves behind.
#include "account/game_sdk.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "account/store_platform.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;

// A start scene whose preferences say what a previous run left.
struct StartScene {
  std::unique_ptr<Game> game;
  explicit StartScene(std::optional<std::pair<int, int>> storedLogin = std::nullopt,
                      StoreProfile profile = {}) {
    // The profile and the preferences are set before LoadSceneNow because the scene uses them as
    // it starts; written later, they would miss the stored login and the start-up check.
    game = std::make_unique<Game>(GameOptions{.levelNum = 2, .scene = -1});
    game->store().profile = profile;
    if (storedLogin) {
      Prefs& prefs = game->engine().prefs();
      prefs.SetInt("isLoggedIn", 1);
      prefs.SetInt("AgeRange", storedLogin->first);
      prefs.SetInt("RemainingTime", storedLogin->second);
      prefs.Save();
    }
    game->engine().LoadSceneNow(kStartScene);
    // Two frames let the scene start yet end before the store answers, so a test can still catch
    // the start-up check in progress.
    game->Step(2);
  }
  // Looked up on each call and dereferenced unchecked, so use it only while the loaded scene has a
  // GameSDK; tests that may have entered the game check the scene first.
  GameSDK& sdk() { return *game->engine().FindComponent<GameSDK>(); }
  bool loggedInShown() { return sdk().logState && sdk().logState->activeSelf(); }
  bool panelShown() { return sdk().No18Panel->activeSelf(); }
  // Presses Play and runs long enough for every answer of the local store to arrive.
  void PressStart(int frames = 150) {
    game->Click("Start");
    game->Step(frames);
  }
  // Runs until the store has answered what the scene asked it (the start-up account check).
  void AwaitStore() {
    // The limit of 300 frames keeps a store that never answers from hanging the test; the loop
    // then ends without a failure of its own.
    for (int i = 0; i < 300 && (sdk().signingIn() || sdk().checking()); ++i) game->Step();
  }
  int scene() { return game->engine().activeScene(); }
  Prefs& prefs() { return game->engine().prefs(); }
  // Taking the lines also empties the capture, so keep the result in a local when several lines
  // are looked for.
  std::vector<std::string> Log() { return game->log().TakeCaptured(); }
  static bool Contains(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST(GameSdkTest, AStoredAdultEntersAtOnce) {
  StartScene s({{18, 0}});
  EXPECT_TRUE(s.loggedInShown());
  EXPECT_TRUE(StartScene::Contains(s.Log(), "加载的 ageRange: 18, 剩余时间: 0"));
  s.AwaitStore();
  // Two frames are too few for a new login to be answered, so entry here rests on the stored
  // figures.
  s.PressStart(2);
  EXPECT_EQ(s.scene(), kGameScene);
}

TEST(GameSdkTest, AStoredMinorWithoutTimeMeetsThePanelAgainAfterClosingIt) {
  StartScene s({{0, 0}});
  s.AwaitStore();
  // The second round shows that closing the panel neither lets the player in nor uses up the
  // refusal.
  for (int round = 0; round < 2; ++round) {
    s.PressStart(2);
    EXPECT_TRUE(s.panelShown());
    EXPECT_EQ(s.scene(), kStartScene);
    s.game->Click("CloseNo18");
    s.game->Step();
    EXPECT_FALSE(s.panelShown());
  }
}

struct EntryCase {
  const char* name;
  int ageRange, remainingTime;
  bool enters;
  int complianceCode;
};

// GoogleTest finds PrintTo by argument-dependent lookup and names the case in a failure instead of
// dumping the struct's bytes, so it must stay in the type's namespace.
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class GameSdkEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(GameSdkEntryTest, ALoginStoresTheFiguresAndAppliesTheRuleOfEntry) {
  const EntryCase& c = GetParam();
  StoreProfile profile;
  profile.ageRange = c.ageRange;
  profile.remainingTime = c.remainingTime;
  StartScene s(std::nullopt, profile);
  EXPECT_FALSE(s.loggedInShown());
  s.PressStart();
  EXPECT_EQ(s.scene(), c.enters ? kGameScene : kStartScene);
  if (!c.enters) {
    EXPECT_TRUE(s.panelShown());
    EXPECT_TRUE(s.loggedInShown());
  }
  EXPECT_EQ(s.prefs().GetInt("isLoggedIn"), 1);
  EXPECT_EQ(s.prefs().GetInt("AgeRange"), c.ageRange);
  EXPECT_EQ(s.prefs().GetInt("RemainingTime"), c.remainingTime);
  auto log = s.Log();
  EXPECT_TRUE(StartScene::Contains(log, "登录成功，当前用户 ID：local-player-0001"));
  EXPECT_TRUE(StartScene::Contains(log, "启动防沉迷认证，用户标识: local-player-0001"));
  // A code other than 500 and 1050 falls to the age-limit text, which among the cases below only
  // 1100 does; a case with a further code needs a branch here.
  const char* expected = c.complianceCode == 500 ? "登录成功，玩家可以正常进入游戏"
                         : c.complianceCode == 1050 ? "无可玩时长，请退出或切换账号"
                                                    : "玩家因年龄限制无法进入游戏";
  EXPECT_TRUE(StartScene::Contains(log, expected));
}

// The two minors differ only in the time left, 30 against 0, which alone decides their entry; the
// adult enters with 0, so the time does not count at 18.
INSTANTIATE_TEST_SUITE_P(Players, GameSdkEntryTest,
                         ::testing::Values(EntryCase{"Adult", 18, 0, true, 500},
                                           EntryCase{"MinorWithTime", 16, 30, true, 500},
                                           EntryCase{"MinorWithoutTime", 16, 0, false, 1050},
                                           EntryCase{"Child", 6, 0, false, 1100}),
                         test::CaseName());

TEST(GameSdkTest, LogoutKeepsTheFiguresAndTheNextLoginReplacesThem) {
  StartScene s({{16, 20}});
  s.AwaitStore();
  s.game->Click("Logout");
  s.game->Step();
  EXPECT_FALSE(s.loggedInShown());
  EXPECT_EQ(s.prefs().GetInt("isLoggedIn"), 0);
  EXPECT_EQ(s.prefs().GetInt("AgeRange"), 16);
  EXPECT_EQ(s.prefs().GetInt("RemainingTime"), 20);
  EXPECT_EQ(s.sdk().ageRange(), 16);
  EXPECT_TRUE(StartScene::Contains(s.Log(), "用户已登出。"));
  // The new figures differ from the stored 16 and 20 in both places, so finding 18 and 5
  // afterwards proves that the login replaced them.
  s.game->store().profile.ageRange = 18;
  s.game->store().profile.remainingTime = 5;
  s.PressStart();
  EXPECT_EQ(s.scene(), kGameScene);
  EXPECT_EQ(s.prefs().GetInt("AgeRange"), 18);
  EXPECT_EQ(s.prefs().GetInt("RemainingTime"), 5);
}

TEST(GameSdkTest, AStartupCheckWithoutAnAccountLogsOut) {
  StoreProfile noAccount;
  noAccount.account.reset();
  // The preferences say logged in while the store has no account, and the store's answer wins.
  StartScene s({{18, 0}}, noAccount);
  EXPECT_TRUE(s.loggedInShown()) << "shown from the preferences until the answer comes";
  s.game->Step(40);
  EXPECT_FALSE(s.loggedInShown());
  EXPECT_EQ(s.prefs().GetInt("isLoggedIn"), 0);
}

TEST(GameSdkTest, AStartupCheckWithAnAccountStartsTheComplianceService) {
  StartScene s({{18, 0}});
  s.game->Step(40);
  EXPECT_TRUE(s.loggedInShown());
  // No press happens here, so the success line can only come from the start-up check.
  EXPECT_TRUE(StartScene::Contains(s.Log(), "登录成功，玩家可以正常进入游戏"));
}

struct FailureCase {
  const char* name;
  StoreProfile::Login how;
  std::string logLine;  // a prefix of the line the failure leaves in the log
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class GameSdkFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GameSdkFailureTest, AFailedLoginLeavesThePlayerLoggedOutAndOutside) {
  StoreProfile profile;
  profile.login = GetParam().how;
  StartScene s(std::nullopt, profile);
  s.PressStart();
  EXPECT_EQ(s.scene(), kStartScene);
  EXPECT_FALSE(s.loggedInShown());
  EXPECT_FALSE(s.panelShown());
  // The default -1 tells a key that was never written from a stored 0, which a logout leaves.
  EXPECT_EQ(s.prefs().GetInt("isLoggedIn", -1), -1) << "nothing was stored";
  auto log = s.Log();
  bool found = false;
  // rfind from position 0 can match only at the start of the line, which makes this a prefix test.
  for (const std::string& line : log) found = found || line.rfind(GetParam().logLine, 0) == 0;
  EXPECT_TRUE(found) << GetParam().logLine;
}

// Covers every TEST_P of the fixture, including PlayWorksAgainAfterTheLoginEnded further down, so
// a new case runs through both tests.
INSTANTIATE_TEST_SUITE_P(
    Endings, GameSdkFailureTest,
    ::testing::Values(FailureCase{"Cancelled", StoreProfile::Login::Cancel, "用户取消登录"},
                      FailureCase{"Failed", StoreProfile::Login::Error, "登录失败，出现异常："}),
    test::CaseName());

// Play pressed again while a login asks the store does nothing: no second login, and no entry
// judged by figures that are about to be replaced (an adult would meet the under-age panel).
// The start control reads "Signing in…" until the login ends, either way.
struct SecondPressCase {
  const char* name;
  int secondPress;  // frame of the press that must do nothing
};

void PrintTo(const SecondPressCase& c, std::ostream* os) {
  *os << c.name;
}

class SecondPressTest : public ::testing::TestWithParam<SecondPressCase> {};

TEST_P(SecondPressTest, DoesNothingWhileALoginAsksTheStore) {
  const SecondPressCase& c = GetParam();
  StartScene s;
  s.Log();
  Text& label = *s.sdk().startLabel;
  EXPECT_EQ(label.text, "Play");
  bool entered = false;
  for (int frame = 0; frame < 300 && !entered; ++frame) {
    if (frame == 0) s.game->Click("Start");
    if (frame == c.secondPress) {
      // Guards the premise of the case: should the store's delays change so that the login has
      // ended by this frame, the case fails instead of passing without testing a second press.
      ASSERT_TRUE(s.sdk().signingIn()) << "the store is still being asked";
      s.game->Click("Start");
    }
    s.game->Step();
    entered = s.scene() == kGameScene;
    // Leaves before the checks below, since the label and the panel belong to the start scene and
    // may no longer exist once the game scene is active.
    if (entered) break;
    ASSERT_FALSE(s.panelShown()) << "frame " << frame;
    EXPECT_EQ(label.text, s.sdk().signingIn() ? "Signing in…" : "Play") << "frame " << frame;
  }
  auto log = s.Log();
  int logins = 0;
  for (const std::string& line : log) logins += line.rfind("登录成功，当前用户 ID：", 0) == 0;
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(entered);
}

// Frames are counted from the first press, each placed in a different wait of one login; they
// depend on the local store's delays and have to move with them.
INSTANTIATE_TEST_SUITE_P(
    Moments, SecondPressTest,
    ::testing::Values(SecondPressCase{"while the login waits for the account", 5},
                      SecondPressCase{"while the login waits for the current account", 25},
                      SecondPressCase{"in the second after the login", 60},
                      SecondPressCase{"while the age range is asked", 110},
                      SecondPressCase{"while the play time is asked", 125}),
    test::CaseName());

// The start-up check of a kept login does not hold the start control: Play pressed while it
// waits enters at once by the figures held then (or shows the under-age panel by them).
struct CheckPressCase {
  const char* name;
  int ageRange, remainingTime;
  bool enters;
};

void PrintTo(const CheckPressCase& c, std::ostream* os) {
  *os << c.name;
}

class PressDuringCheckTest : public ::testing::TestWithParam<CheckPressCase> {};

TEST_P(PressDuringCheckTest, ActsAtOnceByTheFiguresHeld) {
  const CheckPressCase& c = GetParam();
  StartScene s({{c.ageRange, c.remainingTime}});
  // Stops here if the check has already been answered, since the press would then prove nothing
  // about a waiting check.
  ASSERT_TRUE(s.sdk().checking()) << "the check is still waiting for the store";
  EXPECT_EQ(s.sdk().startLabel->text, "Play");
  s.game->Click("Start");
  s.game->Step(2);
  EXPECT_EQ(s.scene(), c.enters ? kGameScene : kStartScene);
  if (!c.enters) {
    EXPECT_TRUE(s.panelShown());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, PressDuringCheckTest,
    ::testing::Values(CheckPressCase{"an adult enters", 18, 0, true},
                      CheckPressCase{"a minor with time left enters", 12, 30, true},
                      CheckPressCase{"a minor without time meets the panel", 12, 0, false}),
    test::CaseName());

TEST_P(GameSdkFailureTest, PlayWorksAgainAfterTheLoginEnded) {
  StoreProfile profile;
  profile.login = GetParam().how;
  StartScene s(std::nullopt, profile);
  s.game->Click("Start");
  s.game->Step();
  EXPECT_TRUE(s.sdk().signingIn());
  EXPECT_EQ(s.sdk().startLabel->text, "Signing in…");
  // Sixty frames see a failed login through, whereas a successful one is still running at frame
  // 125 in the cases above.
  s.game->Step(60);
  EXPECT_FALSE(s.sdk().signingIn());
  EXPECT_EQ(s.sdk().startLabel->text, "Play");
  // The same scene goes on without a reload, so the second attempt proves that the failed one left
  // nothing held.
  s.game->store().profile.login = StoreProfile::Login::Ok;
  s.PressStart();
  EXPECT_EQ(s.scene(), kGameScene);
}

TEST(GameSdkTest, EveryComplianceResultIsLoggedWithItsExtraInformation) {
  StartScene s;
  struct Case {
    int code;
    std::string first;
  };
  const Case cases[] = {
      {500, "登录成功，玩家可以正常进入游戏"},    {1000, "退出防沉迷认证，返回登录页"},
      {1050, "无可玩时长，请退出或切换账号"},     {1100, "玩家因年龄限制无法进入游戏"},
      {9002, "玩家关闭了实名验证，重新开始认证"}, {42, "未知回调类型: 42"}};
  s.Log();  // what the scene's start wrote
  for (const Case& c : cases) {
    s.game->store().ReportCompliance(c.code, "extra " + std::to_string(c.code));
    // The whole log is compared, so each result must leave exactly two lines, its text and then
    // the extra; that includes 42, which takes the unknown-type text with the code put in.
    EXPECT_EQ(s.Log(),
              (std::vector<std::string>{c.first, "附加信息: extra " + std::to_string(c.code)}));
  }
  EXPECT_EQ(s.scene(), kStartScene) << "results change nothing but the log";
  EXPECT_FALSE(s.loggedInShown());
}

TEST(StoreCredentialsTest, TheFormIsCheckedAndTheMessageNamesTheSettingNotTheValue) {
  // An empty result means the form is right; the capitals in this token pass, while those in an id
  // below do not.
  EXPECT_FALSE(CheckStoreCredentials("devlocalstore00001", std::string(40, 'A')));
  struct Case {
    std::string id, token, setting;
  };
  // Each row breaks one rule alone: an id too short, in capitals or with a sign in it, then a
  // token of 39 characters, and one of the full 40 whose last is a hyphen.
  const Case cases[] = {
      {"short", std::string(40, 'a'), "CW_STORE_CLIENT_ID"},
      {"DEVLOCALSTORE00001", std::string(40, 'a'), "CW_STORE_CLIENT_ID"},
      {"devlocalstore0000!", std::string(40, 'a'), "CW_STORE_CLIENT_ID"},
      {"devlocalstore00001", std::string(39, 'a'), "CW_STORE_CLIENT_TOKEN"},
      {"devlocalstore00001", std::string(39, 'a') + "-", "CW_STORE_CLIENT_TOKEN"},
  };
  for (const Case& c : cases) {
    auto message = CheckStoreCredentials(c.id, c.token);
    ASSERT_TRUE(message) << c.id;
    EXPECT_NE(message->find(c.setting), std::string::npos) << *message;
    EXPECT_EQ(message->find(c.id), std::string::npos) << "the value is not repeated";
  }
  StoreSettings built = BuildStoreSettings();
  EXPECT_FALSE(CheckStoreCredentials(built.clientId, built.clientToken))
      << "the build's own pair has the right form";
}

}  // namespace
}  // namespace cw
