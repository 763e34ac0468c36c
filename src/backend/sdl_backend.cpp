#include "backend/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <SDL.h>

#include "backend/sdl_audio.h"
#include "backend/sdl_draw.h"
#include "backend/sdl_text.h"
#include "platform/raster.h"
#include "platform/time.h"

namespace cw {

namespace {

constexpr double kLongestFrame = 0.25;  // seconds; longer gaps (a debugger, a drag) count as this
constexpr int kFastestVSyncRate = 300;  // frames per second at most while vertical sync is on

int PixelIndex(float v, int size) {
  if (size <= 0) return 0;
  return std::clamp(static_cast<int>(std::floor(v)), 0, size - 1);
}

std::optional<Key> KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_q:
      return Key::Q;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    default:
      return std::nullopt;
  }
}

}  // namespace

Vec2 WindowPointToPixel(float x, float y, int windowWidth, int windowHeight, int outputWidth,
                        int outputHeight) {
  float sx =
      windowWidth > 0 ? static_cast<float>(outputWidth) / static_cast<float>(windowWidth) : 1;
  float sy =
      windowHeight > 0 ? static_cast<float>(outputHeight) / static_cast<float>(windowHeight) : 1;
  int column = PixelIndex(x * sx, outputWidth), row = PixelIndex(y * sy, outputHeight);
  return {static_cast<float>(column), static_cast<float>(outputHeight - row)};
}

Vec2 FingerToPixel(float x, float y, int outputWidth, int outputHeight) {
  int column = PixelIndex(x * static_cast<float>(outputWidth), outputWidth);
  int row = PixelIndex(y * static_cast<float>(outputHeight), outputHeight);
  return {static_cast<float>(column), static_cast<float>(outputHeight - row)};
}

bool SameDrawing(const DrawList& a, const DrawList& b) {
  auto sameBytes = [](const auto& x, const auto& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  auto sameText = [](const DrawText& x, const DrawText& y) {
    const Affine2 &m = x.transform, &n = y.transform;
    return x.text == y.text && x.pixelSize == y.pixelSize && x.bold == y.bold &&
           x.color == y.color && x.outline == y.outline && x.outlineWidth == y.outlineWidth &&
           x.align == y.align && m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d &&
           m.tx == n.tx && m.ty == n.ty;
  };
  if (a.width != b.width || a.height != b.height || !(a.clear == b.clear) ||
      a.commands.size() != b.commands.size() || a.texts.size() != b.texts.size() ||
      !sameBytes(a.vertices, b.vertices) || !sameBytes(a.indices, b.indices))
    return false;
  for (size_t i = 0; i < a.commands.size(); ++i) {
    const DrawCommand &x = a.commands[i], &y = b.commands[i];
    if (x.kind != y.kind || x.first != y.first || x.count != y.count) return false;
  }
  for (size_t i = 0; i < a.texts.size(); ++i)
    if (!sameText(a.texts[i], b.texts[i])) return false;
  return true;
}

bool OnlySoftwareGl() {
#if defined(__linux__)
  if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE"); v && *v && std::strcmp(v, "0") != 0)
    return true;
  // A GPU driver shows itself as a DRM node (Mesa's drivers, NVIDIA's with its DRM module) or as
  // NVIDIA's own device; without one, Mesa draws on the CPU.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return false;
  }
  return !std::filesystem::exists("/dev/nvidiactl", ec);
#else
  return false;
#endif
}

namespace {

// Whether the renderer draws on the CPU: SDL's own software renderer, or GL from Mesa's
// software drivers.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, soft)) return true;
  return false;
}

