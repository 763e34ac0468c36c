// A window of an X display, read back for tests (Xlib kept out of the tests' own headers, whose
// names it would clash with).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cw::testing {

// An X server of its own (Xvfb, on a free display number that it picks and reports); stopped
// and waited for with this object.
class XServer {
 public:
  // A screen of width x height at 24 bits; the server's own messages go to `log` (to nowhere
  // when it is empty).
  XServer(int width, int height, const std::string& log = "");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // ":N", or empty when it did not start.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

class XWindowReader {
 public:
  // Opens display `name` (":N"); ok() tells whether it could. An X error (a window that went
  // away while it was read) makes the call that met it fail; it never ends the process.
  explicit XWindowReader(const std::string& name);
  ~XWindowReader();
  XWindowReader(const XWindowReader&) = delete;
  XWindowReader& operator=(const XWindowReader&) = delete;
  bool ok() const;

  // The first window whose title begins with `title`, when it is shown at width x height; 0
  // when there is none.
  unsigned long Find(const std::string& title, int width, int height);
  // The pixels of `window` (8-bit RGBA, alpha 255, rows top first); false when it is gone.
  bool Read(unsigned long window, int& width, int& height, std::vector<uint8_t>& rgba);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw::testing
