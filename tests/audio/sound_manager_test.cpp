// The sound manager: the clip cache, the music with its volume limits, one-shots over the
// music at source volume x volume x factor, mute, the "111" log line, the single instance, and
// clips that arrive after the game has started (the web page's first frame does not wait).
#include "audio/sound_manager.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_global.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "support/game_fixture.h"
#include "support/play.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using Event = RecordingAudioDevice::Event;

// One sound manager with its audio source on a bare engine, over a recording device and the
// game's own clips.
class SoundManagerTest : public ::testing::Test {
 protected:
  // The source and the manager sit on one object, so what calls on `sound` do to the music can be
  // read back through `source`.
  SoundManagerTest() {
    log.echo = false;
    GameObject& o = engine.Create("SoundManager");
    source = &o.AddComponent<AudioSource>();
    source->loop = true;
    sound = &o.AddComponent<SoundManager>();
  }

  // The device events since the last call.
  std::vector<Event> Take() {
    // Swapping with an empty vector also clears the device's record. That is why several tests
    // call Take() and drop the result: it keeps events from their set-up out of the next check.
    std::vector<Event> out;
    out.swap(device.events);
    return out;
  }
  static std::vector<Event> Only(const std::vector<Event>& events, const std::string& what) {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.what == what) out.push_back(e);
    return out;
  }

  // Members are built in this order and destroyed in reverse. The engine is given pointers to the
  // log and the audio, and the audio one to the device, so each must be declared before its user.
  Log log;
  RecordingAudioDevice device;
  Audio audio{std::string(CW_SOURCE_DIR) + "/assets", &device};
  Engine engine{EngineDef{.log = &log, .audio = &audio}};
  // Set in the constructor body. The last test of this fixture destroys their object through the
  // engine and uses neither pointer after that.
  AudioSource* source = nullptr;
  SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, APathIsLoadedOnceWhetherOrNotItHasAClip) {
  struct {
    const char* path;
    bool found;
  } cases[] = {{SoundGlobal::XiaoChu, true},
               {"Music/NoSuchClip", false},
               // Keys are compared exactly: another spelling is another entry.
               {"Music/xiaochu", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Counted afresh for each case, because one manager serves all of them and its loads add up.
    // The three requests below may add one load even when no clip is found, so a failed lookup has
    // to be remembered too.
    int loads = audio.loadCount();
    for (int i = 0; i < 3; ++i) sound->PlaySound(c.path, 1, 3);
    EXPECT_EQ(audio.loadCount(), loads + 1);
    EXPECT_EQ(Only(Take(), "oneshot").size(), c.found ? 3u : 0u);
  }
  // The music goes through the same cache.
  int loads = audio.loadCount();
  // The first case already loaded this clip, so starting it as music must leave the count as it
  // was.
  sound->PlayBGM(SoundGlobal::XiaoChu, 1);
  EXPECT_EQ(audio.loadCount(), loads);
}

TEST_F(SoundManagerTest, MusicVolumeIsLimitedToZeroToOne) {
  const struct { float asked, set; } cases[] = {{1.7f, 1}, {-0.2f, 0}, {0.4f, 0.4f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    sound->PlayBGM(SoundGlobal::BGM, c.asked);
    std::vector<Event> events = Take();
    // Each start gives stop, volume, play in that order, even the first one, when no music was
    // playing. The assertion ends the test on any other count, before the indexing below could run
    // past the end.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].what, "stop");
    EXPECT_EQ(events[1].what, "volume");
    EXPECT_EQ(events[1].value, c.set);
    EXPECT_EQ(events[2].what, "play");
    EXPECT_EQ(events[2].clip, SoundGlobal::BGM);
    EXPECT_EQ(source->volume(), c.set);
    // Holds for the -0.2 case too: a volume limited to 0 still leaves the music running, only
    // silent.
    EXPECT_TRUE(source->isPlaying());
  }
}

TEST_F(SoundManagerTest, MusicWithoutAClipStopsTheOldMusicAndPlaysNothing) {
  sound->PlayBGM(SoundGlobal::BGM, 1);
  Take();
  sound->PlayBGM("Music/NoSuchClip", 1);
  std::vector<Event> events = Take();
  // A lone stop means that neither a volume nor a play followed: the missing clip is noticed after
  // the old music has ended.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].what, "stop");
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundManagerTest, EveryMusicStartLogs111) {
  sound->PlayBGM(SoundGlobal::BGM, 1);
  sound->PlayBGM("Music/NoSuchClip", 1);
  sound->PlayBGM(SoundGlobal::BGM, 0);
  // The line is logged once per request, whatever comes of it: here for a normal start, for a
  // missing clip and for a start at volume 0.
  EXPECT_EQ(log.TakeCaptured(), (std::vector<std::string>{"111", "111", "111"}));
}

TEST_F(SoundManagerTest, EffectsSoundOverTheMusicAtSourceVolumeTimesVolumeTimesFactor) {
  sound->PlayBGM(SoundGlobal::BGM, 0.5f);
  Take();
  sound->PlaySound(SoundGlobal::XiaoChu, 1, 3);
  sound->PlaySound(SoundGlobal::AnNiu, 0.5f, 1);
  std::vector<Event> events = Take();
  // One-shots leave the music alone: no stop, no new clip.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, "oneshot");
  EXPECT_EQ(events[0].clip, SoundGlobal::XiaoChu);
  // The event carries volume x factor, 1 x 3 = 3, without the source's 0.5. The device applies
  // that itself, so the effect is heard at 0.5 x 3 = 1.5 times the clip's level.
  EXPECT_EQ(events[0].value, 3.0f) << "scales above 1 are passed on as they are";
  EXPECT_EQ(events[1].value, 0.5f);
  EXPECT_EQ(source->volume(), 0.5f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip->path, SoundGlobal::BGM);
  // Each request is noted as the game made it.
  std::vector<Audio::Request> requests = audio.TakeRequests();
  // Two, not three: PlayBGM leaves no request. A request keeps volume and factor apart (1 and 3),
  // where the device event has only their product.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, SoundGlobal::XiaoChu);
  EXPECT_EQ(requests[0].volume, 1.0f);
  EXPECT_EQ(requests[0].fixVolume, 3.0f);
}

TEST_F(SoundManagerTest, MuteSilencesMusicAndEffectsAtOnceAndNoMuteRestoresFullVolume) {
  sound->PlayBGM(SoundGlobal::BGM, 1);
  Take();
  sound->Mute();
  // A button after a mute: record volume 0, factor 1.
  sound->PlaySound(SoundGlobal::AnNiu, 0, 1);
  std::vector<Event> events = Take();
  // The silent button still reaches the device as a one-shot, with value 0 x 1 = 0; it is not
  // dropped on the way.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, "volume");
  EXPECT_EQ(events[0].value, 0.0f);
  EXPECT_EQ(events[1].what, "oneshot");
  EXPECT_EQ(events[1].value, 0.0f);
  EXPECT_TRUE(source->isPlaying()) << "muted, not stopped";
  sound->NoMute();
  EXPECT_EQ(source->volume(), 1.0f);
}

TEST_F(SoundManagerTest, TheMusicSwitchSilencesTheMusicWhileEffectsPlayAndIsKept) {
  EXPECT_TRUE(SoundManager::MusicOn(engine)) << "on until the player turns it off";
  sound->PlayBGM(SoundGlobal::BGM, 1);
  sound->SetMusic(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(engine.prefs().GetInt("music", 1), 0) << "kept in the preferences";
  Take();
  sound->PlaySound(SoundGlobal::XiaoChu, 1, 3);
  std::vector<Event> effects = Only(Take(), "oneshot");
  ASSERT_EQ(effects.size(), 1u) << "effects still sound";
  EXPECT_EQ(effects[0].value, 3.0f);
  EXPECT_EQ(source->volume(), 1.0f) << "the sound switch is untouched";
  // A new scene's music request keeps it silent, with the clip ready for the switch.
  sound->PlayBGM(SoundGlobal::BGM, 1);
  // The switch holds back only the playing. SetMusic(true) below then starts the clip without
  // another PlayBGM.
  EXPECT_FALSE(source->isPlaying());
  sound->SetMusic(true);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip->path, SoundGlobal::BGM);
}

TEST_F(SoundManagerTest, RequestsReachTheManagerSetUpLastAndNothingWhenThereIsNone) {
  GameObject& second = engine.Create("SecondSoundManager");
  second.AddComponent<AudioSource>();
  second.AddComponent<SoundManager>();
  Take();
  // The free function, not a method of `sound`: it finds the manager by itself. The source number
  // of its event is compared below with one from the first manager.
  PlaySound(SoundGlobal::AnNiu, 1, 1);
  std::vector<Event> events = Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].source, 0);
  sound->PlaySound(SoundGlobal::AnNiu, 1, 1);
  EXPECT_NE(Take().at(0).source, events[0].source) << "each manager plays on its own source";

  engine.Destroy(second);
  engine.Destroy(sound->gameObject());
  // A frame is run after both objects are destroyed, and both records are emptied after it, so
  // what follows can only come from the last request.
  engine.Frame(1.0 / 60, InputFrame{});
  audio.TakeRequests();
  Take();
  PlaySound(SoundGlobal::AnNiu, 1, 1);
  EXPECT_TRUE(audio.TakeRequests().empty());
  EXPECT_TRUE(Only(Take(), "oneshot").empty());
}

