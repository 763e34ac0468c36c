// Times a program's start-up as a user sees it: from the moment it is started to the first
// picture it puts on the X display ($DISPLAY). Watches the root window with the X Damage
// extension, starts the program, and at each change on the screen reads the changed rectangle
// back: the first one that is not a single flat colour (a window being mapped, a clear) is the
// first frame. Prints the milliseconds to it, then ends the program (SIGTERM, then SIGKILL
// after a second). Run it on a display where nothing else draws. Used by
// bench/side_by_side.sh.
//
//   first_frame [--timeout SECONDS] PROGRAM [ARGS...]
//
// Prints "first_frame_ms N" on standard output; exits 1 when nothing was drawn in time.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Whether the rectangle holds more than one colour.
bool HasPicture(Display* display, Window root, const XRectangle& r) {
  XImage* image = XGetImage(display, root, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool varied = false;
  const unsigned long first = XGetPixel(image, 0, 0);
  if (image->bits_per_pixel == 32) {
    for (int y = 0; y < image->height && !varied; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x)
        if ((row[x] & 0xFFFFFFu) != (first & 0xFFFFFFu)) {
          varied = true;
          break;
        }
    }
  } else {
    for (int y = 0; y < image->height && !varied; ++y)
      for (int x = 0; x < image->width; ++x)
        if (XGetPixel(image, x, y) != first) {
          varied = true;
          break;
        }
  }
  XDestroyImage(image);
  return varied;
}

void Stop(pid_t child) {
  kill(child, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  double timeout = 10;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
    timeout = std::atof(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: first_frame [--timeout SECONDS] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: cannot open the display (is DISPLAY set?)\n");
    return 2;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "first_frame: the X server has no Damage extension\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);
  while (XPending(display)) {
    XEvent e;
    XNextEvent(display, &e);
  }

  const double start = Now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("first_frame: fork");
    return 2;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    dup2(STDERR_FILENO, STDOUT_FILENO);  // standard output carries the figure alone
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "first_frame: cannot start %s: %s\n", argv[first], std::strerror(errno));
    _exit(127);
  }

  double drawn = -1;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  while (drawn < 0 && Now() - start < timeout) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == eventBase + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        if (drawn >= 0 || d.area.width == 0 || d.area.height == 0) continue;
        const double at = Now();
        if (HasPicture(display, root, d.area)) drawn = at;
      }
    }
    if (drawn >= 0) break;
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "first_frame: %s ended before it drew anything\n", argv[first]);
      XCloseDisplay(display);
      return 1;
    }
    poll(&fd, 1, 1);
  }
  Stop(child);
  XCloseDisplay(display);
  if (drawn < 0) {
    std::fprintf(stderr, "first_frame: nothing drawn within %.1f s\n", timeout);
    return 1;
  }
  std::printf("first_frame_ms %.1f\n", (drawn - start) * 1000);
  return 0;
}
