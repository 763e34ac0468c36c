/*
 * Starts a private X server and reads windows back from an X display as RGBA bytes. XServer's
 * constructor blocks until the child reports its display number through a pipe, so a non-empty
 * display() can be handed to XWindowReader at once. Find then walks the window tree for a title,
 * and Read turns the window it gives into pixels. Failures come back as an empty display, 0 or
 * false, which callers must check.
 */
#include "support/x_window.h"

#include <bit>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cw::testing {

XServer::XServer(int width, int height, const std::string& log) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  // The child keeps the write end open across exec, since the server is told that descriptor's
  // number.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    int out = ::open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  // The parent's own write end is closed by now, so a child that dies gives end of file here
  // instead of a wait without end. `number` then stays empty, and so does display_.
  char c;
  while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  // After a failed pipe or fork pid_ is -1, and kill(-1) would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

namespace {

// Errors are answered by the call that met them (it returns a failure); Xlib's own handler
// would end the process.
int IgnoreXError(::Display*, XErrorEvent*) {
  return 0;
}

// One channel of a pixel, by its mask, as 8 bits.
uint8_t Channel(unsigned long px, unsigned long mask) {
  if (!mask) return 0;
  // Shifts the channel down to bit 0 and scales it by its largest value: with mask 0xF800, max is
  // 31, so 31 gives 255 and 16 gives 131.
  const unsigned long v = (px & mask) >> std::countr_zero(mask);
  const unsigned long max = mask >> std::countr_zero(mask);
  return static_cast<uint8_t>(v * 255 / max);
}

}  // namespace

struct XWindowReader::Impl {
  ::Display* display = nullptr;

  // Depth first, a window before its children; 0 when nothing below `w` matches.
  Window Search(Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
      const bool match = std::string(name).rfind(title, 0) == 0;
      XFree(name);
      if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) found = Search(children[i], title);
      if (children) XFree(children);
    }
    return found;
  }
};

XWindowReader::XWindowReader(const std::string& name) : impl_(std::make_unique<Impl>()) {
  // The handler is process-wide and stays in place after this reader is gone.
  XSetErrorHandler(IgnoreXError);
  impl_->display = XOpenDisplay(name.c_str());
}

XWindowReader::~XWindowReader() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XWindowReader::ok() const {
  return impl_->display != nullptr;
}

unsigned long XWindowReader::Find(const std::string& title, int width, int height) {
  if (!impl_->display) return 0;
  Window w = impl_->Search(DefaultRootWindow(impl_->display), title);
  XWindowAttributes a;
  // Only the first title match is considered: if it is hidden or of another size the result is 0,
  // even when a later window would fit.
  if (!w || !XGetWindowAttributes(impl_->display, w, &a) || a.map_state != IsViewable ||
      a.width != width || a.height != height)
    return 0;
  return w;
}

bool XWindowReader::Read(unsigned long window, int& width, int& height,
                         std::vector<uint8_t>& rgba) {
  XWindowAttributes a;
  if (!impl_->display || !window || !XGetWindowAttributes(impl_->display, window, &a)) return false;
  // The window can vanish after its attributes were read; the image is then null, and the caller's
  // outputs are still untouched.
  XImage* image = XGetImage(impl_->display, window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  width = a.width;
  height = a.height;
  rgba.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long px = XGetPixel(image, x, y);
      uint8_t* out =
          &rgba[(static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) *
                4];
      out[0] = Channel(px, image->red_mask);
      out[1] = Channel(px, image->green_mask);
      out[2] = Channel(px, image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  return true;
}

}  // namespace cw::testing
