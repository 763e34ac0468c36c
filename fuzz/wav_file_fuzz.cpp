// The sound clips' reader: a WAV file as the audio layer loads it, whole and streamed, and the
// decoder of bytes in memory; both agree.
#include "fuzz_support.h"
#include "platform/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  std::string path = fuzz::FreshFile("clip.wav", data, size);
  std::string whyBytes, whyFile;
  auto fromBytes = DecodeWav(fuzz::Text(data, size), &whyBytes);
  auto fromFile = ReadWavFile(path, 1 << 20, &whyFile);
  CW_FUZZ_CHECK((fromBytes == nullptr) == (fromFile == nullptr));
  if (fromBytes)
    CW_FUZZ_CHECK(fromBytes->samples == fromFile->samples);
  else
    CW_FUZZ_CHECK(whyBytes == whyFile);
  ReadWavFile(path, 1 << 20, nullptr, 1e-6f);  // kept in the file, read as it plays
  return 0;
}
