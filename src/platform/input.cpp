/*
 * Gathers raw finger, mouse and key events and turns them into per-frame input. The event methods
 * of TouchTracker only update finger records and pending flags; Fill reads these once a frame,
 * spreads a quick press and release over two frames, and resets the flags it has reported.
 * Input::Begin takes a finished frame, rebuilds the key table and empties the UI hits, so hit-test
 * results have to be set after it.
 */
#include "platform/input.h"

#include <algorithm>

namespace cw {

bool Input::IsPointerOverUI(int fingerId) const {
  return std::find(fingersOverUI_.begin(), fingersOverUI_.end(), fingerId) != fingersOverUI_.end();
}

void Input::Begin(InputFrame frame) {
  frame_ = std::move(frame);
  std::fill(std::begin(keys_), std::end(keys_), false);
  for (Key k : frame_.keysDown) keys_[static_cast<int>(k)] = true;
  fingersOverUI_.clear();
  mouseOverUI_ = false;
}

// Clears both the table behind GetKeyDown and the list in frame(), so the two views agree;
// repeated entries of the key go too.
void Input::ConsumeKey(Key key) {
  keys_[static_cast<int>(key)] = false;
  std::erase(frame_.keysDown, key);
}

void TouchTracker::FingerDown(int fingerId, Vec2 position) {
  for (Finger& f : fingers_)
    if (f.id == fingerId && !f.lifted) return;  // a repeated down: keep the first
  fingers_.push_back(Finger{
      .id = fingerId, .position = position, .downPosition = position, .beganThisFrame = true});
}

void TouchTracker::FingerMove(int fingerId, Vec2 position) {
  for (Finger& f : fingers_)
    if (f.id == fingerId && !f.lifted) {
      f.position = position;
      f.movedThisFrame = true;
    }
}

void TouchTracker::FingerUp(int fingerId, Vec2 position, bool canceled) {
  for (Finger& f : fingers_)
    if (f.id == fingerId && !f.lifted) {
      if (!(f.position == position)) f.movedThisFrame = true;
      f.position = position;
      f.lifted = true;
      f.canceled = canceled;
    }
}

void TouchTracker::MouseDown(Vec2 position) {
  mousePos_ = position;
  mouseDownPos_ = position;
  mouseHeld_ = true;
  mouseDownPending_ = true;
  mouseUpPending_ = false;
}

void TouchTracker::MouseMove(Vec2 position) {
  mousePos_ = position;
}

void TouchTracker::MouseUp(Vec2 position) {
  mousePos_ = position;
  // A release without a press before it still moves the pointer but never reports an up.
  if (!mouseHeld_) return;
  mouseHeld_ = false;
  mouseUpPending_ = true;
}

void TouchTracker::RightMouseDown(Vec2 position) {
  mousePos_ = position;
  rightDownPending_ = true;
}

void TouchTracker::StartFirstGesture(InputFrame& frame) {
  if (frame.touches.empty()) {
    firstFinger_.reset();
    return;
  }
  Touch& first = frame.touches.front();
  bool ends = first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled;
  // An empty firstFinger_ differs from every id. With fingers 1 and 2 held, lifting 1 reports it
  // Ended and resets firstFinger_; in the next frame 2 comes first and its Moved or Stationary
  // becomes Began, or its Ended becomes Canceled.
  if (first.fingerId != firstFinger_ && first.phase != TouchPhase::Began)
    first.phase = ends ? TouchPhase::Canceled : TouchPhase::Began;
  if (ends)
    firstFinger_.reset();
  else
    firstFinger_ = first.fingerId;
}

void TouchTracker::Fill(InputFrame& frame) {
  frame.touches.clear();
  for (Finger& f : fingers_) {
    Touch t{.fingerId = f.id, .position = f.position};
    if (f.beganThisFrame) {
      t.phase = TouchPhase::Began;
      t.position = f.downPosition;
      f.beganThisFrame = false;
      // Carries the drag over: down at x 100 and moved to 160 gives Began at 100 now, then Moved
      // at 160 in the next frame.
      f.movedThisFrame = !(f.position == f.downPosition);
      if (f.lifted && f.movedThisFrame) {
        // Down, moved and up within one frame: the move and the lift come as one Ended.
        f.movedThisFrame = false;
      }
    } else if (f.lifted) {
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    } else if (f.movedThisFrame) {
      t.phase = TouchPhase::Moved;
      f.movedThisFrame = false;
    } else {
      t.phase = TouchPhase::Stationary;
    }
    frame.touches.push_back(t);
  }
  StartFirstGesture(frame);
  // Fingers reported as ended are gone from the next frame on.
  std::erase_if(fingers_, [&](const Finger& f) {
    // A finger that went down and up in one frame was reported Began, so it matches nothing here
    // and stays for its Ended.
    for (const Touch& t : frame.touches)
      if (t.fingerId == f.id && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled))
        return true;
    return false;
  });

  frame.mouse = MouseState{.position = mousePos_};
  // The press goes first and leaves mouseUpPending_ set, so a click within one frame gives down
  // and held now, and up in the next frame at the latest position.
  if (mouseDownPending_) {
    frame.mouse.position = mouseDownPos_;
    frame.mouse.down = true;
    frame.mouse.held = true;
    mouseDownPending_ = false;
  } else if (mouseUpPending_) {
    frame.mouse.up = true;
    mouseUpPending_ = false;
  } else {
    frame.mouse.held = mouseHeld_;
  }
  frame.mouse.rightDown = rightDownPending_;
  rightDownPending_ = false;

  frame.keysDown = std::move(keys_);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  keys_.clear();
  frame.focus = focus_;
  focus_.reset();
  // Unlike focus_, this is not reset: once asked for, quit is reported in every later frame.
  frame.quit = quit_;
}

}  // namespace cw
