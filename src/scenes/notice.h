// The save notice: when progress cannot be written (a full disk, a read-only folder, storage
// that the browser refused), a card at the top of the screen tells the player, once, that
// progress cannot be saved and why, and the game goes on. The card lives on a canvas of its own
// that survives scene loads and catches no pointer, so nothing under it stops working; it comes
// and goes by itself on real time, also while the game is paused.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace cw {

class Engine;
class Storage;

class SaveNotice : public Component {
 public:
  static constexpr float kFadeSeconds = 0.25f;
  static constexpr float kShownSeconds = 7.0f;  // fully shown, between the fades
  static constexpr const char* kTitle = "Progress can't be saved";

  ~SaveNotice() override;

  // Shows the notice for a failed write with this reason (as Storage reports it), unless it
  // has been shown before.
  void Tell(const std::string& why);

  // Whether the notice has been shown in this run, and whether it is on screen now.
  bool told() const { return told_; }
  bool shown() const;
  // The reason as the notice words it ("Read-only file system"), empty before the first Tell.
  const std::string& reason() const { return reason_; }

  void Tick() override;

 private:
  friend SaveNotice& InstallSaveNotice(Engine& engine);
  void ApplyFade(float alpha);

  Storage* storage_ = nullptr;
  Ref<GameObject> card_;
  Ref<Text> reasonText_;
  bool told_ = false;
  double shownAt_ = 0;  // real seconds
  std::string reason_;
};

// Builds the notice (hidden) and has the engine's storage call it on every failed write. Call
// once per engine, before the first scene.
SaveNotice& InstallSaveNotice(Engine& engine);

// The reason of a failed write in words for the player: the system's own reason at the end of
// Storage's message ("cannot create ...: No space left on device" gives "No space left on
// device"), its first letter capital, cut to fit one line of the card.
std::string NoticeReason(const std::string& why);

}  // namespace cw
