/*
 * Keeps the one pointer through which the game reaches its store platform, and supplies and checks
 * the build's credentials. With no platform set, a LocalStore made on first use steps in.
 * BuildStoreSettings passes the values on unchecked; LocalStore::Initialize runs them through
 * CheckStoreCredentials, and its logins fail when one has the wrong form.
 */
#include "account/store_platform.h"

#include <memory>

#include "account/local_store.h"

// The build's store credentials (CMake cache settings CW_STORE_CLIENT_ID and
// CW_STORE_CLIENT_TOKEN); only this file sees them.
#ifndef CW_STORE_CLIENT_ID
#error "CW_STORE_CLIENT_ID is not set by the build"
#endif
#ifndef CW_STORE_CLIENT_TOKEN
#error "CW_STORE_CLIENT_TOKEN is not set by the build"
#endif

namespace cw {

namespace {

StorePlatform*& Current() {
  static StorePlatform* platform = nullptr;
  return platform;
}

bool AllOf(const std::string& s, bool (*ok)(char)) {
  for (char c : s)
    if (!ok(c)) return false;
  return true;
}

bool LowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool LetterOrDigit(char c) {
  return LowerOrDigit(c) || (c >= 'A' && c <= 'Z');
}

}  // namespace

StorePlatform& CurrentStorePlatform() {
  if (!Current()) {
    static LocalStore fallback;
    Current() = &fallback;
  }
  return *Current();
}

void SetStorePlatform(StorePlatform* platform) {
  // Not owned: the platform must stay alive while it is set, and null brings the LocalStore
  // fallback back at the next use.
  Current() = platform;
}

std::optional<std::string> CheckStoreCredentials(const std::string& clientId,
                                                 const std::string& clientToken) {
  // AllOf is true for an empty string, so the length test is what refuses one.
  if (clientId.size() != 18 || !AllOf(clientId, LowerOrDigit))
    return "the client identifier (setting CW_STORE_CLIENT_ID) must be 18 lowercase letters "
           "and digits";
  if (clientToken.size() != 40 || !AllOf(clientToken, LetterOrDigit))
    return "the client token (setting CW_STORE_CLIENT_TOKEN) must be 40 letters and digits";
  return std::nullopt;
}

StoreSettings BuildStoreSettings() {
  StoreSettings s;
  s.clientId = CW_STORE_CLIENT_ID;
  s.clientToken = CW_STORE_CLIENT_TOKEN;
  return s;
}

}  // namespace cw
