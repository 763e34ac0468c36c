// GameSDK: the start scene's link to the store platform. It sets the platform up, logs the
// player in with a store account, starts the play-time compliance service for that account and
// reads the player's age range and remaining play time. The player enters the game only when
// adult or with play time left; otherwise the under-age panel shows. The login state and the
// two figures are kept in the preferences. Messages go to the diagnostic log only.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cw {

class GameManager;

class GameSDK : public Component {
 public:
  Ref<GameObject> loginObj;   // the login prompt, shown while logged out
  Ref<GameObject> logoutObj;  // the logout control, shown while logged in
  Ref<GameObject> logState;   // the login indicator; shown = logged in
  Ref<GameManager> gameManager;
  Ref<GameObject> No18Panel;  // the under-age panel
  // The start control's label: it reads `busyText` while a sign-in is under way, and what the
  // scene gave it otherwise.
  Ref<Text> startLabel;
  std::string busyText = "Signing in…";

  void Start() override;

  // The start control: enters the game, shows the under-age panel, or logs in.
  void OnLoginButtonClick();
  // Starts the login routine and returns at once.
  void OnLogin();
  void OnLogoutButtonClick();
  void CloseNo18Panel();

  // True while a login waits for the store: the start control does nothing then.
  bool signingIn() const { return signingIn_; }
  // True while the start-up check of a kept login waits for the store; the start control
  // works meanwhile, by the figures kept from the last run.
  bool checking() const { return checking_; }
  int ageRange() const { return ageRange_; }
  int time() const { return time_; }

 private:
  static constexpr const char* LoginStateKey = "isLoggedIn";

  void InitializePortalSDK();
  void LoadLoginState();
  void SaveLoginState(bool isLoggedIn);
  void ComplianceCallback(int code, const std::string& extra);
  void ShowLoggedIn(bool loggedIn);
  bool MayEnter() const { return ageRange_ == 18 || time_ > 0; }
  // Runs one exchange with the store with the start control held, and lets it go at the end,
  // however the exchange ended.
  Routine WhileSigningIn(Routine exchange);
  void SetSigningIn(bool on);
  Routine LoginRoutine();
  Routine StartupAccountCheck();
  void LogFailure(bool cancelled, const std::string& description);

  int ageRange_ = 0;
  int time_ = 0;
  bool signingIn_ = false;
  bool checking_ = false;
  std::string idleText_;  // the start label's own text
};

}  // namespace cw
