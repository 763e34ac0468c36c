/*
 * Plays the store's part from a profile. Calls that have an answer queue it through After with a
 * due time; the driver's tick runs Update each frame, which runs the due answers and so resolves
 * the Pending the caller is awaiting. Without Attach there is no driver and no clock, and the
 * owner has to call Update with a time of its own.
 */
#include "account/local_store.h"

#include <nlohmann/json.hpp>

#include "platform/json_read.h"
#include "platform/storage.h"

namespace cw {

namespace {

// Runs the local store's due answers once a frame; survives scene loads.
class LocalStoreDriver : public Component {
 public:
  // Holds a plain pointer, so the store must outlive the kept-alive object that ticks it.
  explicit LocalStoreDriver(LocalStore* store) : store_(store) {}
  void Tick() override { store_->Update(engine().time().realtimeAsDouble()); }

 private:
  LocalStore* store_;
};

}  // namespace

std::optional<StoreProfile> StoreProfile::Parse(std::string_view text, std::string* error,
                                                std::vector<std::string>* badMembers) {
  std::optional<nlohmann::json> j = ParseJsonObject(text, error);
  if (!j) return std::nullopt;
  auto bad = [&](const char* name, const nlohmann::json& value, const char* want) {
    if (badMembers)
      badMembers->push_back(std::string("\"") + name + "\" is " + JsonSnippet(value) + ", not " +
                            want);
  };
  StoreProfile p;
  if (auto it = j->find("account"); it != j->end()) {
    // A null differs from a missing member: missing keeps the default id, null means no account,
    // which CurrentAccount reports as none.
    if (it->is_null())
      p.account.reset();
    else if (it->is_string() && !it->get<std::string>().empty())
      p.account = it->get<std::string>();
    else
      bad("account", *it, "a non-empty string or null");
  }
  for (auto [name, field] :
       {std::pair{"ageRange", &p.ageRange}, std::pair{"remainingTime", &p.remainingTime}}) {
    if (auto it = j->find(name); it != j->end()) {
      if (std::optional<int32_t> v = JsonInt32(*it))
        *field = *v;
      else
        bad(name, *it, "a whole 32-bit number");
    }
  }
  if (auto it = j->find("login"); it != j->end()) {
    std::string how = it->is_string() ? it->get<std::string>() : "";
    if (how == "ok")
      p.login = Login::Ok;
    else if (how == "cancel")
      p.login = Login::Cancel;
    else if (how == "error")
      p.login = Login::Error;
    else
      bad("login", *it, "\"ok\", \"cancel\" or \"error\"");
  }
  if (auto it = j->find("delay"); it != j->end()) {
    // Compared as a double before narrowing to float: 60 is accepted, 60.5 is refused and the
    // delay stays 0.3.
    if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 60)
      p.delay = static_cast<float>(it->get<double>());
    else
      bad("delay", *it, "a number of seconds from 0 to 60");
  }
  return p;
}

void LocalStore::LoadProfile(const std::string& path, Log& log) {
  if (!Storage::FileExists(path)) return;
  // Stands when ReadFile gives no text; otherwise Parse gets the chance to replace it with its own
  // reason.
  std::string error = "cannot be read";
  std::vector<std::string> bad;
  std::optional<std::string> text = Storage::ReadFile(path, 64 * 1024);
  std::optional<StoreProfile> p = text ? StoreProfile::Parse(*text, &error, &bad) : std::nullopt;
  if (p) profile = *p;
  if (p && bad.empty()) return;
  std::string what;
  for (const std::string& b : bad) what += (what.empty() ? "" : "; ") + b;
  log.Write("store: the profile " + path + " " +
            (p ? "has members that cannot be used: " + what + "; they keep their defaults"
               : error + "; using the default adult account"));
}

void LocalStore::Attach(Engine& engine) {
  engine_ = &engine;
  GameObject& o = engine.Create("LocalStorePlatform");
  o.AddComponent<LocalStoreDriver>(this);
  // Scene loads must not remove the driver, or queued answers would stop arriving.
  engine.KeepAlive(o);
}

void LocalStore::After(std::function<void()> answer) {
  double now = engine_ ? engine_->time().realtimeAsDouble() : 0;
  // With the clock at 10.0 and a delay of 0.3 the answer is due at 10.3. Even a delay of 0 waits
  // for Update, so the caller has its Pending before it is resolved.
  due_.push_back({now + profile.delay, std::move(answer)});
}

