// The desktop backend: window points and normalised fingers to bottom-left, y-up pixels (with
// high-DPI scales), and, under SDL's dummy video driver, SDL events turned into frames: finger
// phases and ids, the mouse (never a finger's echo), keys without repeats, focus and quit.
#include "backend/sdl_backend.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "backend/png_writer.h"
#include "platform/atlas.h"
#include "platform/time.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

// Feeds the desktop backend through SDL's own event queue and looks at what comes out, so neither
// a display nor a hand is needed. The conversion tests call their functions directly; the
// fixture's tests push events and read the InputFrame that the next Poll fills; the raster tests
// present draw lists and read the window's surface back. The event queue and the environment
// belong to the whole process, so what one test pushes or sets can reach the next unless it is
// polled or put back.
struct Rgb {
  Uint8 r, g, b;
  friend bool operator==(Rgb x, Rgb y) = default;
};

// The point is scaled, cut to a whole pixel, clamped, and only then flipped. At one and a half, 3
// becomes 4.5 and then 4, and y is 150 - 4 = 146. Clamping to the last row, 959, gives y = 1, so y
// runs from 1 to the height while x runs from 0 to the width less one.
TEST(SdlInputConversionTest, WindowPointsBecomeYUpPixels) {
  struct Case {
    float x, y;
    int windowW, windowH, outputW, outputH;
    Vec2 want;
    const char* what;
  } const cases[] = {
      {0, 0, 540, 960, 540, 960, {0, 960}, "the top left pixel"},
      {539, 959, 540, 960, 540, 960, {539, 1}, "the bottom right pixel"},
      {10, 20, 540, 960, 1080, 1920, {20, 1880}, "a high-DPI window at twice the points"},
      {3, 3, 100, 100, 150, 150, {4, 146}, "a scale of one and a half"},
      {-5, 2000, 540, 960, 540, 960, {0, 1}, "outside the window, clamped"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowPointToPixel(c.x, c.y, c.windowW, c.windowH, c.outputW, c.outputH), c.want)
        << c.what;
}

// A y of 0.25 is row 480 of 1920, and 1920 - 480 = 1440. An x of 1 would be column 1080, one past
// the end, so it is held at 1079.
TEST(SdlInputConversionTest, NormalisedFingersBecomeYUpPixels) {
  struct Case {
    float x, y;
    Vec2 want;
  } const cases[] = {
      {0.5f, 0.25f, {540, 1440}},
      {0, 0, {0, 1920}},
      {1, 1, {1079, 1}},
      {1.2f, -0.1f, {1079, 1920}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FingerToPixel(c.x, c.y, 1080, 1920), c.want) << c.x << ", " << c.y;
}

class SdlBackendTest : public ::testing::Test {
 protected:
  // SDL reads the driver names when it starts its subsystems, so both must be set before Create.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    backend_ = SdlBackend::Create({}, &error);
    ASSERT_NE(backend_, nullptr) << error;
    Poll();  // whatever the window's creation queued
  }
  void TearDown() override { backend_.reset(); }

  // Starts from an empty frame each time, so whatever lasts from one poll to the next, such as a
  // resting finger, comes from the backend's own state.
  InputFrame Poll() {
    InputFrame f;
    backend_->PollInput(f);
    return f;
  }
  // SDL copies the event into its queue and answers 1 when it was added; 0 means that a filter
  // dropped it. A failed ASSERT leaves only this function, and the calling test goes on.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Takes x and y as shares of the window from 0 to 1, measured from the top left. The default
  // touch id stands for an ordinary touch device; only the echo test passes a special one.
  static void Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 5) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  // Unlike a finger's, these coordinates are window points, counted from the top left.
  static void Button(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  static void KeyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    Push(e);
  }
  static void Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Push(e);
  }

  std::unique_ptr<SdlBackend> backend_;
};

