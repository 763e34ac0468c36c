#include "backend/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <SDL.h>

#include "backend/sdl_audio.h"
#include "backend/sdl_draw.h"
#include "platform/time.h"

namespace cw {

namespace {

constexpr double kLongestFrame = 0.25;  // seconds; longer gaps (a debugger, a drag) count as this
constexpr double kSpinSeconds = 0.002;  // the last part of a frame wait spins instead of sleeping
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

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendOptions& options,
                                               std::string* error) {
  auto fail = [&](const char* what) -> std::unique_ptr<SdlBackend> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("video");
  b->videoStarted_ = true;

  // On a real display the window keeps its portrait shape but fits the usable area.
  int w = std::max(options.width, 1), h = std::max(options.height, 1);
  const char* driver = SDL_GetCurrentVideoDriver();
  bool virtualDisplay =
      driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  SDL_Rect usable;
  if (!virtualDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
      usable.h > 0) {
    double fit = std::min({1.0, 0.95 * usable.w / w, 0.92 * usable.h / h});
    w = std::max(1, static_cast<int>(w * fit));
    h = std::max(1, static_cast<int>(h * fit));
  }
  b->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!b->window_) return fail("window");
  SDL_SetWindowMinimumSize(b->window_, 135, 240);
  b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!b->renderer_) return fail("renderer");
  b->drawer_ = std::make_unique<SdlDrawer>(b->renderer_);
  b->audio_ = std::make_unique<SdlAudioDevice>();
  b->RefreshSizes();
  return b;
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

AudioDevice* SdlBackend::audio() {
  return audio_.get();
}

double SdlBackend::BeginFrame(const Time& time) {
  int wanted = time.vSyncCount > 0 ? 1 : 0;
  if (wanted != vSync_) {
    vSync_ = wanted;
    vSyncActive_ = SDL_RenderSetVSync(renderer_, wanted) == 0 && wanted == 1;
  }
  const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t now = SDL_GetPerformanceCounter();
  if (!started_) {
    started_ = true;
    lastStart_ = now;
    return time.targetFrameRate > 0 ? std::min(1.0 / time.targetFrameRate, kLongestFrame)
                                    : 1.0 / 60;
  }
  // With vertical sync on, a floor of kFastestVSyncRate still applies: some drivers accept
  // vertical sync and then do not wait (offscreen, a minimised window), and would spin.
  int rate = vSyncActive_ ? kFastestVSyncRate : time.targetFrameRate;
  bool paced = rate > 0;
  auto period = static_cast<uint64_t>(paced ? frequency / rate : 0);
  uint64_t deadline = lastStart_ + period;
  if (paced) {
    while (now < deadline) {
      double left = static_cast<double>(deadline - now) / frequency;
      if (left > kSpinSeconds) SDL_Delay(static_cast<Uint32>((left - kSpinSeconds) * 1000));
      now = SDL_GetPerformanceCounter();
    }
  }
  double seconds = static_cast<double>(now - lastStart_) / frequency;
  // A paced frame starts at its deadline when it is only a little late, so the overshoot of
  // one wait is taken off the next and the average rate is the target.
  lastStart_ = paced && now - deadline < period ? deadline : now;
  return std::clamp(seconds, 0.0, kLongestFrame);
}

void SdlBackend::RefreshSizes() {
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  if (SDL_GetRendererOutputSize(renderer_, &outputW_, &outputH_) != 0) {
    outputW_ = windowW_;
    outputH_ = windowH_;
  }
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
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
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
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures went with the device: upload them again.
      drawer_ = std::make_unique<SdlDrawer>(renderer_);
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
}

void SdlBackend::Present(const DrawList& list) {
  drawer_->Draw(list);
  SDL_RenderPresent(renderer_);
}

}  // namespace cw
