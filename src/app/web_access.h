// The page's side of what a screen reader needs (the canvas itself is only a picture): every
// frame, the game's sentences (Access) go to the page's live region, the shown buttons to a
// visually hidden list of buttons that press them by name, and the system's reduced-motion
// wish comes in. The DOM side is the shell's Module.crosswellAccess (web_shell.html).
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"

namespace cw {

class PageAccess : public FrameTap {
 public:
  void BeforeFrame(Engine& engine, double& realSeconds, InputFrame& input) override;
  void AfterFrame(Engine& engine) override;

 private:
  uint64_t said_ = 0;           // the last sentence handed to the page
  int sinceButtons_ = 1 << 20;  // frames since the button list was last looked at
  std::string buttons_;         // the list as last handed over (JSON)
};

}  // namespace cw