// Copies a part of a picture of 4-byte pixels (R, G, B, A in memory, `width` pixels a row) into
// a surface's pixels of 32 bits: straight when the surface keeps that order, else with red and
// blue swapped (the usual X11 layout).
void CopyPart(const uint8_t* picture, int width, const SDL_Rect& r, bool swap, uint8_t* pixels,
              int pitch) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(picture) + static_cast<size_t>(y) * width;
    auto* to = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * pitch);
    if (!swap) {
      std::memcpy(to + r.x, from + r.x, static_cast<size_t>(r.w) * 4);
      continue;
    }
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint32_t v = from[x];
      to[x] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    }
  }
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendOptions& options,
                                               std::string* error) {
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
#if defined(__linux__)
  // The game takes no typed text, so X11's input method needs no table of compose sequences:
  // reading the locale's (thousands of lines) costs start-up milliseconds and half a megabyte.
  // A table the user chose is kept.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
  // A driver asked for by name (offscreen, dummy) is the caller's choice; otherwise SDL would
  // settle for one of those itself when there is no display, and run a window nobody sees.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool driverChosen = asked && *asked;
  constexpr const char* kNoDisplay =
      "there is no display to open it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
#if defined(__linux__)
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (!driverChosen && !(x && *x) && !(wayland && *wayland)) {
    if (error) *error = kNoDisplay;
    return nullptr;
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("video: ") + SDL_GetError();
    return nullptr;
  }
  b->videoStarted_ = true;
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !driverChosen && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    if (error) *error = kNoDisplay;
    return nullptr;
  }
  b->askedW_ = std::max(options.width, 1);
  b->askedH_ = std::max(options.height, 1);
  // The sound server may take its time: the device opens on a thread of its own meanwhile.
  b->audio_ = std::make_unique<SdlAudioDevice>();

  const bool gl = options.render == SdlRenderPath::Accelerated ||
                  (options.render == SdlRenderPath::Auto && !OnlySoftwareGl());
  // Our rasteriser beats a renderer that draws on the CPU too, and spares the GL driver's
  // memory; it is also what is left when there is no accelerated renderer at all.
  if (gl && b->OpenWindow(options, true, error) &&
      (options.render == SdlRenderPath::Accelerated || !DrawsOnTheCpu(b->renderer_)))
    return b;
  b->CloseWindow();
  if (b->OpenWindow(options, false, error)) return b;
  // A windowing system without surfaces of its own: SDL's renderer, whatever it draws with.
  if (!gl && b->OpenWindow(options, true, error)) return b;
  return nullptr;
}

bool SdlBackend::OpenWindow(const SdlBackendOptions& options, bool gl, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    CloseWindow();
    return false;
  };
  // On a real display the window keeps its portrait shape but fits the usable area, and so
  // does its smallest size.
  int w = std::max(options.width, 1), h = std::max(options.height, 1);
  int minW = kMinWidth, minH = kMinHeight;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool virtualDisplay =
      driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  SDL_Rect usable;
  if (!virtualDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
      usable.h > 0) {
    double fit = std::min({1.0, 0.95 * usable.w / w, 0.92 * usable.h / h});
    w = std::max(1, static_cast<int>(w * fit));
    h = std::max(1, static_cast<int>(h * fit));
    double minFit = std::min({1.0, 0.95 * usable.w / minW, 0.92 * usable.h / minH});
    minW = std::max(1, static_cast<int>(minW * minFit));
    minH = std::max(1, static_cast<int>(minH * minFit));
  }
  // Without GL the window's surface is drawn by us and shown by the windowing system itself;
  // SDL would otherwise put it through a GL texture (and load the GL driver for it).
  if (!gl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ = SDL_CreateWindow(
      options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(w, minW),
      std::max(h, minH),
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (gl ? SDL_WINDOW_OPENGL : 0));
  if (!window_) return fail("window");
  SDL_SetWindowMinimumSize(window_, minW, minH);
  if (gl) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) return fail("renderer");
    drawer_ = std::make_unique<SdlDrawer>(renderer_);
  } else {
    if (!SDL_GetWindowSurface(window_)) return fail("window surface");
    rasterizer_ = std::make_unique<Rasterizer>();
    texts_ = std::make_unique<SdlTextSource>();
  }
  vSync_ = -1;
  vSyncActive_ = false;
  redraw_ = true;
  RefreshSizes();
  RefreshRefreshRate();
  return true;
}