void LocalStore::Update(double realNow) {
  // Answers made while answering wait for a later frame.
  size_t n = due_.size();
  for (size_t i = 0; i < n && !due_.empty(); ++i) {
    // Taken off the queue before it is answered, because an answer may call After and change the
    // deque. One not yet due goes to the back: with A due at 1, B at 3 and C at 2, Update(2)
    // answers A and C and leaves B.
    Due d = std::move(due_.front());
    due_.pop_front();
    if (d.at <= realNow)
      d.answer();
    else
      due_.push_back(std::move(d));
  }
}

void LocalStore::Initialize(const StoreSettings& settings) {
  auto problem = CheckStoreCredentials(settings.clientId, settings.clientToken);
  // The latest call counts, and a refusal shows up in Login, which then fails each attempt.
  initialized_ = !problem;
  if (problem && engine_) engine_->log().Write("store: " + *problem);
}

void LocalStore::Initialize(const StoreSettings& settings,
                            const std::vector<ComplianceSettings>& compliance) {
  (void)compliance;  // the local platform has no compliance options of its own
  Initialize(settings);
}

void LocalStore::SetComplianceCallback(std::function<void(int, std::string)> callback) {
  callback_ = std::move(callback);
}

Pending<StoreAccount> LocalStore::Login(const std::vector<std::string>& scopes) {
  (void)scopes;
  // Copies of a Pending share one state, so the copy in the closure resolves the one returned
  // here.
  Pending<StoreAccount> result;
  if (!initialized_) {
    After([result]() mutable {
      result.Fail({false, "the store platform was not initialised with valid settings"});
    });
  } else if (sheet_ && engine_) {
    ShowSheet(result);
  } else {
    // The outcome is fixed at the call, while FinishLogin reads the account when it answers.
    StoreProfile::Login how = profile.login;
    After([this, result, how] { FinishLogin(result, how); });
  }
  return result;
}

void LocalStore::FinishLogin(Pending<StoreAccount> result, StoreProfile::Login how) {
  switch (how) {
    case StoreProfile::Login::Ok:
      signedIn_ = true;
      result.Resolve(StoreAccount{profile.account.value_or("local-guest")});
      break;
    case StoreProfile::Login::Cancel:
      result.Fail({true, "the player closed the sign-in"});
      break;
    case StoreProfile::Login::Error:
      result.Fail({false, "the local store refused the sign-in, as its profile asks"});
      break;
  }
}

void LocalStore::ShowSheet(Pending<StoreAccount> result) {
  if (GameObject* old = shownSheet_.Get()) engine_->Destroy(*old);
  auto choose = [this, result](bool signIn) {
    if (GameObject* s = shownSheet_.Get()) engine_->Destroy(*s);
    // The player's choice replaces profile.login here, and the delay counts from the choice.
    auto how = signIn ? StoreProfile::Login::Ok : StoreProfile::Login::Cancel;
    After([this, result, how] { FinishLogin(result, how); });
  };
  shownSheet_ = &sheet_(*engine_, profile.account.value_or("guest"), choose);
}

Pending<std::optional<StoreAccount>> LocalStore::CurrentAccount() {
  Pending<std::optional<StoreAccount>> result;
  After([this, result]() mutable {
    // Read when the answer is due, so a Logout made meanwhile yields none.
    if (signedIn_ && profile.account)
      result.Resolve(StoreAccount{*profile.account});
    else
      result.Resolve(std::nullopt);
  });
  return result;
}

void LocalStore::Logout() {
  signedIn_ = false;
}

void LocalStore::ComplianceStartup(const std::string& userId) {
  After([this, userId] {
    if (!callback_) return;
    int code = kCompliancePlayAllowed;
    // The refusal mirrors GameSDK::MayEnter. With no time left, age range 7 gives 1100 and 8 gives
    // 1050; 7 with 60 left, or 18 with 0, gives 500.
    if (profile.ageRange != 18 && profile.remainingTime <= 0)
      code = profile.ageRange < 8 ? kComplianceAgeLimit : kComplianceNoTimeLeft;
    nlohmann::json extra = {{"userId", userId},
                            {"ageRange", profile.ageRange},
                            {"remainingTime", profile.remainingTime}};
    callback_(code, extra.dump());
  });
}

Pending<int> LocalStore::AgeRange() {
  Pending<int> result;
  After([this, result]() mutable { result.Resolve(profile.ageRange); });
  return result;
}

Pending<int> LocalStore::RemainingTime() {
  Pending<int> result;
  After([this, result]() mutable { result.Resolve(profile.remainingTime); });
  return result;
}

// Nothing to end, as ComplianceStartup queues a single answer and keeps no session.
void LocalStore::ComplianceExit() {}

}  // namespace cw
