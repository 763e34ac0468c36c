// The sound manager: one audio source for the music and every effect, a clip cache keyed by
// resource path (a path is looked up once, found or not, until more clips arrive), and mute.
// Music asked for before its clip has arrived starts once it does; effects asked for before
// theirs are silent. Reached through its single instance, the one set up last. The music has a
// switch of its own in the preferences (`prefs.json`, key `music`): with it off the music stays
// silent while the effects play; the sound's own mute (the progress record's volume) still
// silences both.
#pragma once

#include <map>
#include <string>

#include "platform/audio.h"
#include "platform/object.h"

namespace cw {

class Engine;

class SoundManager : public Component {
 public:
  // The sound manager every caller reaches; set by each set-up, never cleared.
  static Ref<SoundManager> instance;

  void Setup() override;
  // Starts the music that waited for its clip, once clips have arrived.
  void LateTick() override;

  // Restarts the music from the beginning with `name`, at `volume` limited to 0 to 1.
  void PlayBGM(const std::string& name, float volume);
  void StopBGM();
  // Plays a clip once over whatever sounds; loudness = source volume x volume x fixVolume.
  void PlaySound(const std::string& path, float volume, float fixVolume);
  void Mute();    // source volume 0: music and effects silent at once
  void NoMute();  // source volume 1

  // The music switch, kept in the preferences; on unless the player turned it off.
  static bool MusicOn(Engine& engine);
  // Turns the music on (it starts again from its beginning) or off (it stops at once, the
  // effects go on), and keeps the choice in the preferences.
  void SetMusic(bool on);

  const AudioSource* audioSource() const { return audioSource_.Get(); }

 private:
  ClipPtr LoadAudio(const std::string& path);
  ClipPtr GetAudio(const std::string& path);

  Ref<AudioSource> audioSource_;
  std::map<std::string, ClipPtr> dictAudio_;
  int arrivals_ = 0;        // Audio::arrivals() when the cache last looked
  std::string waitingBGM_;  // music asked for before its clip was there
  float waitingVolume_ = 0;
  int waitingSince_ = 0;  // Audio::arrivals() when it began to wait
};

// PlaySound on the single instance, or nothing when there is none.
void PlaySound(const std::string& path, float volume, float fixVolume);

}  // namespace cw