// Create was given empty options, so these are the backend's default sizes.
TEST_F(SdlBackendTest, FramesCarryTheScreenSize) {
  InputFrame f = Poll();
  EXPECT_EQ(f.screenWidth, 540);
  EXPECT_EQ(f.screenHeight, 960);
  EXPECT_EQ(backend_->outputWidth(), 540);
  EXPECT_NE(backend_->audio(), nullptr);
}

TEST_F(SdlBackendTest, FingersGoThroughTheirPhasesInYUpPixels) {
  Finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.25f);
  InputFrame f = Poll();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  // 0.5 * 540 = 270 across, and 960 - 0.25 * 960 = 720 up.
  EXPECT_EQ(f.touches[0].position, (Vec2{270, 720}));

  Finger(SDL_FINGERMOTION, 987654321, 0.25f, 0.5f);
  Finger(SDL_FINGERDOWN, 42, 0.1f, 0.9f);
  f = Poll();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(f.touches[0].position, (Vec2{135, 480}));
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[1].fingerId, 1);

  // A lifted finger stays in the list for the frame that reports its end, and a finger with no
  // event in that frame is still listed, as Stationary.
  Finger(SDL_FINGERUP, 987654321, 0.25f, 0.5f);
  f = Poll();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Stationary);

  Finger(SDL_FINGERDOWN, 7, 0, 0);  // the freed id goes to the next finger
  f = Poll();
  ASSERT_EQ(f.touches.size(), 2u);
  // The place in the list is not the finger id: the older finger, with id 1, now comes first, and
  // the new one follows it with id 0.
  EXPECT_EQ(f.touches[1].fingerId, 0);
  EXPECT_EQ(f.touches[1].position, (Vec2{0, 960}));
}

// A tap that starts and ends between two polls is spread over two frames, Began and then Ended, so
// that neither phase is lost. Until Ended has been reported the finger still owns id 0, and a
// second finger landing meanwhile must take 1.
TEST_F(SdlBackendTest, AFingerIdIsNotReusedBeforeItsTapHasEnded) {
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  InputFrame f = Poll();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);
  f = Poll();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].fingerId, 1);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);
  EXPECT_EQ(Poll().touches.size(), 1u);
}

