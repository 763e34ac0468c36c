/*
 * Turns browser points and key names into the engine's terms and feeds touches and mouse events to
 * a TouchTracker. A touch sits in held_ from Down until Up or CancelAll, then its id waits in
 * lifted_ so that no new touch takes it too early. FrameDone has to follow each frame the tracker
 * fills, as it alone releases those ids.
 */
#include "backend/web_input.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

int PixelIndex(double v, int size) {
  // NaN fails v == v and gives 0, since converting it to int would be undefined.
  if (size <= 0 || !(v == v)) return 0;
  return static_cast<int>(std::clamp(std::floor(v), 0.0, static_cast<double>(size - 1)));
}

}  // namespace

Vec2 CssPointToPixel(double x, double y, double cssWidth, double cssHeight, int outputWidth,
                     int outputHeight) {
  double sx = cssWidth > 0 ? outputWidth / cssWidth : 1;
  double sy = cssHeight > 0 ? outputHeight / cssHeight : 1;
  // For a 400 x 800 CSS canvas with 800 x 1600 pixels, (10, 0) gives column 20 and y 1600, while y
  // = 800 is clamped to row 1599 and gives 1.
  int column = PixelIndex(x * sx, outputWidth), row = PixelIndex(y * sy, outputHeight);
  return {static_cast<float>(column), static_cast<float>(outputHeight - row)};
}

std::optional<Key> KeyFromDom(std::string_view key, std::string_view code) {
  // Either match is enough, so on a layout that moves Q, both the key in its usual place and the
  // one typing q count.
  if (code == "KeyQ" || key == "q" || key == "Q") return Key::Q;
  if (code == "Escape" || key == "Escape" || key == "Esc") return Key::Escape;
  if (code == "ArrowLeft" || key == "ArrowLeft" || key == "Left") return Key::Left;
  if (code == "ArrowRight" || key == "ArrowRight" || key == "Right") return Key::Right;
  if (code == "ArrowUp" || key == "ArrowUp" || key == "Up") return Key::Up;
  if (code == "ArrowDown" || key == "ArrowDown" || key == "Down") return Key::Down;
  if (code == "Space" || key == " " || key == "Spacebar") return Key::Space;
  if (code == "Enter" || code == "NumpadEnter" || key == "Enter") return Key::Enter;
  return std::nullopt;
}

int TouchIds::IdOf(int64_t identifier) const {
  for (const Slot& s : held_)
    if (s.identifier == identifier) return s.id;
  return -1;
}

void TouchIds::Down(int64_t identifier, Vec2 position) {
  if (IdOf(identifier) >= 0) return;
  int id = 0;
  auto taken = [&](int candidate) {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Slot& s) { return s.id == candidate; }) ||
           std::find(lifted_.begin(), lifted_.end(), candidate) != lifted_.end();
  };
  while (taken(id)) ++id;
  held_.push_back({identifier, id, position});
  tracker_.FingerDown(id, position);
}

void TouchIds::Move(int64_t identifier, Vec2 position) {
  for (Slot& s : held_)
    if (s.identifier == identifier && !(s.position == position)) {
      s.position = position;
      tracker_.FingerMove(s.id, position);
    }
}

void TouchIds::Up(int64_t identifier, Vec2 position, bool canceled) {
  int id = IdOf(identifier);
  if (id < 0) return;
  tracker_.FingerUp(id, position, canceled);
  std::erase_if(held_, [&](const Slot& s) { return s.id == id; });
  lifted_.push_back(id);
}

void TouchIds::CancelAll() {
  for (const Slot& s : held_) {
    // No lift position exists here, so the last one known is used.
    tracker_.FingerUp(s.id, s.position, /*canceled=*/true);
    lifted_.push_back(s.id);
  }
  held_.clear();
}

void TouchIds::FrameDone(const InputFrame& frame) {
  // A touch lifted in the frame it went down is reported Ended only in the next frame: its id
  // stays taken until then.
  lifted_.clear();
  for (const Touch& t : frame.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled &&
        std::none_of(held_.begin(), held_.end(), [&](const Slot& s) { return s.id == t.fingerId; }))
      lifted_.push_back(t.fingerId);
}

void WebMouse::Handle(Event event, int button, Vec2 position) {
  constexpr int kPrimary = 0, kSecondary = 2;  // MouseEvent.button
  // Stored for every event, ignored buttons included, so Release lifts at the latest position.
  position_ = position;
  if (event == Event::Move) {
    tracker_.MouseMove(position);
  } else if (event == Event::Down && button == kPrimary) {
    tracker_.MouseDown(position);
    held_ = true;
  } else if (event == Event::Down && button == kSecondary) {
    // held_ stays as it was, so letting go of this button sends nothing.
    tracker_.RightMouseDown(position);
  } else if (event == Event::Up && button == kPrimary && held_) {
    tracker_.MouseUp(position);
    held_ = false;
  }
}

void WebMouse::Release() {
  // Does nothing without a press, so a second call sends no second release.
  if (held_) tracker_.MouseUp(position_);
  held_ = false;
}

}  // namespace cw
