// The web page's sound worker: a small module of its own that runs in a Web Worker beside the
// page and synthesises the game's clips (tools/gen_sounds/sound_synth.h) while the game loads,
// so the page downloads none of them. web_sound_worker.js posts each clip to the page.
#include <string>

#include <emscripten/emscripten.h>

#include "gen_sounds/sound_synth.h"

namespace {

std::string wav;  // the last clip made, as a WAV file

}  // namespace

extern "C" {

// How many clips there are.
EMSCRIPTEN_KEEPALIVE int cw_sound_count() {
  return static_cast<int>(cw::sounds::ClipNames().size());
}

// The name of clip `index` ("LuoDi"), valid for the worker's life.
EMSCRIPTEN_KEEPALIVE const char* cw_sound_name(int index) {
  return cw::sounds::ClipNames().at(static_cast<size_t>(index)).c_str();
}

// Makes clip `index` and returns its WAV file's size; the bytes are at cw_sound_bytes() until
// the next call.
EMSCRIPTEN_KEEPALIVE int cw_sound_make(int index) {
  wav = cw::sounds::EncodeWav(cw::sounds::Synthesise(cw_sound_name(index)));
  return static_cast<int>(wav.size());
}

EMSCRIPTEN_KEEPALIVE const char* cw_sound_bytes() {
  return wav.data();
}

}  // extern "C"
