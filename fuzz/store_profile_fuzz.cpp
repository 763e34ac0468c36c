// The local store's profile, which the desktop reads from the configuration folder at start:
// LocalStore::LoadProfile on the file (the game never writes it).
#include "account/local_store.h"
#include "fuzz_support.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  std::string path = fuzz::FreshFile("store-profile.json", data, size);
  Log log;
  log.echo = false;
  LocalStore store;
  store.LoadProfile(path, log);
  CW_FUZZ_CHECK(store.profile.delay >= 0 && store.profile.delay <= 60);
  return 0;
}
