// Writes the game's sound clips (sound_synth.h: the effects and the background music loop) as
// 16-bit mono WAV files under <folder>/Music/, and prints each clip's length, peak and size.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gen_sounds/sound_synth.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_sounds <assets folder>\n");
    return 2;
  }
  std::filesystem::path dir = std::filesystem::path(argv[1]) / "Music";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "gen_sounds: cannot create %s: %s\n", dir.string().c_str(),
                 ec.message().c_str());
    return 1;
  }

  size_t total = 0;
  for (const std::string& name : cw::sounds::ClipNames()) {
    cw::sounds::Clip clip = cw::sounds::Synthesise(name);
    std::string bytes = cw::sounds::EncodeWav(clip);
    std::filesystem::path path = dir / (name + ".wav");
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.good()) {
      std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.string().c_str());
      return 1;
    }
    total += bytes.size();
    std::printf("%-10s %6.3f s  peak %.3f  %8zu bytes\n", name.c_str(), clip.seconds(),
                cw::sounds::PeakOf(clip), bytes.size());
  }
  std::printf("%zu clips, %zu bytes\n", cw::sounds::ClipNames().size(), total);
  return 0;
}
