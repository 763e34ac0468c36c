// What the player feels and sees at once when something happens on the board: a short
// vibration of the device on a lock, a clear and a bomb (where it can vibrate and the player
// has not switched it off), a flash along a cleared row with its points rising from it, and a
// blast over the well that the second bomb empties. It sits on the scene object "Feedback";
// pieces and the bombs find it there. It changes nothing of the game's state.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class Feedback : public Component {
 public:
  static constexpr const char* kVibrationKey = "vibration";  // preferences: 1 on (default), 0
  static constexpr int kLockMs = 12, kClearMs = 30, kBombMs = 45;

  // Whether vibration is on in the preferences, and switching it (saved at once).
  static bool VibrationOn(Engine& engine);
  static void SetVibration(Engine& engine, bool on);

  Prefab rowFlashObj;   // a flash laid along a cleared row, centred on it
  Prefab rowPointsObj;  // a text that rises from a cleared row; it carries a TextMesh
  Prefab wellBlastObj;  // the second bomb's blast, centred on the active well

  // A piece locked in the active well.
  void Locked();
  // Row `row` of the active well was cleared and scored `points`.
  void RowCleared(int row, int points);
  // A bomb was used (1 or 2); `emptiedWell`: the second bomb emptied the active well.
  void Bombed(int which, bool emptiedWell = false);

  // Sends the strongest vibration asked for in this frame, once.
  void LateTick() override;
  // Shows or hides the rising points (hidden while a panel covers the board).
  void ShowTexts(bool shown);

 private:
  void Buzz(int milliseconds);
  int pendingMs_ = 0;
  bool textsShown_ = true;
  std::vector<Ref<TextMesh>> texts_;
};

// Rises and fades out on real time, then removes its object: the points of a cleared row.
// Works on the object's TextMesh or SpriteRenderer.
class RiseAndFade : public Component {
 public:
  float seconds = 0.9f;  // real seconds until gone
  float rise = 1.6f;     // world units risen by then
  float growth = 1;      // scale reached by then (a flash that widens)
  float hold = 0.5f;     // share of the time fully shown before the fade begins
  bool flash = false;    // a flash: under reduced motion it neither grows nor shines fully

  void Start() override;
  void Tick() override;

 private:
  float age_ = 0;
  float startAlpha_ = 1;
  Vec3 start_{}, startScale_{1, 1, 1};
};

}  // namespace cw