TEST_F(SdlBackendTest, TheMouseIsNeverAFingersEcho) {
  // SDL can make a mouse event out of a touch and a touch out of a mouse event, marking each with
  // a reserved device id. Both are pushed here and both must vanish, or one press would count
  // twice.
  Button(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
  InputFrame f = Poll();
  EXPECT_FALSE(f.mouse.down);
  EXPECT_FALSE(f.mouse.held);
  EXPECT_TRUE(f.touches.empty());

  Button(SDL_MOUSEBUTTONDOWN, 10, 20);
  f = Poll();
  EXPECT_TRUE(f.mouse.down);
  EXPECT_EQ(f.mouse.position, (Vec2{10, 940}));
  Button(SDL_MOUSEBUTTONUP, 30, 40);
  f = Poll();
  EXPECT_TRUE(f.mouse.up);
  EXPECT_EQ(f.mouse.position, (Vec2{30, 920}));
}

TEST_F(SdlBackendTest, KeysFocusAndQuit) {
  KeyDown(SDLK_SPACE);
  KeyDown(SDLK_SPACE, /*repeat=*/true);
  KeyDown(SDLK_a);
  KeyDown(SDLK_q);
  KeyDown(SDLK_ESCAPE);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  InputFrame f = Poll();
  // The held key's repeat adds nothing, SDLK_a yields no entry, and the rest keep the order in
  // which they were pressed.
  EXPECT_EQ(f.keysDown, (std::vector<Key>{Key::Space, Key::Q, Key::Escape}));
  EXPECT_EQ(f.focus, true);
  EXPECT_FALSE(f.quit);

  // Losing focus lifts what is held, since its lift would never arrive.
  Button(SDL_MOUSEBUTTONDOWN, 5, 5);
  Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
  // Takes in the two presses first, so that the button and the finger are already held when the
  // focus goes.
  Poll();
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  f = Poll();
  EXPECT_EQ(f.focus, false);
  EXPECT_TRUE(f.mouse.up);
  ASSERT_EQ(f.touches.size(), 1u);
  // Canceled rather than Ended, which sets the lost finger apart from one that was really lifted.
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_TRUE(f.quit);
}

TEST_F(SdlBackendTest, FramesArePacedAndPresentedAtMostOncePerRefresh) {
  Time time;
  // With vSyncCount at zero the target rate sets the pace: 500 a second is a deadline every 2 ms.
  time.vSyncCount = 0;
  time.targetFrameRate = 500;
  const double begun = SteadyNow();
  double first = backend_->BeginFrame(time);
  EXPECT_GT(first, 0);
  EXPECT_TRUE(backend_->WantsDrawList()) << "the first frame is shown";
  DrawList list;
  list.Reset(540, 960, Color{0, 0, 1, 1});
  backend_->Present(list);
  int wanted = 0;
  for (int i = 0; i < 40; ++i) {
    // A frame that started late is followed by a shorter one: the deadlines are absolute.
    double seconds = backend_->BeginFrame(time);
    EXPECT_GE(seconds, 0);
    EXPECT_LE(seconds, 0.25);
    if (backend_->WantsDrawList()) {
      ++wanted;
      // Changes the clear colour a little each time, because a list equal to the last one shown is
      // not drawn again.
      list.clear.r = static_cast<float>(i) / 40;
      backend_->Present(list);
    }
  }
  const double elapsed = SteadyNow() - begun;
  EXPECT_GE(elapsed, 40.0 / 500) << "40 frames at 500 a second take at least 80 ms";
  // On a 60 Hz display 80 ms hold 4.8 refreshes, so at most 2 + 4 = 6 of the 40 frames may ask for
  // a list. The bound uses the measured time, so a slow machine only loosens it.
  EXPECT_LE(wanted, 2 + static_cast<int>(elapsed * backend_->refreshRate()))
      << "500 frames a second, shown at the display's " << backend_->refreshRate() << " Hz";
  EXPECT_GE(wanted, 1);
}

// Where the only GL draws on the CPU (here: none at all), the window draws through the software
// rasteriser into its surface.
class SdlRasterWindowTest : public SdlBackendTest {
 protected:
  // The colour of a pixel of the window's surface, whatever its layout.
  Rgb At(int x, int y) {
    // The surface belongs to the window and must not be freed here. Resizing the window
    // invalidates it, so it is fetched anew for each read.
    SDL_Surface* s = SDL_GetWindowSurface(backend_->window());
    Uint32 pixel = 0;
    // Rows are pitch bytes apart, which may be more than the width times four. The copy reads four
    // bytes, so the surface must have 32-bit pixels.
    std::memcpy(&pixel, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    Rgb c{};
    SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
    return c;
  }
  // The square covers 100 to 200 both ways, so a probe at (150, 150) sees its colour and one at
  // (10, 10) the background.
  static DrawList Picture(Color background, Color square) {
    DrawList list;
    list.Reset(540, 960, background);
    const Vec2 corners[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const AtlasRegion& r = GetAtlasRegion(Sprite::Solid);
    list.AddQuad(corners, r.u0, r.v0, r.u1, r.v1, square);
    return list;
  }
};

TEST_F(SdlRasterWindowTest, DrawsIntoTheWindowSurfaceAndOnlyWhatChanged) {
  ASSERT_TRUE(backend_->rasterPath());
  EXPECT_EQ(backend_->renderer(), nullptr);
  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0xF0E442)));
  EXPECT_EQ(At(10, 10), (Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(At(150, 150), (Rgb{0xF0, 0xE4, 0x42}));
  // Later counts are taken relative to this one, so the test does not depend on how many pictures
  // came before.
  const long shown = backend_->presentCount();

  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0xF0E442)));
  EXPECT_EQ(backend_->presentCount(), shown) << "the same picture is not drawn again";
  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0x56B4E9)));
  EXPECT_EQ(backend_->presentCount(), shown + 1);
  EXPECT_EQ(At(150, 150), (Rgb{0x56, 0xB4, 0xE9}));

  // A window that lost its picture (uncovered, shown again) gets it drawn again.
  Window(SDL_WINDOWEVENT_EXPOSED);
  Poll();
  EXPECT_TRUE(backend_->WantsDrawList());
  // The very list that was shown last: without the exposure it would be skipped, so the count
  // going up proves that the event forced a redraw.
  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0x56B4E9)));
  EXPECT_EQ(backend_->presentCount(), shown + 2);
}

