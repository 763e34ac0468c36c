// Screenshots for the headless program, which links no window library: RenderScreenshot loads
// the pictures module (backend/pictures_module.h) at the first picture a scenario asks for.
// Only the headless program is built with this file; every other program and the tests link
// the renderer itself (backend/png_writer.cpp).
#include <string>

#include <dlfcn.h>

#include "app/program_files.h"
#include "backend/pictures_module.h"
#include "backend/png_writer.h"

namespace cw {

namespace {

// The module's entry point, loaded once; null with the reason in `why` when it cannot be.
PicturesEntry LoadPictures(std::string& why) {
  static PicturesEntry entry = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string file = ProgramFile(kPicturesModule);
    if (file.empty()) {
      failure = std::string("the pictures module (") + kPicturesModule +
                ") is not installed beside the program";
    } else if (void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); !module) {
      const char* reason = ::dlerror();
      failure = "cannot load " + file + ": " + (reason ? reason : "unknown reason");
    } else {
      entry = reinterpret_cast<PicturesEntry>(::dlsym(module, kPicturesEntry));
      if (!entry) failure = file + " has no entry point " + kPicturesEntry;
    }
  }
  why = failure;
  return entry;
}

}  // namespace

bool RenderScreenshot(const DrawList& list, const std::string& path, std::string* error) {
  std::string why;
  PicturesEntry entry = LoadPictures(why);
  char message[512] = "";
  if (entry && entry(&list, path.c_str(), sizeof(DrawList), message, sizeof message) == 1)
    return true;
  if (error) *error = entry ? message : why;
  return false;
}

}  // namespace cw