void SdlBackend::CloseWindow() {
  drawer_.reset();
  texts_.reset();
  rasterizer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  CloseWindow();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

AudioDevice* SdlBackend::audio() {
  return audio_.get();
}

float SdlBackend::pixelsPerPoint() const {
  return windowW_ > 0 ? static_cast<float>(outputW_) / static_cast<float>(windowW_) : 0;
}

double SdlBackend::BeginFrame(const Time& time) {
  const int wanted = time.vSyncCount > 0 ? 1 : 0;
  if (wanted != vSync_) {
    vSync_ = wanted;
    vSyncActive_ = renderer_ && SDL_RenderSetVSync(renderer_, wanted) == 0 && wanted == 1;
  }
  // With the renderer waiting for the display, a floor of kFastestVSyncRate still applies:
  // some drivers accept vertical sync and then do not wait (a minimised window) and would spin.
  // Asked for vertical sync without a renderer that can wait, frames follow the refresh.
  const double period = vSyncActive_          ? 1.0 / kFastestVSyncRate
                        : time.vSyncCount > 0 ? time.vSyncCount / static_cast<double>(refreshRate_)
                        : time.targetFrameRate > 0 ? 1.0 / time.targetFrameRate
                                                   : 0.0;
  // Presents at most once per refresh; a renderer that waits for the display paces its own.
  const double refresh = vSyncActive_ ? 0.0 : 1.0 / refreshRate_;
  if (!pacer_.started()) {
    const double now = SteadyNow();
    pacer_.Start(now, now, period);
    presentDue_ = pacer_.TakePresent(now, refresh);
    return time.targetFrameRate > 0 ? std::min(1.0 / time.targetFrameRate, kLongestFrame)
                                    : 1.0 / 60;
  }
  const double deadline = pacer_.NextDeadline(period);
  if (period > 0) SleepUntil(deadline);
  const double now = SteadyNow();
  const double seconds = pacer_.Start(now, deadline, period);
  presentDue_ = pacer_.TakePresent(now, refresh) || redraw_;
  // Nothing of a minimised or hidden window can be seen; it is drawn again once it is shown.
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) presentDue_ = false;
  return std::clamp(seconds, 0.0, kLongestFrame);
}

void SdlBackend::RefreshSizes() {
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  outputW_ = windowW_;
  outputH_ = windowH_;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    outputW_ = surface->w;
    outputH_ = surface->h;
  }
}

void SdlBackend::RefreshRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  refreshRate_ =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
          ? mode.refresh_rate
          : kDefaultRefreshRate;
}

// Window managers keep a window at its smallest size; without one (or with one that ignores
// the hint) the window is asked back to it, twice at most, so as not to fight a tiling manager.
void SdlBackend::KeepMinimumSize() {
  int minW = 0, minH = 0;
  SDL_GetWindowMinimumSize(window_, &minW, &minH);
  if (windowW_ >= minW && windowH_ >= minH) {
    regrowTries_ = 2;
    return;
  }
  if (regrowTries_ == 0) return;
  --regrowTries_;
  SDL_SetWindowSize(window_, std::max(windowW_, minW), std::max(windowH_, minH));
}

int SdlBackend::FingerId(int64_t touch, int64_t finger) const {
  for (const FingerSlot& s : fingers_)
    if (s.touch == touch && s.finger == finger) return s.id;
  return -1;
}

// Focus went elsewhere: what is held now will never be seen to lift, so lift it here.
void SdlBackend::LoseFocus() {
  tracker_.Focus(false);
  if (mouseHeld_) tracker_.MouseUp(mouse_);
  mouseHeld_ = false;
  for (const FingerSlot& s : fingers_) {
    tracker_.FingerUp(s.id, s.position, /*canceled=*/true);
    liftedIds_.push_back(s.id);
  }
  fingers_.clear();
}

void SdlBackend::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      if (e.button.button == SDL_BUTTON_RIGHT && e.type == SDL_MOUSEBUTTONDOWN)
        tracker_.RightMouseDown(WindowPointToPixel(static_cast<float>(e.button.x),
                                                   static_cast<float>(e.button.y), windowW_,
                                                   windowH_, outputW_, outputH_));
      if (e.button.button != SDL_BUTTON_LEFT) break;
      mouse_ = WindowPointToPixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                  windowW_, windowH_, outputW_, outputH_);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        tracker_.MouseDown(mouse_);
        mouseHeld_ = true;
      } else {
        tracker_.MouseUp(mouse_);
        mouseHeld_ = false;
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = WindowPointToPixel(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                                  windowW_, windowH_, outputW_, outputH_);
      tracker_.MouseMove(mouse_);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse acting as a finger
      Vec2 p = FingerToPixel(e.tfinger.x, e.tfinger.y, outputW_, outputH_);
      int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (id >= 0) break;
        // The smallest id not held and not lifted this frame, as phones number fingers.
        for (id = 0;; ++id)
          if (std::none_of(fingers_.begin(), fingers_.end(),
                           [&](const FingerSlot& s) { return s.id == id; }) &&
              std::find(liftedIds_.begin(), liftedIds_.end(), id) == liftedIds_.end())
            break;
        fingers_.push_back({e.tfinger.touchId, e.tfinger.fingerId, id, p});
        tracker_.FingerDown(id, p);
      } else if (id < 0) {
        break;
      } else if (e.type == SDL_FINGERMOTION) {
        for (FingerSlot& s : fingers_)
          if (s.id == id) s.position = p;
        tracker_.FingerMove(id, p);
      } else {
        tracker_.FingerUp(id, p);
        std::erase_if(fingers_, [&](const FingerSlot& s) { return s.id == id; });
        liftedIds_.push_back(id);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (auto key = KeyOf(e.key.keysym.sym)) tracker_.KeyDown(*key);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        tracker_.Focus(true);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        LoseFocus();
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        RefreshSizes();
        KeepMinimumSize();
        redraw_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        redraw_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_MOVED) {
        RefreshRefreshRate();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures went with the device: upload them again.
      if (renderer_) drawer_ = std::make_unique<SdlDrawer>(renderer_);
      redraw_ = true;
      break;
    case SDL_QUIT:
      tracker_.Quit();
      break;
    default:
      break;
  }
}