TEST_F(SdlRasterWindowTest, AHiddenWindowIsNotDrawnUntilItIsShownAgain) {
  Time time;
  time.vSyncCount = 0;
  time.targetFrameRate = 1000;
  backend_->BeginFrame(time);
  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0xF0E442)));
  SDL_HideWindow(backend_->window());
  Poll();
  // Forty frames at 1000 a second last about 40 ms, more than two refreshes at 60 Hz, so the
  // refusals cannot be put down to the wait for the next refresh.
  for (int i = 0; i < 40; ++i) {
    backend_->BeginFrame(time);
    Poll();
    EXPECT_FALSE(backend_->WantsDrawList());
  }
  SDL_ShowWindow(backend_->window());
  Poll();
  EXPECT_TRUE(backend_->WantsDrawList()) << "shown again, it gets its picture back";
}

TEST_F(SdlRasterWindowTest, ResizingDrawsAtTheNewSizeAndStopsAtTheSmallest) {
  SDL_SetWindowSize(backend_->window(), 600, 1000);
  InputFrame f = Poll();
  EXPECT_EQ(f.screenWidth, 600);
  EXPECT_EQ(f.screenHeight, 1000);
  EXPECT_FLOAT_EQ(f.pixelsPerPoint, 1);
  DrawList list;
  list.Reset(600, 1000, Color::Hex(0x804020));
  backend_->Present(list);
  // The last column and row of the new size, which would lie outside a surface still at 540 by
  // 960.
  EXPECT_EQ(At(599, 999), (Rgb{0x80, 0x40, 0x20}));

  // A list of the old size, made before the resize was seen, is not drawn.
  const long shown = backend_->presentCount();
  backend_->Present(Picture(Color::Hex(0x102030), Color::Hex(0xF0E442)));
  EXPECT_EQ(backend_->presentCount(), shown);

  // Below the minimum both ways; the window stops at the smallest size, and the polled frame has
  // to report that size, not the one asked for.
  SDL_SetWindowSize(backend_->window(), 100, 100);
  f = Poll();
  EXPECT_EQ(backend_->windowWidth(), SdlBackend::kMinWidth);
  EXPECT_EQ(backend_->windowHeight(), SdlBackend::kMinHeight);
  EXPECT_EQ(f.screenWidth, SdlBackend::kMinWidth);
}

TEST(SdlWindowSizeTest, AWindowAskedSmallerThanTheSmallestOpensAtTheSmallest) {
  std::string error;
  auto backend = SdlBackend::Create({.width = 90, .height = 160}, &error);
  ASSERT_NE(backend, nullptr) << error;
  EXPECT_EQ(backend->windowWidth(), SdlBackend::kMinWidth);
  EXPECT_EQ(backend->windowHeight(), SdlBackend::kMinHeight);
}

TEST(SdlRenderPathTest, SoftwareGlIsToldByTheEnvironmentAndTheDevices) {
  const char* before = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Copied, because the pointer from getenv may no longer hold the old value once setenv has run.
  std::string saved = before ? before : "";
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EXPECT_TRUE(OnlySoftwareGl());
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  std::error_code ec;
  const bool gpu =
      std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidiactl", ec);
  // With a GPU device present the answer is left unchecked, as it may then differ between
  // machines.
  if (!gpu) {
    EXPECT_TRUE(OnlySoftwareGl()) << "no GPU device here";
  }
  if (before) setenv("LIBGL_ALWAYS_SOFTWARE", saved.c_str(), 1);
}