// The clips come later, as the web page's sounds do: until they arrive effects are silent and
// the music waits; once they have, the music starts at the volume asked (or muted, if the
// player muted meanwhile) and effects sound. Music stopped meanwhile stays stopped.
TEST(SoundsArrivingLateTest, TheMusicStartsWhenItsClipArrivesAndEffectsSoundFromThen) {
  const struct {
    const char* name;
    bool muteMeanwhile, stopMeanwhile;
    bool plays;
    float volume;
  } cases[] = {{"plain", false, false, true, 0.5f},
               {"muted meanwhile", true, false, true, 0},
               {"stopped meanwhile", false, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts without clips, so every lookup fails at first. Each case has its own directory,
    // engine and manager, and nothing loaded in one case can help the next.
    testing::TempDir assets;
    Log log;
    log.echo = false;
    RecordingAudioDevice device;
    Audio audio{assets.path(), &device};
    Engine engine{EngineDef{.log = &log, .audio = &audio}};
    GameObject& o = engine.Create("SoundManager");
    AudioSource& source = o.AddComponent<AudioSource>();
    SoundManager& sound = o.AddComponent<SoundManager>();
    engine.Frame(1.0 / 60, InputFrame{});

    sound.PlayBGM(SoundGlobal::BGM, 0.5f);
    sound.PlaySound(SoundGlobal::XiaoChu, 1, 1);
    // Both calls come after PlayBGM, while the music is still waiting, so they must change the
    // pending start and not just a playing source.
    if (c.muteMeanwhile) sound.Mute();
    if (c.stopMeanwhile) sound.StopBGM();
    engine.Frame(1.0 / 60, InputFrame{});
    EXPECT_FALSE(source.isPlaying()) << "no clip yet";
    auto oneShots = [&device] {
      size_t n = 0;
      for (const Event& e : device.events) n += e.what == "oneshot";
      return n;
    };
    EXPECT_EQ(oneShots(), 0u) << "an effect before its clip is silent";

    std::filesystem::create_directories(assets / "Music");
    for (const char* clip : {SoundGlobal::BGM, SoundGlobal::XiaoChu})
      std::filesystem::copy_file(std::string(CW_SOURCE_DIR) + "/assets/" + clip + ".wav",
                                 assets / (std::string(clip) + ".wav"));
    // The files are in place for this whole frame, yet nothing starts. ClipsArrived() followed by
    // a frame is what makes the waiting music play.
    engine.Frame(1.0 / 60, InputFrame{});
    EXPECT_FALSE(source.isPlaying()) << "the manager looks again only when told";
    audio.ClipsArrived();
    engine.Frame(1.0 / 60, InputFrame{});
    EXPECT_EQ(source.isPlaying(), c.plays);
    if (c.plays) {
      EXPECT_EQ(source.clip->path, SoundGlobal::BGM);
      EXPECT_EQ(source.volume(), c.volume);
    }
    // Cleared so that the count covers the new request alone.
    device.events.clear();
    sound.PlaySound(SoundGlobal::XiaoChu, 1, 1);
    EXPECT_EQ(oneShots(), 1u) << "the missing effect sounds now";
  }
}

TEST(SoundInGameTest, TwoRowsOfOneLockPlayTheClearSoundTwiceTogether) {
  testing::Game game(testing::GameOptions{.levelNum = 5});
  game.spawner()->nextTetromino = 1;  // an O bar completes rows 0 and 1
  // Columns 2 and 3 stay open in both rows, and the bar fills them: 6 cells here and 4 from the
  // piece make two full rows of five.
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}});
  game.Step();
  ASSERT_TRUE(game.StepUntilPiece());
  game.Key(Key::Down);
  std::vector<Event> lockFrame;
  for (int i = 0; i < 600 && game.piece(); ++i) {
    // Clearing before each step leaves `lockFrame` with the events of the last step only, the one
    // in which the piece locked and the loop ended. The limit of 600 keeps a piece that never
    // locks from hanging the test.
    game.backend().recording().events.clear();
    game.Step();
    lockFrame = game.backend().recording().events;
  }
  ASSERT_EQ(game.piece(), nullptr);
  std::vector<float> clears;
  for (const Event& e : lockFrame)
    if (e.what == "oneshot" && e.clip == SoundGlobal::XiaoChu) clears.push_back(e.value);
  // One event per row, each at volume 1 x factor 3. The recording device lists both, whereas the
  // mixer would merge such repeats into one voice.
  EXPECT_EQ(clears, (std::vector<float>{3, 3}));
  EXPECT_EQ(game.Well(kPlaneN).size(), 0u);
}

TEST(SoundInGameTest, EverySceneStartRestartsTheMusicAtTheRecordsVolume) {
  testing::Game game(testing::GameOptions{.levelNum = 3, .volume = 0.5f});
  // Empties the events and the log as it reads them, so each call covers only the time since the
  // one before. It also checks that every play event has its "111" line.
  auto musicStarts = [&game] {
    std::vector<Event> plays;
    for (const Event& e : game.backend().recording().events)
      if (e.what == "play") plays.push_back(e);
    game.backend().recording().events.clear();
    int logged = 0;
    for (const std::string& line : game.log().TakeCaptured()) logged += line == "111";
    EXPECT_EQ(logged, static_cast<int>(plays.size()));
    return plays;
  };
  game.Step();
  std::vector<Event> plays = musicStarts();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, SoundGlobal::BGM);
  EXPECT_EQ(plays[0].value, 0.5f);
  game.manager()->GameOver();
  game.Click("Restart");
  game.Step(3);
  plays = musicStarts();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, SoundGlobal::BGM);
}

}  // namespace
}  // namespace cw
