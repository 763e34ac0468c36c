// The diagnostic log: lines for developers, never shown to the player. Each line goes to
// standard error (unless echo is off) and into a capture that tests and the runner read.
#pragma once

#include <string>
#include <vector>

namespace cw {

class Log {
 public:
  bool echo = true;  // also write each line to standard error

  void Write(std::string line);
  // The lines written since the last call, in order.
  std::vector<std::string> TakeCaptured();
  const std::vector<std::string>& captured() const { return captured_; }

 private:
  std::vector<std::string> captured_;
};

}  // namespace cw
