#include "support/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cw::testing {

struct XWindowReader::Impl {
  ::Display* display = nullptr;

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
  if (!w || !XGetWindowAttributes(impl_->display, w, &a) || a.map_state != IsViewable ||
      a.width != width || a.height != height)
    return 0;
  return w;
}

bool XWindowReader::Read(unsigned long window, int& width, int& height,
                         std::vector<uint8_t>& rgba) {
  XWindowAttributes a;
  if (!impl_->display || !window || !XGetWindowAttributes(impl_->display, window, &a)) return false;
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
      out[0] = static_cast<uint8_t>(px >> 16);
      out[1] = static_cast<uint8_t>(px >> 8);
      out[2] = static_cast<uint8_t>(px);
      out[3] = 255;
    }
  XDestroyImage(image);
  return true;
}

}  // namespace cw::testing
