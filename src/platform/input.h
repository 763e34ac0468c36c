// The input of one frame: keys that went down, the primary mouse button, touches, the screen
// size and focus changes. Points are whole screen pixels with the origin at the bottom left and
// y up, so a downward drag has a negative dy; backends convert. A finger never also acts as the
// mouse. InputFrame is what a backend (or a script) hands the engine each frame;
// TouchTracker turns a stream of raw finger and button events into such frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cw {

enum class Key { Q, Escape, Left, Right, Up, Down, Space, Enter };
inline constexpr int kKeyCount = 8;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{};  // pixels, origin bottom left, y up
  TouchPhase phase = TouchPhase::Began;
};

struct MouseState {
  bool down = false;       // the primary button went down in this frame
  bool held = false;       // the primary button is down (also in the frame it went down)
  bool up = false;         // the primary button went up in this frame
  bool rightDown = false;  // the secondary (right) button went down in this frame
  Vec2 position{};
};

// Margins of the screen that the system's own things may cover (a notch, a home indicator,
// rounded corners), in pixels; controls belong inside them.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

struct InputFrame {
  int screenWidth = 1080;
  int screenHeight = 1920;
  // Screen pixels per point: per CSS pixel in a browser (its device pixel ratio), per window
  // point on the desktop. 0 when the backend cannot tell (headless runs).
  float pixelsPerPoint = 0;
  Insets safeArea;  // pixels
  // Whether the game is played by touch (a phone, headless runs); false where a mouse and keys
  // are the controls (a desktop window), so that texts can name those instead.
  bool touchScreen = true;
  std::vector<Key> keysDown;
  MouseState mouse;
  std::vector<Touch> touches;       // the first is "the first touch"
  std::optional<bool> focus;        // the window lost (false) or regained (true) focus
  std::vector<std::string> clicks;  // buttons clicked by name, as a player would
  bool quit = false;                // the user asked to close the program
};

// The engine's view of this frame's input (filled at the start of every frame).
class Input {
 public:
  bool GetKeyDown(Key key) const { return keys_[static_cast<int>(key)]; }
  const MouseState& mouse() const { return frame_.mouse; }
  int touchCount() const { return static_cast<int>(frame_.touches.size()); }
  const Touch& GetTouch(int index) const { return frame_.touches.at(static_cast<size_t>(index)); }
  int screenWidth() const { return frame_.screenWidth; }
  int screenHeight() const { return frame_.screenHeight; }
  std::optional<bool> focusChange() const { return frame_.focus; }
  bool quitRequested() const { return frame_.quit; }

  // Whether the touch with this finger id lies over an active user-interface element that
  // catches pointers (a button or a panel), as found by the engine's hit test this frame.
  bool IsPointerOverUI(int fingerId) const;
  // Whether the mouse lies over such an element (found in frames with a press or a release).
  bool IsMouseOverUI() const { return mouseOverUI_; }

  void Begin(InputFrame frame);
  const InputFrame& frame() const { return frame_; }
  void SetFingersOverUI(std::vector<int> fingers) { fingersOverUI_ = std::move(fingers); }
  void SetMouseOverUI(bool over) { mouseOverUI_ = over; }
  // Takes a key press out of this frame: the user interface used it (Enter on a panel).
  void ConsumeKey(Key key);

 private:
  InputFrame frame_;
  bool keys_[kKeyCount] = {};
  std::vector<int> fingersOverUI_;
  bool mouseOverUI_ = false;
};

// Builds frames from raw events as real devices deliver them. A finger that goes down and up
// within one frame is reported as Began in that frame and Ended in the next, so that no tap is
// lost; the same holds for a mouse click. A press reports the point where it went down, and
// movement within the same frame follows in the next one, so a quick drag keeps its length.
// The first touch is one gesture from Began to its end: when another finger becomes the first
// (the first lifted while it was held), that finger is reported Began where it is then, and one
// that becomes the first only as it lifts is reported Canceled, a gesture that never began.
class TouchTracker {
 public:
  void FingerDown(int fingerId, Vec2 position);
  void FingerMove(int fingerId, Vec2 position);
  void FingerUp(int fingerId, Vec2 position, bool canceled = false);
  void MouseDown(Vec2 position);
  void MouseMove(Vec2 position);
  void MouseUp(Vec2 position);
  void RightMouseDown(Vec2 position);
  void KeyDown(Key key) { keys_.push_back(key); }
  void Focus(bool focused) { focus_ = focused; }
  void Quit() { quit_ = true; }

  // Moves the gathered events into `frame` and gets ready for the next frame.
  void Fill(InputFrame& frame);

 private:
  struct Finger {
    int id;
    Vec2 position;
    Vec2 downPosition;  // reported in the Began frame; later motion comes in the next one
    bool beganThisFrame = false;
    bool movedThisFrame = false;
    bool lifted = false;  // lift seen; reported as Ended once the Began has gone out
    bool canceled = false;
  };
  void StartFirstGesture(InputFrame& frame);

  std::vector<Finger> fingers_;
  std::optional<int> firstFinger_;  // the first touch of the last frame, while it is held
  std::vector<Key> keys_;
  std::optional<bool> focus_;
  bool quit_ = false;
  bool mouseHeld_ = false, mouseDownPending_ = false, mouseUpPending_ = false;
  bool rightDownPending_ = false;
  Vec2 mousePos_{};
  Vec2 mouseDownPos_{};  // a down frame reports where the button went down
};

}  // namespace cw