void SdlBackend::PollInput(InputFrame& frame) {
  RefreshSizes();
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  tracker_.Fill(frame);
  // A finger lifted in the frame it went down is reported Ended only in the next frame: its id
  // stays taken until then.
  liftedIds_.clear();
  for (const Touch& t : frame.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled &&
        std::none_of(fingers_.begin(), fingers_.end(),
                     [&](const FingerSlot& s) { return s.id == t.fingerId; }))
      liftedIds_.push_back(t.fingerId);
  frame.screenWidth = outputW_;
  frame.screenHeight = outputH_;
  frame.touchScreen = false;  // a desktop window: mouse and keys
  frame.pixelsPerPoint = pixelsPerPoint();
  if (redraw_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
    presentDue_ = true;
}

// Draws the list into the picture kept from the last present and copies to the window's surface
// only what changed since (all of it when the surface is new or lost its picture). The surface's
// pixels are 32-bit in either byte order as a rule; any other layout is converted.
bool SdlBackend::PresentRaster(const DrawList& list) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->w != list.width || surface->h != list.height) return false;
  rasterizer_->DrawChanges(list, texts_.get(), picture_);
  std::vector<SDL_Rect> rects;
  if (redraw_ || surface != shownSurface_) {
    rects.push_back({0, 0, surface->w, surface->h});
  } else {
    for (const Rasterizer::Rect& r : rasterizer_->changed())
      rects.push_back({r.x, r.y, r.width, r.height});
  }
  shownSurface_ = surface;
  if (rects.empty()) return true;
  const Uint32 format = surface->format->format;
  const bool rgba = format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_XBGR8888;
  const bool bgra = format == SDL_PIXELFORMAT_BGRA32 || format == SDL_PIXELFORMAT_XRGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  for (const SDL_Rect& r : rects) {
    if (rgba || bgra) {
      CopyPart(picture_.data(), surface->w, r, bgra, pixels, surface->pitch);
    } else {
      const int bpp = surface->format->BytesPerPixel;
      SDL_ConvertPixels(
          r.w, r.h, SDL_PIXELFORMAT_RGBA32,
          picture_.data() + (static_cast<size_t>(r.y) * surface->w + r.x) * 4, surface->w * 4,
          format, pixels + static_cast<size_t>(r.y) * surface->pitch + r.x * bpp, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0;
}

void SdlBackend::Present(const DrawList& list) {
  // A picture like the one on the screen is not drawn again, unless the screen lost it.
  if (!redraw_ && presents_ > 0 && SameDrawing(list, shown_)) return;
  if (renderer_) {
    drawer_->Draw(list);
    SDL_RenderPresent(renderer_);
  } else if (!PresentRaster(list)) {
    redraw_ = true;  // the window changed size since: the next frame draws at the new size
    return;
  }
  redraw_ = false;
  ++presents_;
  shown_.width = list.width;
  shown_.height = list.height;
  shown_.clear = list.clear;
  shown_.vertices.assign(list.vertices.begin(), list.vertices.end());
  shown_.indices.assign(list.indices.begin(), list.indices.end());
  shown_.texts.assign(list.texts.begin(), list.texts.end());
  shown_.commands.assign(list.commands.begin(), list.commands.end());
}

}  // namespace cw
