// What a screen reader hears of a game, and reduced motion, over the long scripted game
// (scenarios/long_game.jsonl: three levels, clears, both bombs, the panels): the level and its
// points at each level's start, every scored row with points that add up to the score, each
// win and game over with its summary; and with reduced motion the game plays exactly the same
// while the camera never moves. The sentences' store itself: kept, read from a serial on.
#include "platform/access.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/game_ops.h"
#include "app/runner.h"
#include "platform/engine.h"
#include "platform/storage.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using nlohmann::json;

const std::string kLongGame = std::string(CW_SOURCE_DIR) + "/scenarios/long_game.jsonl";

struct Played {
  std::vector<json> dumps;  // each with "said": the sentences since the dump before
};

// Plays the long game; with `reducedMotion` the system asks for reduced motion from the start.
Played PlayLongGame(bool reducedMotion) {
  RunnerOptions options{.file = kLongGame, .assetsDir = std::string(CW_SOURCE_DIR) + "/assets"};
  uint64_t heard = 0;
  RunnerHooks hooks;
  hooks.setUp = [&](ScenarioRunner& runner) {
    runner.engine().access().systemReducedMotion = reducedMotion;
    runner.AddDumpKey("said", [&runner, &heard]() -> json {
      json out = json::array();
      for (const Access::Said& s : runner.engine().access().SaidSince(heard)) {
        out.push_back(s.text);
        heard = s.serial;
      }
      return out;
    });
  };
  std::ostringstream out, err;
  int status = RunGameScenario(options, out, err, hooks);
  EXPECT_EQ(status, 0) << err.str();
  Played p;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) p.dumps.push_back(json::parse(line));
  return p;
}

int PointsOf(const std::string& sentence) {
  return std::stoi(sentence.substr(std::string("Row cleared: ").size()));
}

TEST(ScreenReaderTest, HearsEachLevelEveryClearAndTheEndOfEachGame) {
  Played p = PlayLongGame(false);
  ASSERT_EQ(p.dumps.size(), 205u);
  int levelsHeard = 0, rowsHeard = 0, endsHeard = 0;
  int pointsThisGame = 0;
  for (const json& d : p.dumps) {
    for (const json& said : d["said"]) {
      const std::string s = said.get<std::string>();
      if (s.rfind("Level ", 0) == 0 && s.find("points to go.") != std::string::npos) {
        ++levelsHeard;
        pointsThisGame = 0;
        // The level as the game holds it, and its whole target: nothing is scored yet.
        ASSERT_TRUE(d["game"].is_object()) << s;
        int level = d["game"]["levelNum"];
        EXPECT_EQ(s, "Level " + std::to_string(level) + ". " + std::to_string(level * 50) +
                         " points to go.");
      } else if (s.rfind("Row cleared: ", 0) == 0) {
        ++rowsHeard;
        pointsThisGame += PointsOf(s);
        int left = d["game"]["levelScore"].get<int>() - pointsThisGame;
        EXPECT_EQ(s, "Row cleared: " + std::to_string(PointsOf(s)) + " points" +
                         (left > 0 ? ", " + std::to_string(left) + " to go." : "."));
      } else if (s.find("cleared!") != std::string::npos || s.rfind("Game over", 0) == 0) {
        ++endsHeard;
        // The summary's figures are the ended game's, and its points the rows' own.
        const json& g = d["stats"]["game"];
        EXPECT_EQ(g["score"].get<int>(), pointsThisGame) << s;
        std::string figures = " Score " + std::to_string(g["score"].get<int>()) + ", " +
                              std::to_string(g["rows"].get<int>()) +
                              (g["rows"] == 1 ? " row" : " rows") + ", longest combo " +
                              std::to_string(g["bestCombo"].get<int>()) + ".";
        EXPECT_NE(s.find(figures), std::string::npos) << s << " lacks" << figures;
        EXPECT_EQ(d["stats"]["summary"]["won"].get<bool>(),
                  s.find("cleared!") != std::string::npos);
      } else {
        ADD_FAILURE() << "unexpected sentence: " << s;
      }
    }
  }
  const json& last = p.dumps.back();
  EXPECT_GE(levelsHeard, 3) << "three levels are played";
  EXPECT_EQ(rowsHeard, last["stats"]["records"]["rowsCleared"].get<int>())
      << "one sentence for every row scored";
  EXPECT_GE(endsHeard, 2);
}

TEST(ReducedMotionTest, TheGamePlaysTheSameAndTheCameraKeepsStill) {
  Played normal = PlayLongGame(false), still = PlayLongGame(true);
  ASSERT_EQ(normal.dumps.size(), still.dumps.size());
  bool shookSeen = false, movedNormally = false;
  json rest;
  for (size_t i = 0; i < normal.dumps.size(); ++i) {
    json a = normal.dumps[i], b = still.dumps[i];
    if (a["camera"].is_object()) {
      shookSeen = shookSeen || b["camera"]["shaking"].get<bool>();
      EXPECT_EQ(a["camera"]["shaking"], b["camera"]["shaking"]) << "dump " << i;
      if (a["camera"]["position"] != b["camera"]["position"]) movedNormally = true;
      // Reduced, the camera stays where it rests between shakes.
      if (!a["camera"]["shaking"].get<bool>() || rest.is_null()) rest = a["camera"]["position"];
      EXPECT_EQ(b["camera"]["position"], rest) << "dump " << i;
      a.erase("camera");
      b.erase("camera");
    }
    a.erase("log");
    b.erase("log");
    EXPECT_EQ(a, b) << "dump " << i << " differs beyond the camera";
  }
  EXPECT_TRUE(shookSeen) << "the long game has landings that shake";
  EXPECT_TRUE(movedNormally) << "without reduced motion the shake moves the camera";
}

TEST(AccessTest, KeepsTheLatestSentencesForEachReader) {
  Access a;
  a.Say("");
  EXPECT_EQ(a.lastSerial(), 0u) << "empty text says nothing";
  for (int i = 1; i <= static_cast<int>(Access::kKept) + 6; ++i) a.Say("s" + std::to_string(i));
  auto all = a.SaidSince(0);
  ASSERT_EQ(all.size(), Access::kKept);
  EXPECT_EQ(all.front().text, "s7");
  EXPECT_EQ(all.back().serial, Access::kKept + 6);
  auto late = a.SaidSince(Access::kKept + 4);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].text, "s" + std::to_string(Access::kKept + 5));
  EXPECT_TRUE(a.SaidSince(a.lastSerial()).empty());
}

TEST(AccessTest, TheSettingComesBeforeTheSystemsWishAndIsKept) {
  testing::TempDir dir;
  Storage storage(dir.path());
  Log log;
  log.echo = false;
  Access a;
  {
    Prefs prefs(storage, &log);
    EXPECT_FALSE(a.ReducedMotion(prefs));
    a.systemReducedMotion = true;
    EXPECT_TRUE(a.ReducedMotion(prefs)) << "no setting: the system's wish";
    ASSERT_TRUE(Access::SetReducedMotion(prefs, false));
    EXPECT_FALSE(a.ReducedMotion(prefs)) << "the player's setting wins";
  }
  Prefs reread(storage, &log);
  EXPECT_FALSE(a.ReducedMotion(reread)) << "kept in the preferences";
  ASSERT_TRUE(Access::SetReducedMotion(reread, true));
  a.systemReducedMotion = false;
  EXPECT_TRUE(a.ReducedMotion(Prefs(storage, &log)));
}

}  // namespace
}  // namespace cw
