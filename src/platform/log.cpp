#include "platform/log.h"

#include <cstdio>

namespace cw {

void Log::Write(std::string line) {
  if (echo) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  // Nobody reads the capture in a long desktop session: keep it bounded.
  constexpr size_t kMaxCaptured = 10000;
  if (captured_.size() >= kMaxCaptured)
    captured_.erase(captured_.begin(), captured_.begin() + kMaxCaptured / 2);
  captured_.push_back(std::move(line));
}

std::vector<std::string> Log::TakeCaptured() {
  std::vector<std::string> out;
  out.swap(captured_);
  return out;
}

}  // namespace cw