TEST(SameDrawingTest, TellsEveryDifferenceThatShows) {
  DrawList a;
  a.Reset(100, 50, Color::Hex(0x101010));
  const Vec2 corners[4] = {{1, 1}, {20, 1}, {20, 20}, {1, 20}};
  a.AddQuad(corners, 0, 0, 1, 1, Color::Hex(0xFFFFFF));
  DrawText t;
  t.text = "Level 2";
  a.AddText(t);
  // b is made equal to a again before each change, so every comparison after the first sees one
  // kind of difference alone.
  DrawList b = a;
  EXPECT_TRUE(SameDrawing(a, b));
  b.vertices[2].x += 0.5f;
  EXPECT_FALSE(SameDrawing(a, b)) << "a vertex moved";
  b = a;
  b.texts[0].text = "Level 3";
  EXPECT_FALSE(SameDrawing(a, b)) << "a text changed";
  b = a;
  b.texts[0].transform.tx = 3;
  EXPECT_FALSE(SameDrawing(a, b)) << "a text moved";
  b = a;
  // One step of 255 in the blue channel, the smallest change an eight-bit colour can show.
  b.clear = Color::Hex(0x101011);
  EXPECT_FALSE(SameDrawing(a, b)) << "the clear colour";
  b = a;
  b.Reset(100, 51, a.clear);
  EXPECT_FALSE(SameDrawing(a, b)) << "the size";
}

// ---- The window's icon --------------------------------------------------------------------

struct IconFile {
  const char* name;
  // Called inside the test with that test's own folder, so the files are written only when the
  // case runs and not while the table is built.
  std::function<std::string(const testing::TempDir&)> make;  // the file's path
  bool readable;
};

const IconFile kIconFiles[] = {
    {"the game icon",
     [](const testing::TempDir&) {
       return std::string(CW_SOURCE_DIR) + "/assets/icons/crosswell-64.png";
     },
     true},
    {"no such file", [](const testing::TempDir& d) { return d / "missing.png"; }, false},
    {"not a picture",
     [](const testing::TempDir& d) {
       std::ofstream(d / "icon.png") << "not a PNG";
       return d / "icon.png";
     },
     false},
    {"a picture far too large",
     [](const testing::TempDir& d) {
       // A single row of 2048 pixels is too large by its width alone, and costs only 8192 bytes.
       std::vector<uint8_t> rgba(2048 * 4, 255);
       WritePng(d / "huge.png", 2048, 1, rgba.data());
       return d / "huge.png";
     },
     false},
};

void PrintTo(const IconFile& f, std::ostream* os) {
  *os << f.name;
}

class SdlWindowIconTest : public ::testing::TestWithParam<IconFile> {};

TEST_P(SdlWindowIconTest, TheWindowOpensAndABadIconIsNamed) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::TempDir dir;
  const std::string icon = GetParam().make(dir);
  ::testing::internal::CaptureStderr();
  std::string error;
  auto backend = SdlBackend::Create({.iconFile = icon}, &error);
  // Ends the capture before the first assertion, since an early return from the test would
  // otherwise leave stderr redirected.
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(backend, nullptr) << error;
  if (GetParam().readable)
    EXPECT_EQ(said, "");
  else {
    // A bad icon must not stop the window from opening. The message has to hold the full path, and
    // finding it at the same place from the front and from the back shows that it was printed
    // once.
    const std::string line = "the window's icon " + icon + " cannot be read";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Icons, SdlWindowIconTest, ::testing::ValuesIn(kIconFiles),
                         test::CaseName());

}  // namespace
}  // namespace cw
