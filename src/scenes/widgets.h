// Small behaviours of the scenes' content: they only change what is shown, never the game's
// state. Each sits on an object that is always active (a canvas, the board), so that it also
// looks after things that are hidden at the moment.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/layout.h"

namespace cw {

class GameManager;
class GameSDK;
class Level;
class SpawnTetromino;
class Feedback;

// Praise and banners stay out of sight while a panel is shown, so that nothing shows through
// or beside a card; they go on (and end) as ever, only their drawing is off.
class HiddenUnderPanels : public Component {
 public:
  std::vector<Ref<GameObject>> panels;  // shown panels hide the texts
  std::vector<Ref<Text>> texts;
  Ref<Feedback> feedback;  // its rising points, too
  void LateTick() override;
};

// When one lock shows the win panel and the game-over panel together, the two cards stand
// side by side where the screen is wide enough, else one above the other; alone, a card
// stands in the middle.
class PanelPair : public Component {
 public:
  Ref<GameObject> first, second;  // the card shown first (above or left), the other
  float gap = 24;                 // canvas units between the two cards
  void LateTick() override;
};

// Shows the touch or the desktop version of a text by how the game is played.
class InputHints : public Component {
 public:
  std::vector<Ref<GameObject>> touch, desktop;
  void LateTick() override;
};

// The settings panel's two steps: the settings, and the confirmation that resetting progress
// asks for. Back (or Escape) on the confirmation returns to the settings; leaving the panel
// does too, so it always opens on its first step.
class ResetConfirm : public Component {
 public:
  Ref<GameObject> panel;    // the settings panel
  Ref<GameObject> main;     // its first step
  Ref<GameObject> confirm;  // the confirmation
  Ref<GameManager> gameManager;
  void Ask();      // shows the confirmation
  void Cancel();   // back to the settings, nothing reset
  void Confirm();  // resets the progress (the game manager's DeleteLevelFile)
  bool asking() const;
  void LateTick() override;

 private:
  void Show(bool asking);
};

// Resume answers only while the game is paused: while the pause panel shrinks away, a second
// press of Space goes to the game (a drop) instead of resuming again.
class ResumeGuard : public Component {
 public:
  Ref<Button> resume;
  Ref<GameManager> gameManager;
  void LateTick() override;
};

// "CAPTION: On" or "CAPTION: Off", as `on` tells of one of the player's switches (the music,
// vibration, reduced motion).
class SwitchLabel : public Component {
 public:
  const char* caption = "";
  bool (*on)(Engine&) = nullptr;
  void Tick() override;
};

// A bomb button whose count is spent: drawn faded, its count greyed and its breathing stopped,
// and a press answers at once with a short shake of the count and the button sound, so that
// a tap on it is never met with nothing. Its click listener goes on the button before the
// bomb's own, so that it sees the count as it was before the press.
class SpentBomb : public Component {
 public:
  static constexpr float kShakeSeconds = 0.3f;  // real seconds
  static constexpr float kFaded = 0.35f;        // opacity of a spent button's pictures
  Ref<Level> level;
  bool second = false;   // the second bomb (boom2Num), else the first (boomNum)
  Ref<Transform> badge;  // the count's badge, which shakes
  // Puts the listener on the button of this object. Call once, before the bomb's own.
  void Listen();
  bool spent() const;
  void LateTick() override;

 private:
  void Fade(bool faded);
  std::vector<std::pair<Ref<Image>, Color>> looks_;  // every picture of the button, as made
  bool faded_ = false;
  float shakeLeft_ = 0;
  Vec3 badgeHome_{};
};

// The card behind the next-piece preview, centred on the preview's blocks: a preview waits
// with its origin at the spawner, and the middle of its blocks lies off the origin by a
// different amount in each shape.
class PreviewCard : public Component {
 public:
  Ref<SpawnTetromino> spawner;
  void LateTick() override;

 private:
  Ref<GameObject> placedFor_;  // the preview the card was last centred on
};

// The multiplier label of one well: on its own well, along the well's axis just outside the
// hub, upright, green with an arrow up above 1, red with an arrow down below 1, plain at 1. A
// dark pill behind the label and its arrow keeps it readable over the settled blocks there.
class WellBadge : public Component {
 public:
  Ref<Transform> hub;
  float angle = 0;            // degrees from the hub's up to this well's axis, in the hub
  Ref<TextMesh> label;        // "X1.3", written by the scoring
  Ref<SpriteRenderer> arrow;  // beside the label
  Ref<SpriteRenderer> pill;   // behind the label and the arrow
  // World units the pill keeps inside the hub's edge: it covers the hub, never a well's cell.
  float margin = 0.1f;
  void LateTick() override;
  // The value the label shows (1 when it shows none).
  float value() const;

 private:
  Quat placedAt_{0, 0, 0, 0};  // the hub's turn and the label's text when last placed
  std::string placedText_;
};

// The start scene on a wide screen: the emblem and the logo on the left, the Play control and
// the account on the right; upright, all in one column as built.
class StartLayout : public Component {
 public:
  std::vector<Ref<GameObject>> left, right;  // in their order from the top
  void Start() override;
  void LateTick() override;

 private:
  std::vector<Vec3> tall_;  // the built places, left then right
  ScreenKey placedFor_;
};

// The under-age panel says what keeps the player out: the age limit for a player under 8,
// no play time left (or none at this hour) for an older minor.
class UnderAgeMessage : public Component {
 public:
  Ref<GameSDK> sdk;
  Ref<GameObject> ageLimit, noTime;  // the two cards of the panel
  void LateTick() override;
};

}  // namespace cw
