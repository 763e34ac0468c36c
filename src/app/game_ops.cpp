/*
 * Teaches the scenario runner the game's own operations and runs a scenario with them.
 * RunGameScenario builds the runner, a scripted local store and the game's scenes, and AddGameOps
 * registers the handlers; while the file plays, a handler checks its JSON line and throws
 * ScenarioError when a field is wrong. Pieces and progress may come before any scene exists: the
 * pieces then wait in a queue, and the progress goes to the save file that the first scene reads.
 * Settled blocks live in static grids, which outlast a run and so are reset before the next.
 */
#include "app/game_ops.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>

#include "account/local_store.h"
#include "app/game_dump.h"
#include "app/replay_ops.h"
#include "app/replay_recorder.h"
#include "app/runner.h"
#include "core/tetris_block.h"
#include "platform/json_read.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "save/save_format.h"
#include "scenes/game_scene.h"
#include "scenes/pieces.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

using nlohmann::json;

namespace {

// ParseWell indexes this by plane number, so the order must follow the planes from kPlaneE to
// kPlaneN.
const char* const kWellNames[] = {"", "E", "S", "W", "N"};

int ParseWell(const json& line) {
  std::string w = ScenarioRunner::String(line, "well");
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    if (w == kWellNames[plane]) return plane;
  throw ScenarioError("unknown well \"" + w + "\" (known: E, S, W, N)");
}

template <class T>
T* Find(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// The handlers outlive this call, so what they share must too: the engine and the store are
// captured by reference and belong to the caller, and the queue of pieces sits in a shared_ptr
// held by its lambdas.
void AddGameOps(ScenarioRunner& runner, LocalStore& store) {
  Engine& engine = runner.engine();
  ScenarioRunner* r = &runner;

  // ---- store: what the local store platform answers from now on -------------------------
  runner.AddOp("store", false, [&store](const json& line) {
    // Fields that the line leaves out keep their earlier value, so a scenario can change one
    // answer at a time.
    StoreProfile& p = store.profile;
    if (auto it = line.find("account"); it != line.end()) {
      if (it->is_null())
        p.account.reset();
      else if (it->is_string() && !it->get<std::string>().empty())
        p.account = it->get<std::string>();
      else
        throw ScenarioError("field \"account\" must be a user identifier or null");
    }
    if (line.contains("ageRange")) p.ageRange = ScenarioRunner::Int(line, "ageRange");
    if (line.contains("remainingTime"))
      p.remainingTime = ScenarioRunner::Int(line, "remainingTime");
    if (line.contains("login")) {
      std::string how = ScenarioRunner::String(line, "login");
      if (how == "ok")
        p.login = StoreProfile::Login::Ok;
      else if (how == "cancel")
        p.login = StoreProfile::Login::Cancel;
      else if (how == "error")
        p.login = StoreProfile::Login::Error;
      else
        throw ScenarioError("field \"login\" must be \"ok\", \"cancel\" or \"error\"");
    }
    if (line.contains("delay")) {
      double d = ScenarioRunner::Number(line, "delay");
      // Written as a negated test so that a NaN is refused too; d < 0 would be false for it and
      // let it pass.
      if (!(d >= 0) || d > 60) throw ScenarioError("field \"delay\" must be 0 to 60 seconds");
      p.delay = static_cast<float>(d);
    }
  });

  // ---- pieces: the spawner's next random choices -----------------------------------------
  auto pending = std::make_shared<std::deque<int>>();
  // Moves the queued choices to the end of the spawner's script, which keeps their order across
  // several lines. Without a spawner they stay queued, which is why this runs again after the
  // first load and before steps. Clearing the queue after the copy keeps a choice from being
  // handed over twice.
  auto flushPieces = [&engine, pending] {
    if (pending->empty()) return;
    if (auto* spawner = engine.FindComponent<SpawnTetromino>()) {
      spawner->scriptedChoices.insert(spawner->scriptedChoices.end(), pending->begin(),
                                      pending->end());
      pending->clear();
    }
  };
  runner.OnFirstLoad(flushPieces);
  runner.OnBeforeStep(flushPieces);
  runner.AddOp("pieces", false, [pending, flushPieces](const json& line) {
    const json& seq = ScenarioRunner::Required(line, "sequence");
    if (!seq.is_array()) throw ScenarioError("field \"sequence\" must be an array of names");
    const auto& names = PieceTemplateNames();
    for (const json& item : seq) {
      if (!item.is_string()) throw ScenarioError("\"sequence\" holds only template names");
      auto it = std::find(names.begin(), names.end(), item.get<std::string>());
      if (it == names.end())
        throw ScenarioError("unknown template \"" + item.get<std::string>() +
                            "\" (known: I O T S Z J L)");
      pending->push_back(static_cast<int>(it - names.begin()));
    }
    flushPieces();
  });

  // ---- blocks and clear: settled blocks set up by hand -----------------------------------
  runner.AddOp("blocks", true, [&engine](const json& line) {
    int plane = ParseWell(line);
    const json& cells = ScenarioRunner::Required(line, "cells");
    if (!cells.is_array()) throw ScenarioError("field \"cells\" must be an array of [c, r]");
    GameObject* hub = engine.Find("Center");
    if (!hub) throw ScenarioError("this scene has no wells");
    std::vector<std::pair<int, int>> wanted;
    // The whole list is checked before a block is made, so a line with one bad cell leaves the
    // well as it was.
    for (const json& cell : cells) {
      std::optional<int32_t> column, rowNumber;
      if (cell.is_array() && cell.size() == 2) {
        column = JsonInt32(cell[0]);
        rowNumber = JsonInt32(cell[1]);
      }
      if (!column || !rowNumber)
        throw ScenarioError("each cell must be [column, row] with whole numbers, not " +
                            JsonSnippet(cell));
      int c = *column, row = *rowNumber;
      if (c < 0 || c >= TetrisBlock::width || row < 0 || row >= TetrisBlock::height)
        throw ScenarioError("cell [" + std::to_string(c) + ", " + std::to_string(row) +
                            "] is outside the well (columns 0-4, rows 0-19)");
      wanted.emplace_back(c, row);
    }
    GameObject& group = engine.Create("SettledBlocks", &hub->transform());
    const Color palette[] = {theme::kPieceI, theme::kPieceO, theme::kPieceT, theme::kPieceS,
                             theme::kPieceZ, theme::kPieceJ, theme::kPieceL};
    for (auto [c, row] : wanted) {
      const auto& grid = TetrisBlock::GetGrid(plane);
      // A cell that is already taken loses its old block first, so that no two blocks share a
      // place.
      if (Transform* old = grid[static_cast<size_t>(c)][static_cast<size_t>(row)].Get())
        engine.Destroy(old->gameObject());
      // The colour comes from the place alone, so the same line gives the same picture each time:
      // cell [3, 4] gives (3 + 8) % 7 = 4, which is kPieceZ. Steps of 1 along a row and 2 up a
      // column keep direct neighbours different.
      GameObject& block =
          MakeBlock(engine, &group.transform(),
                    WellCellInHub(plane, static_cast<float>(c), static_cast<float>(row)),
                    palette[(c + 2 * row) % 7]);
      TetrisBlock::SettleBlock(plane, c, row, block.transform());
    }
  });
  runner.AddOp("clear", true, [](const json& line) { TetrisBlock::ClearWell(ParseWell(line)); });

  // ---- progress: fields of the progress record, saved at once ----------------------------
  runner.AddOp("progress", false, [r, &engine](const json& line) {
    // Writes only the fields that the line has, one after the other, and may throw after some are
    // written. Callers therefore try it on copies or scratch data first.
    auto apply = [&](int32_t& levelNum, int32_t& boomNum, int32_t& boom2Num, float& volume) {
      if (line.contains("levelNum")) {
        int value = ScenarioRunner::Int(line, "levelNum");
        if (value < kFirstLevelNum || value > kLastLevelNum)
          throw ScenarioError("field \"levelNum\" must be a level from " +
                              std::to_string(kFirstLevelNum) + " to " +
                              std::to_string(kLastLevelNum) + ", not " + std::to_string(value));
        levelNum = value;
      }
      if (line.contains("boomNum")) boomNum = ScenarioRunner::Int(line, "boomNum");
      if (line.contains("boom2Num")) boom2Num = ScenarioRunner::Int(line, "boom2Num");
      if (line.contains("volume")) {
        std::optional<float> value = JsonFloat(line["volume"]);
        if (!value)
          throw ScenarioError("field \"volume\" must be a number that fits a float, not " +
                              JsonSnippet(line["volume"]));
        volume = *value;
      }
    };
    // Both must be there to change the running game; a loaded scene that lacks either one takes
    // the save file path below, as if there were no scene.
    Level* level = r->sceneLoaded() ? Find<Level>(engine, "Level") : nullptr;
    auto* save = r->sceneLoaded() ? engine.FindComponent<GameSaveManager>() : nullptr;
    if (level && save) {
      // With levelNum 2 and a volume that is not a number, the copy of levelNum becomes 2, then
      // the volume throws, and the level still has its old number.
      int32_t levelNum = level->levelNum, boomNum = level->boomNum, boom2Num = level->boom2Num;
      float volume = level->volume;
      apply(levelNum, boomNum, boom2Num, volume);  // a bad field changes nothing
      level->levelNum = levelNum;
      level->boomNum = boomNum;
      level->boom2Num = boom2Num;
      level->volume = volume;
      save->SaveGame();
      return;
    }
    // No scene yet: change the save file itself, which the first scene then reads. The
    // values before any save are the scene's own: level 1, bombs 5 and 3, sound on. A file
    // that cannot be used is kept aside, as the game's own load would, before it is replaced.
    ProgressData data{1, 5, 3, 1};
    apply(data.levelNum, data.boomNum, data.boom2Num, data.volume);  // refuse a bad line first
    // The trial above has already written the line's fields into data, so the starting values are
    // put back before the load. The second apply then lays the line's fields over what was loaded.
    data = ProgressData{1, 5, 3, 1};
    LoadProgressFile(SaveFileOf(r->storage().persistentDataPath()), data, engine.log());
    apply(data.levelNum, data.boomNum, data.boom2Num, data.volume);
    std::string error;
    if (!WriteProgressFile(r->storage(), data, &error))
      throw ScenarioError("cannot write the save file: " + error);
  });

  // ---- Dump keys: the game's state (game_dump.h) -----------------------------------------
  for (DumpKey& k : GameDumpKeys(engine)) runner.AddDumpKey(std::move(k.key), std::move(k.value));

  // ---- replay, screen, stats, expect: what replays need (replay_ops.h) -------------------
  AddReplayOps(runner);
}

int RunScenarioFile(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  // A kept data folder keeps replays of the games played, as the window does.
  std::shared_ptr<ReplayRecorder> recorder;
  RunnerHooks hooks;
  // Both hooks are set together, so done finds the recorder that setUp made. The recorder is owned
  // here, outside RunGameScenario, because the runner's backend keeps a plain pointer to it and
  // the runner is gone before this function returns.
  if (options.dataDir) {
    hooks.setUp = [&recorder](ScenarioRunner& runner) { recorder = RecordRunnerGames(runner); };
    hooks.done = [&recorder](ScenarioRunner&, int) { recorder->Finish(); };
  }
  return RunGameScenario(options, out, err, hooks);
}

int RunGameScenario(const RunnerOptions& options, std::ostream& out, std::ostream& err,
                    const RunnerHooks& hooks) {
  // A std::exception that gets out of the set-up or the run ends as a message and status 2; done
  // is called only when Run has returned a status.
  try {
    ScenarioRunner runner(options);
    TetrisBlock::ResetGrids();  // a fresh run starts with empty wells
    // The local store answers at once as scripted; no sign-in sheet waits for a player.
    LocalStore store;
    store.Attach(runner.engine());
    SetStorePlatform(&store);
    StartGameStorage(runner.storage(), runner.engine().log());
    RegisterScenes(runner.engine());
    AddGameOps(runner, store);
    if (hooks.setUp) hooks.setUp(runner);
    int status = runner.Run(out, err);
    if (hooks.done) hooks.done(runner, status);
    SetStorePlatform(nullptr);
    return status;
  } catch (const std::exception& e) {
    err << "crosswell: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace cw
