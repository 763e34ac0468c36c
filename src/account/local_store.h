// LocalStore: the store platform for play without a store. Its answers (the account, the
// compliance figures, how a login ends, how long answers take) come from a profile, by default
// one adult account. A login either shows a sign-in sheet over the current scene and waits for
// the player (interactive), or answers as the profile says (scripted runs and tests). Answers and
// compliance results are delivered by a keep-alive object's tick, on the main thread. The sheet
// itself is scene content: the store only asks for one through a SignInSheet.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/store_platform.h"
#include "platform/engine.h"

namespace cw {

struct StoreProfile {
  std::optional<std::string> account = "local-player-0001";  // none: no current account
  int ageRange = 18;
  int remainingTime = 7200;
  enum class Login { Ok, Cancel, Error } login = Login::Ok;
  float delay = 0.3f;  // real seconds before each answer

  // A profile file: {"account": "id" or null, "ageRange": n, "remainingTime": n,
  // "login": "ok" | "cancel" | "error", "delay": seconds}; members may be left out, and the
  // figures are whole 32-bit numbers however written ("16" or "16.0"). Nothing when the text
  // is not a JSON object (a NUL byte anywhere included), with the reason in `error`. A member
  // that cannot be used keeps the default and is described in `badMembers`.
  static std::optional<StoreProfile> Parse(std::string_view text, std::string* error,
                                           std::vector<std::string>* badMembers = nullptr);
};

// Builds the sign-in sheet over the current scene and returns its root object. The sheet shows
// `account` and calls `choose` once with the player's answer (true: sign in, false: cancel);
// the store removes the sheet then.
using SignInSheet = std::function<GameObject&(Engine& engine, const std::string& account,
                                              std::function<void(bool signIn)> choose)>;

class LocalStore : public StorePlatform {
 public:
  // With a sheet, a login waits for the player on it; without one, it answers at once as the
  // profile says.
  explicit LocalStore(SignInSheet sheet = {}) : sheet_(std::move(sheet)) {}

  StoreProfile profile;
  // Reads a profile file; a missing file keeps the default, a bad one is reported in the log
  // and keeps the default, and so does each member that cannot be used. The game never
  // writes the profile, so it stays as it is.
  void LoadProfile(const std::string& path, Log& log);
  // Delivers answers through `engine` (call once per engine, before the first scene).
  void Attach(Engine& engine);

  void Initialize(const StoreSettings& settings) override;
  void Initialize(const StoreSettings& settings,
                  const std::vector<ComplianceSettings>& compliance) override;
  void SetComplianceCallback(std::function<void(int, std::string)> callback) override;
  Pending<StoreAccount> Login(const std::vector<std::string>& scopes) override;
  Pending<std::optional<StoreAccount>> CurrentAccount() override;
  void Logout() override;
  void ComplianceStartup(const std::string& userId) override;
  Pending<int> AgeRange() override;
  Pending<int> RemainingTime() override;
  void ComplianceExit() override;

  bool initialized() const { return initialized_; }
  bool signedIn() const { return signedIn_; }
  // Reports a compliance result through the registered callback at once, as the service would.
  void ReportCompliance(int code, const std::string& extra) {
    if (callback_) callback_(code, extra);
  }
  // Runs the answers that are due (called every frame by the keep-alive driver).
  void Update(double realNow);

 private:
  void After(std::function<void()> answer);
  void ShowSheet(Pending<StoreAccount> result);
  void FinishLogin(Pending<StoreAccount> result, StoreProfile::Login how);

  SignInSheet sheet_;
  bool initialized_ = false;
  bool signedIn_ = true;  // the device's account is signed in to the store until a logout
  Engine* engine_ = nullptr;
  std::function<void(int, std::string)> callback_;
  struct Due {
    double at;
    std::function<void()> answer;
  };
  std::deque<Due> due_;
  Ref<GameObject> shownSheet_;
};

}  // namespace cw
