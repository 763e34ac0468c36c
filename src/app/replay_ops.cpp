/*
 * Lets the scenario runner play recorded games and record its own. A replay's header line is
 * checked, then seeds the random generator and restores the clocks before a scene loads, because
 * the same inputs give the same game only from the same start. Stats lines put the recorded player
 * records in place, and expect lines compare the running game with the facts in the recording and
 * throw at a difference. RecordRunnerGames works the other way and hooks a recorder into a runner.
 */
#include "app/replay_ops.h"

#include <limits>
#include <set>
#include <string>

#include "app/replay_recorder.h"
#include "app/runner.h"
#include "backend/headless.h"
#include "platform/engine.h"
#include "platform/json_read.h"
#include "platform/storage.h"
#include "save/stats_file.h"

namespace cw {

using nlohmann::json;

namespace {

// A whole number from 0 up, as a 64-bit unsigned value.
uint64_t Unsigned(const json& line, const char* name) {
  const json& v = ScenarioRunner::Required(line, name);
  // Asked first because is_number_integer is true for unsigned values as well, and one above the
  // long long range would not survive the next test. A number written with a fraction, even 5.0,
  // is neither and is refused.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<long long>() >= 0)
    return static_cast<uint64_t>(v.get<long long>());
  throw ScenarioError(std::string("field \"") + name + "\" must be a whole number from 0 up, not " +
                      JsonSnippet(v));
}

double NonNegative(const json& line, const char* name, double fallback) {
  double v = ScenarioRunner::Number(line, name, fallback);
  // Negated so that a NaN fails as well.
  if (!(v >= 0)) throw ScenarioError(std::string("field \"") + name + "\" must not be negative");
  return v;
}

std::string Describe(const json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

ReplayHeader ReadReplayHeader(const json& line) {
  ReplayHeader h;
  h.version = ScenarioRunner::String(line, "version");
  // Checked before the other fields, so a replay of another version is refused for that reason and
  // not for a field it may write differently.
  if (h.version != GameVersion())
    throw ScenarioError("this replay was recorded by Crosswell " + h.version +
                        ", and this is Crosswell " + GameVersion() +
                        ": it would play another game, so it is not played");
  h.seed = Unsigned(line, "seed");
  h.scene = ScenarioRunner::Int(line, "scene", 1);
  if (h.scene != 0 && h.scene != 1) throw ScenarioError("field \"scene\" must be 0 or 1");
  h.frame = line.contains("frame") ? Unsigned(line, "frame") : 0;
  // The frame is cast to long when the clocks are restored, so a larger value has to stop here.
  if (h.frame > static_cast<uint64_t>(std::numeric_limits<long>::max()))
    throw ScenarioError("field \"frame\" is past any frame a game reaches");
  h.time = NonNegative(line, "time", 0);
  h.realtime = NonNegative(line, "realtime", 0);
  h.timeScale = NonNegative(line, "timeScale", 1);
  if (h.timeScale > 100) throw ScenarioError("field \"timeScale\" must be between 0 and 100");
  // Called only for its type check: the value must be a string if present, and is not kept.
  if (line.contains("recordedBy")) ScenarioRunner::String(line, "recordedBy");
  return h;
}

const ScenarioRunner::ReplayRules& RecordingRules() {
  static const ScenarioRunner::ReplayRules rules{
      .headerOp = "replay", .ops = RecordedOps(), .mostFrames = kMostReplayFrames};
  return rules;
}

void AddReplayOps(ScenarioRunner& runner) {
  ScenarioRunner* r = &runner;

  runner.AddOp("replay", false, [r](const json& line) {
    if (r->sceneLoaded())
      throw ScenarioError("a replay's header comes before anything loads a scene");
    ReplayHeader header = ReadReplayHeader(line);
    if (r->options().seedGiven && r->options().seed != header.seed)
      throw ScenarioError("this replay was recorded with the seed " + std::to_string(header.seed) +
                          "; --seed " + std::to_string(r->options().seed) +
                          " would play another game, so it is not played");
    Engine& e = r->engine();
    e.random().Seed(header.seed);
    e.time().RestoreClocks(static_cast<long>(header.frame), header.time, header.realtime);
    e.time().SetTimeScale(static_cast<float>(header.timeScale));
    r->SetFirstScene(header.scene);
  });
  runner.SetReplayRules(RecordingRules());

  runner.AddOp("stats", false, [r](const json& line) {
    Storage& storage = r->storage();
    PlayerRecords records = ReadRecordsFile(StatsFileOf(storage.persistentDataPath())).records;
    // The current records serve as the base: the line overwrites fields by name, and the others
    // keep their value. The result goes back through RecordsFromJson, so its checks apply before
    // anything is written.
    json j = json::parse(RecordsToJson(records));
    for (auto& [key, value] : j.items()) {
      if (key == "version" || !line.contains(key)) continue;
      value = Unsigned(line, key.c_str());
    }
    RecordsRead read = RecordsFromJson(j.dump());
    if (!read.problems.empty()) throw ScenarioError("stats: " + read.problems.front());
    std::string error;
    if (!WriteRecordsFile(storage, read.records, &error))
      throw ScenarioError("cannot write the records file: " + error);
  });

  runner.AddOp("expect", true, [r](const json& line) {
    json facts = ReplayFacts(r->engine());
    std::string differences;
    for (const char* key : {"frame", "score", "next", "wells"}) {
      auto it = line.find(key);
      // Only facts that the line carries are compared, and the differences are gathered before
      // throwing. If the recording has score 300 and the game 200, the text reads: score 200 where
      // the recording has 300.
      if (it == line.end() || *it == facts[key]) continue;
      if (!differences.empty()) differences += "; ";
      differences += std::string(key) + " " + Describe(facts[key]) + " where the recording has " +
                     Describe(*it);
    }
    if (!differences.empty())
      throw ScenarioMismatch("the game went differently from the recording at frame " +
                             facts["frame"].dump() + ": " + differences +
                             " (another seed or another build of the game gives another game)");
  });
}

std::unique_ptr<ReplayRecorder> RecordRunnerGames(ScenarioRunner& runner) {
  auto recorder = std::make_unique<ReplayRecorder>(
      ReplayRecorderDef{.storage = &runner.storage(), .recordedBy = "runner"});
  ReplayRecorder* rec = recorder.get();
  // The backend keeps a plain pointer, so the caller must hold the returned recorder for as long
  // as the runner plays.
  runner.backend().taps.push_back(rec);
  // Each of these is also one of RecordedOps.
  static const std::set<std::string> kChanges = {"blocks", "clear", "pieces", "progress",
                                                 "store",  "load",  "stats"};
  Engine* engine = &runner.engine();
  runner.OnLineDone(
      [rec, engine](const std::string& op, const json& line, const std::string& text) {
        if (kChanges.contains(op)) rec->NoteOp(*engine, line, text);
      });
  return recorder;
}

}  // namespace cw
