// The store platform as the game sees it: account login and the play-time compliance service
// for minors. Results arrive later, never blocking the frame loop, and are taken up on the main
// thread by awaiting them in a routine. LocalStore (local_store.h) plays the platform's part
// when there is no store; a real store's SDK can take its place behind this interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/routine.h"

namespace cw {

// A failure of an asynchronous call: the player cancelled, or anything else went wrong.
struct StoreError {
  bool cancelled = false;
  std::string description;
};

// A result that is not there yet. Awaiting it in a routine resumes the routine in the first
// frame in which it has arrived, on the main thread.
template <class T>
class Pending {
 public:
  struct State {
    bool ready = false;
    std::optional<T> value;
    std::optional<StoreError> error;
  };

  Pending() : state_(std::make_shared<State>()) {}
  bool ready() const { return state_->ready; }
  void Resolve(T value) {
    if (state_->ready) return;
    state_->value = std::move(value);
    state_->ready = true;
  }
  void Fail(StoreError error) {
    if (state_->ready) return;
    state_->error = std::move(error);
    state_->ready = true;
  }
  const State& state() const { return *state_; }

  struct Awaiter {
    std::shared_ptr<State> state;
    detail::WaitAwaiter wait;
    bool await_ready() const noexcept { return state->ready; }
    void await_suspend(Routine::Handle h) noexcept { wait.await_suspend(h); }
    // A copy: the answer outlives the platform's hold on it.
    State await_resume() const { return *state; }
  };
  Awaiter operator co_await() const {
    auto s = state_;
    return Awaiter{s, WaitUntil([s] { return s->ready; })};
  }

 private:
  std::shared_ptr<State> state_;
};

struct StoreAccount {
  std::string unionId;  // the account's user identifier
};

struct StoreSettings {
  std::string clientId;     // 18 lowercase letters and digits
  std::string clientToken;  // 40 letters and digits
  bool logging = true;      // the platform's own logging
  std::string region = "mainland-china";
  std::string language = "zh-Hans";
};

struct ComplianceSettings {
  bool offerAccountSwitch = false;
  bool useAgeRange = true;
};

// Compliance result codes the game knows.
enum ComplianceCode : int {
  kCompliancePlayAllowed = 500,
  kComplianceLeft = 1000,
  kComplianceSwitchAccount = 1001,
  kComplianceTimeOfDay = 1030,
  kComplianceNoTimeLeft = 1050,
  kComplianceAgeLimit = 1100,
  kComplianceRequestFailed = 1200,
  kComplianceVerificationClosed = 9002,
};

class StorePlatform {
 public:
  virtual ~StorePlatform() = default;
  virtual void Initialize(const StoreSettings& settings) = 0;
  virtual void Initialize(const StoreSettings& settings,
                          const std::vector<ComplianceSettings>& compliance) = 0;
  // The compliance service reports its results through this (code, extra information).
  virtual void SetComplianceCallback(std::function<void(int, std::string)> callback) = 0;
  virtual Pending<StoreAccount> Login(const std::vector<std::string>& scopes) = 0;
  // The signed-in account, or none.
  virtual Pending<std::optional<StoreAccount>> CurrentAccount() = 0;
  virtual void Logout() = 0;
  virtual void ComplianceStartup(const std::string& userId) = 0;
  virtual Pending<int> AgeRange() = 0;       // 18 is an adult
  virtual Pending<int> RemainingTime() = 0;  // above 0: may still play now
  virtual void ComplianceExit() = 0;
};

// The platform the game talks to; set by the program at start-up (a LocalStore by default).
StorePlatform& CurrentStorePlatform();
void SetStorePlatform(StorePlatform* platform);

// The client identifier and token of this build (from its configuration), or a message that
// names the setting whose value does not have the required form (the value itself is never put
// into a message).
StoreSettings BuildStoreSettings();
std::optional<std::string> CheckStoreCredentials(const std::string& clientId,
                                                 const std::string& clientToken);

}  // namespace cw
