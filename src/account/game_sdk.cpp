/*
 * Takes the player from the start control into the game by way of a store account. Start sets the
 * platform up, restores the kept login with its two figures, and lets a background check confirm
 * the account. A press then either judges entry by the figures already held or runs a login
 * coroutine, which awaits the store step by step and saves what it learns. Both ways end in the
 * same test, MayEnter.
 */
#include "account/game_sdk.h"

#include <vector>

#include "account/store_platform.h"
#include "flow/game_manager.h"
#include "platform/storage.h"

namespace cw {

void GameSDK::Start() {
  // Taken before any sign-in can put busyText on the label, because SetSigningIn(false) restores
  // the label from this copy.
  if (Text* label = startLabel.Get()) idleText_ = label->text;
  InitializePortalSDK();
  LoadLoginState();
  // The check runs beside the start control, which meanwhile enters by the figures kept from
  // the last run: a press is never lost to it.
  if (engine().prefs().GetInt(LoginStateKey, 0) == 1) StartRoutine(StartupAccountCheck());
}

void GameSDK::SetSigningIn(bool on) {
  signingIn_ = on;
  if (Text* label = startLabel.Get()) label->text = on ? busyText : idleText_;
}

Routine GameSDK::WhileSigningIn(Routine exchange) {
  SetSigningIn(true);
  // A co_return after a failure inside the exchange also comes back here, so LoginRoutine's early
  // exits need no reset of their own.
  co_await std::move(exchange);
  SetSigningIn(false);
}

void GameSDK::InitializePortalSDK() {
  StorePlatform& store = CurrentStorePlatform();
  StoreSettings settings = BuildStoreSettings();
  settings.logging = true;
  settings.region = "mainland-china";
  settings.language = "zh-Hans";
  store.Initialize(settings);
  store.Initialize(settings,
                   {ComplianceSettings{.offerAccountSwitch = false, .useAgeRange = true}});
  // The store keeps this callback and may outlive the component, so it captures a Ref and tests it
  // on each call instead of holding a raw this.
  Ref<GameSDK> self = this;
  store.SetComplianceCallback([self](int code, std::string extra) {
    if (GameSDK* sdk = self.Get()) sdk->ComplianceCallback(code, extra);
  });
}

// More than display: OnLoginButtonClick reads logState's active flag to tell a logged-in player
// from one who must log in.
void GameSDK::ShowLoggedIn(bool loggedIn) {
  if (GameObject* o = loginObj.Get()) o->SetActive(!loggedIn);
  if (GameObject* o = logoutObj.Get()) o->SetActive(loggedIn);
  if (GameObject* o = logState.Get()) o->SetActive(loggedIn);
}

void GameSDK::LoadLoginState() {
  Prefs& prefs = engine().prefs();
  bool loggedIn = prefs.GetInt(LoginStateKey, 0) == 1;
  ShowLoggedIn(loggedIn);
  if (loggedIn) {
    // A figure that was never saved reads as 0, and two zeros fail MayEnter, so a kept login
    // without figures leads to the under-age panel.
    ageRange_ = prefs.GetInt("AgeRange", 0);
    time_ = prefs.GetInt("RemainingTime", 0);
    engine().log().Write("加载的 ageRange: " + std::to_string(ageRange_) +
                         ", 剩余时间: " + std::to_string(time_));
  }
}

void GameSDK::SaveLoginState(bool isLoggedIn) {
  Prefs& prefs = engine().prefs();
  prefs.SetInt(LoginStateKey, isLoggedIn ? 1 : 0);
  prefs.Save();
}

Routine GameSDK::StartupAccountCheck() {
  checking_ = true;
  auto current = co_await CurrentStorePlatform().CurrentAccount();
  checking_ = false;
  // The outer optional is empty when the call failed, the inner one when no account is signed in;
  // either way the kept login is dropped.
  if (current.value && *current.value) {
    CurrentStorePlatform().ComplianceStartup((*current.value)->unionId);
  } else {
    ShowLoggedIn(false);
    SaveLoginState(false);
  }
}

void GameSDK::OnLoginButtonClick() {
  // A second press while a login is under way would start a second login, or judge the entry
  // by figures that are about to be replaced. The start-up check of a kept login holds nothing
  // back: the figures held now decide, as they would once it has answered.
  if (signingIn_) return;
  if (logState && logState->activeSelf()) {
    engine().log().Write(std::to_string(ageRange_));
    if (MayEnter()) {
      if (GameManager* gm = gameManager.Get()) gm->FirstStart();
    } else if (GameObject* panel = No18Panel.Get()) {
      panel->SetActive(true);
    }
    return;
  }
  OnLogin();
}

void GameSDK::OnLogin() {
  if (signingIn_) return;
  StartRoutine(WhileSigningIn(LoginRoutine()));
}

void GameSDK::LogFailure(bool cancelled, const std::string& description) {
  if (cancelled)
    engine().log().Write("用户取消登录");
  else
    engine().log().Write("登录失败，出现异常：" + description);
}

Routine GameSDK::LoginRoutine() {
  StorePlatform& store = CurrentStorePlatform();
  // A named list: g++ 12 cannot carry a braced temporary across a suspension.
  const std::vector<std::string> scopes{"public_profile"};
  auto login = co_await store.Login(scopes);
  if (login.error) {
    LogFailure(login.error->cancelled, login.error->description);
    co_return;
  }
  engine().log().Write("登录成功，当前用户 ID：" + login.value->unionId);

  auto current = co_await store.CurrentAccount();
  if (current.error) {
    LogFailure(current.error->cancelled, current.error->description);
    co_return;
  }
  if (*current.value) {
    const std::string& id = (*current.value)->unionId;
    engine().log().Write("启动防沉迷认证，用户标识: " + id);
    store.ComplianceStartup(id);
  }

  ShowLoggedIn(true);
  SaveLoginState(true);
  co_await WaitForSecondsRealtime(1.0f);

  auto age = co_await store.AgeRange();
  if (age.error) {
    LogFailure(age.error->cancelled, age.error->description);
    co_return;
  }
  ageRange_ = *age.value;
  auto remaining = co_await store.RemainingTime();
  if (remaining.error) {
    LogFailure(remaining.error->cancelled, remaining.error->description);
    co_return;
  }
  time_ = *remaining.value;

  Prefs& prefs = engine().prefs();
  // Saved as a pair once both have arrived; a failure of either returns earlier and leaves the
  // kept figures as they were.
  prefs.SetInt("AgeRange", ageRange_);
  prefs.SetInt("RemainingTime", time_);
  prefs.Save();

  // Age range 16 with 7200 left enters, 16 with 0 left gets the panel, and 18 enters even with 0
  // left.
  if (MayEnter()) {
    if (GameManager* gm = gameManager.Get()) gm->FirstStart();
  } else if (GameObject* panel = No18Panel.Get()) {
    panel->SetActive(true);
  }
}

void GameSDK::OnLogoutButtonClick() {
  StorePlatform& store = CurrentStorePlatform();
  store.Logout();
  engine().log().Write("用户已登出。");
  // The figures stay in memory, but with the indicator hidden the next press goes to OnLogin and
  // is not judged by them.
  ShowLoggedIn(false);
  SaveLoginState(false);
  store.ComplianceExit();
}

void GameSDK::CloseNo18Panel() {
  if (GameObject* panel = No18Panel.Get()) panel->SetActive(false);
}

// Only writes to the log: no code changes the login state, the figures or the scene, and entry is
// decided by MayEnter alone.
void GameSDK::ComplianceCallback(int code, const std::string& extra) {
  std::string first;
  switch (code) {
    case kCompliancePlayAllowed:
      first = "登录成功，玩家可以正常进入游戏";
      break;
    case kComplianceLeft:
      first = "退出防沉迷认证，返回登录页";
      break;
    case kComplianceSwitchAccount:
      first = "切换账号，返回登录页";
      break;
    case kComplianceTimeOfDay:
      first = "当前时间无法游戏，请退出或切换账号";
      break;
    case kComplianceNoTimeLeft:
      first = "无可玩时长，请退出或切换账号";
      break;
    case kComplianceAgeLimit:
      first = "玩家因年龄限制无法进入游戏";
      break;
    case kComplianceRequestFailed:
      first = "网络或客户端请求失败，请检查配置";
      break;
    case kComplianceVerificationClosed:
      first = "玩家关闭了实名验证，重新开始认证";
      break;
    default:
      first = "未知回调类型: " + std::to_string(code);
      break;
  }
  engine().log().Write(first);
  engine().log().Write("附加信息: " + extra);
}

}  // namespace cw
