// The parts of the web page's input that need no browser: CSS points to the engine's pixels,
// browser key names to keys, and the browser's touch identifiers to the small finger ids the
// game sees. Plain C++, so the host test suite checks them; the event wiring is in web_backend.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace cw {

// A point in CSS pixels relative to the canvas (origin top left, y down) to whole output
// pixels with the origin at the bottom left, y up: the top row reads outputHeight, the bottom
// row 1. The canvas is cssWidth x cssHeight CSS pixels and outputWidth x outputHeight pixels
// (CSS size x devicePixelRatio). Points outside are clamped to the edge pixels.
Vec2 CssPointToPixel(double x, double y, double cssWidth, double cssHeight, int outputWidth,
                     int outputHeight);

// A key from the DOM's KeyboardEvent.key and .code ("q" / "KeyQ", "ArrowLeft", " " / "Space").
std::optional<Key> KeyFromDom(std::string_view key, std::string_view code);

// The page's mouse as the desktop's: the DOM's button 0 (the primary) presses, drags and
// releases, button 2 (the secondary) goes down as a right-click; the middle and the side
// buttons do nothing. A release is only passed on for a press that was seen.
class WebMouse {
 public:
  enum class Event { Down, Move, Up };
  explicit WebMouse(TouchTracker& tracker) : tracker_(tracker) {}
  void Handle(Event event, int button, Vec2 position);
  // The primary button goes up unseen where it is (the page was hidden).
  void Release();
  bool held() const { return held_; }

 private:
  TouchTracker& tracker_;
  bool held_ = false;
  Vec2 position_{};
};

// Browser touches to the tracker's fingers. Ids are the smallest not held and not lifted in
// the frame being gathered, as phones number fingers, and a touch the tracker already saw lift
// keeps its id until that frame has gone out.
class TouchIds {
 public:
  explicit TouchIds(TouchTracker& tracker) : tracker_(tracker) {}

  void Down(int64_t identifier, Vec2 position);
  void Move(int64_t identifier, Vec2 position);
  void Up(int64_t identifier, Vec2 position, bool canceled = false);
  // Every held touch ends as canceled (the page was hidden: its lifts will never be seen).
  void CancelAll();
  // After the tracker filled `frame`: frees the ids whose end has gone out.
  void FrameDone(const InputFrame& frame);
  size_t heldCount() const { return held_.size(); }

 private:
  struct Slot {
    int64_t identifier;
    int id;
    Vec2 position;
  };
  int IdOf(int64_t identifier) const;

  TouchTracker& tracker_;
  std::vector<Slot> held_;
  std::vector<int> lifted_;  // lifted, but still known to the tracker: not given out yet
};

}  // namespace cw
