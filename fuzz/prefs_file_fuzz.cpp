// The preferences (prefs.json) as the game loads them at start: Prefs on the file, a bad file
// kept aside. What was loaded saves and loads back the same.
#include "fuzz_support.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  fuzz::FreshFile("prefs.json", data, size);
  Log log;
  log.echo = false;
  Storage storage(fuzz::DataDir());
  Prefs prefs(storage, &log);
  const int vibration = prefs.GetInt("vibration", -7);
  CW_FUZZ_CHECK(prefs.Save());
  Prefs again(storage, &log);
  CW_FUZZ_CHECK(again.GetInt("vibration", -7) == vibration);
  return 0;
}
