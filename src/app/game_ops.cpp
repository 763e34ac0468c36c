#include "app/game_ops.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>

#include "account/game_sdk.h"
#include "account/local_store.h"
#include "app/runner.h"
#include "audio/sound_manager.h"
#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "fx/line_parent.h"
#include "platform/audio.h"
#include "platform/storage.h"
#include "rules/button_boom.h"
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

const char* const kWellNames[] = {"", "E", "S", "W", "N"};

int ParseWell(const json& line) {
  std::string w = ScenarioRunner::String(line, "well");
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    if (w == kWellNames[plane]) return plane;
  throw ScenarioError("unknown well \"" + w + "\" (known: E, S, W, N)");
}

json Vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

template <class T>
T* Find(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<T>() : nullptr;
}

GameObject* FallingPiece(Engine& e) {
  for (GameObject* o : e.FindWithTag("Block"))
    if (auto* tb = o->GetComponent<TetrisBlock>(); tb && tb->enabled) return o;
  return nullptr;
}

json Cells(const Transform& piece) {
  json cells = json::array();
  for (const Transform* b : piece.Children()) {
    Vec3 p = b->Position();
    cells.push_back({RoundToInt(p.x), RoundToInt(p.y)});
  }
  return cells;
}

json WellCells(int plane) {
  json cells = json::array();
  const auto& grid = TetrisBlock::GetGrid(plane);
  for (int r = 0; r < TetrisBlock::height; ++r)
    for (int c = 0; c < TetrisBlock::width; ++c)
      if (grid[static_cast<size_t>(c)][static_cast<size_t>(r)]) cells.push_back({c, r});
  return cells;
}

std::string TextOf(const Ref<Text>& t) { return t ? t->text : std::string(); }
std::string TextOf(const Ref<TextMesh>& t) { return t ? t->text : std::string(); }
bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }

// The names of the piece templates, in the spawner's order.
const std::vector<std::string>& TemplateNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Prefab& p : PieceTemplates()) out.push_back(p.name);
    return out;
  }();
  return names;
}

}  // namespace

void AddGameOps(ScenarioRunner& runner, LocalStore& store) {
  Engine& engine = runner.engine();
  ScenarioRunner* r = &runner;

  // ---- store: what the local store platform answers from now on -------------------------
  runner.AddOp("store", false, [&store](const json& line) {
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
      if (!(d >= 0) || d > 60) throw ScenarioError("field \"delay\" must be 0 to 60 seconds");
      p.delay = static_cast<float>(d);
    }
  });
  runner.AddDumpKey("account", [&engine]() -> json {
    auto* sdk = engine.FindComponent<GameSDK>();
    if (!sdk) return nullptr;
    bool loggedIn = sdk->logState && sdk->logState->activeSelf();
    return {{"state", loggedIn ? "loggedIn" : "loggedOut"},
            {"ageRange", sdk->ageRange()},
            {"time", sdk->time()},
            {"panelNo18", sdk->No18Panel && sdk->No18Panel->activeSelf()}};
  });

  // ---- pieces: the spawner's next random choices -----------------------------------------
  auto pending = std::make_shared<std::deque<int>>();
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
    const auto& names = TemplateNames();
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
    for (const json& cell : cells) {
      if (!cell.is_array() || cell.size() != 2 || !cell[0].is_number_integer() ||
          !cell[1].is_number_integer())
        throw ScenarioError("each cell must be [column, row] with whole numbers");
      int c = cell[0].get<int>(), row = cell[1].get<int>();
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
      if (Transform* old = grid[static_cast<size_t>(c)][static_cast<size_t>(row)].Get())
        engine.Destroy(old->gameObject());
      GameObject& block = MakeBlock(engine, &group.transform(),
                                    WellCellInHub(plane, static_cast<float>(c),
                                                  static_cast<float>(row)),
                                    palette[(c + 2 * row) % 7]);
      TetrisBlock::SettleBlock(plane, c, row, block.transform());
    }
  });
  runner.AddOp("clear", true,
               [](const json& line) { TetrisBlock::ClearWell(ParseWell(line)); });

  // ---- progress: fields of the progress record, saved at once ----------------------------
  runner.AddOp("progress", false, [r, &engine](const json& line) {
    auto apply = [&](int32_t& levelNum, int32_t& boomNum, int32_t& boom2Num, float& volume) {
      if (line.contains("levelNum")) levelNum = ScenarioRunner::Int(line, "levelNum");
      if (line.contains("boomNum")) boomNum = ScenarioRunner::Int(line, "boomNum");
      if (line.contains("boom2Num")) boom2Num = ScenarioRunner::Int(line, "boom2Num");
      if (line.contains("volume"))
        volume = static_cast<float>(ScenarioRunner::Number(line, "volume"));
    };
    Level* level = r->sceneLoaded() ? Find<Level>(engine, "Level") : nullptr;
    auto* save = r->sceneLoaded() ? engine.FindComponent<GameSaveManager>() : nullptr;
    if (level && save) {
      apply(level->levelNum, level->boomNum, level->boom2Num, level->volume);
      save->SaveGame();
      return;
    }
    // No scene yet: change the save file itself, which the first scene then reads. The
    // values before any save are the scene's own: level 1, bombs 5 and 3, sound on.
    std::string folder = r->storage().persistentDataPath() + "/game_SaveData";
    std::string file = folder + "/inventory.txt";
    ProgressData data{1, 5, 3, 1};
    if (auto bytes = Storage::ReadFile(file, 64 * 1024))
      if (auto text = DecodeRecordStream(*bytes)) ApplyProgressJson(*text, data);
    apply(data.levelNum, data.boomNum, data.boom2Num, data.volume);
    Storage::CreateDirectories(folder);
    std::string error;
    if (!r->storage().Write(file, EncodeRecordStream(ProgressToJson(data)), &error))
      throw ScenarioError("cannot write the save file: " + error);
  });

  // ---- Dump keys -------------------------------------------------------------------------
  runner.AddDumpKey("spawner", [&engine]() -> json {
    auto* s = engine.FindComponent<SpawnTetromino>();
    if (!s) return nullptr;
    float angle = 0;
    if (GameObject* hub = s->center.Get()) angle = hub->transform().EulerAngles().z;
    const auto& names = TemplateNames();
    std::string next = s->nextTetromino >= 0 && s->nextTetromino < static_cast<int>(names.size())
                           ? names[static_cast<size_t>(s->nextTetromino)]
                           : "";
    return {{"plane", s->plane},
            {"isSpinning", s->isSpinning},
            {"hubAngle", angle},
            {"nextTetromino", next}};
  });
  runner.AddDumpKey("piece", [&engine]() -> json {
    GameObject* o = FallingPiece(engine);
    if (!o) return nullptr;
    auto* tb = o->GetComponent<TetrisBlock>();
    bool trails = false;
    for (Transform* b : o->transform().Children())
      if (auto* t = b->gameObject().GetComponent<TrailRenderer>(); t && t->enabled) trails = true;
    Vec3 target = tb->target();
    return {{"template", o->name()},
            {"cells", Cells(o->transform())},
            {"target", json::array({target.x, target.y})},
            {"position", Vec(o->transform().Position())},
            {"fallTime", tb->fallTime},
            {"speed", tb->speed},
            {"lockDelay", tb->lockDelay},
            {"lockTimer", tb->lockTimer},
            {"landed",
             {{"E", tb->isLockingE}, {"S", tb->isLockingS}, {"W", tb->isLockingW},
              {"N", tb->isLockingN}}},
            {"tag", o->tag()},
            {"trails", trails}};
  });
  runner.AddDumpKey("preview", [&engine]() -> json {
    auto* s = engine.FindComponent<SpawnTetromino>();
    GameObject* p = s ? s->newTetrominoInstance.Get() : nullptr;
    if (!p || p->destroyPending()) return nullptr;
    return {{"template", p->name()},
            {"position", Vec(p->transform().Position())},
            {"scale", p->transform().localScale.x}};
  });
  runner.AddDumpKey("wells", [&engine]() -> json {
    if (!engine.Find("Center")) return nullptr;
    return {{"E", WellCells(kPlaneE)},
            {"S", WellCells(kPlaneS)},
            {"W", WellCells(kPlaneW)},
            {"N", WellCells(kPlaneN)}};
  });
  runner.AddDumpKey("guideLines", [&engine]() -> json {
    json out = json::array();
    if (auto* lp = Find<LineParent>(engine, "LineParent"))
      for (const auto& l : lp->lines())
        if (const LineRenderer* line = l.Get())
          out.push_back({RoundToInt(line->points[0].x), RoundToInt(line->points[0].y)});
    return out;
  });
  runner.AddDumpKey("camera", [&engine]() -> json {
    const Camera* cam = engine.MainCamera();
    if (!cam) return nullptr;
    return {{"position", Vec(cam->transform().Position())},
            {"shaking", engine.tweens().IsTweening(cam->gameObject(), Tween::Kind::Shake)}};
  });
  runner.AddDumpKey("audio.sounds", [&engine]() -> json {
    json out = json::array();
    for (const Audio::Request& q : engine.audio().TakeRequests())
      out.push_back({{"path", q.path}, {"volume", q.volume}, {"fixVolume", q.fixVolume}});
    return out;
  });
  runner.AddDumpKey("audio.music", [&engine]() -> json {
    SoundManager* sm = SoundManager::instance.Get();
    const AudioSource* src = sm ? sm->audioSource() : nullptr;
    if (!src) return nullptr;
    return {{"clip", src->clip ? json(src->clip->path) : json(nullptr)},
            {"playing", src->isPlaying()},
            {"volume", src->volume()}};
  });
  runner.AddDumpKey("game", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    if (!gm) return nullptr;
    return {{"score", gm->score},
            {"levelScore", gm->levelScore},
            {"residualScore", gm->residualScore},
            {"combo", gm->combo},
            {"coefficients",
             {{"E", gm->scoreCoefficientE}, {"S", gm->scoreCoefficientS},
              {"W", gm->scoreCoefficientW}, {"N", gm->scoreCoefficientN}}},
            {"gamePause", gm->gamePause},
            {"levelNum", gm->levelNum}};
  });
  runner.AddDumpKey("hud", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    if (!gm || !gm->levelText) return nullptr;
    std::string praise;
    if (GameObject* p = gm->getScore00.Get())
      if (auto* t = p->GetComponent<Text>()) praise = t->text;
    return {{"level", TextOf(gm->levelText)},
            {"levelNext", TextOf(gm->levelNextText)},
            {"residualScore", TextOf(gm->residualScoreText)},
            {"comboShown", gm->nxText && gm->nxText->enabled},
            {"nx", TextOf(gm->nxText)},
            {"coefficients",
             {{"E", TextOf(gm->scoreCoefficientEText)},
              {"S", TextOf(gm->scoreCoefficientSText)},
              {"W", TextOf(gm->scoreCoefficientWText)},
              {"N", TextOf(gm->scoreCoefficientNText)}}},
            {"praise", praise},
            {"scoreFill", gm->ScoreLine ? gm->ScoreLine->fillAmount : 0.0f}};
  });
  runner.AddDumpKey("panels", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    if (!gm) return nullptr;
    return {{"background", Shown(gm->backGroundObj)},
            {"gameOver", Shown(gm->gameOverObj)},
            {"win", Shown(gm->gameWinObj)},
            {"pause", Shown(gm->gamePauseObj)},
            {"settings", Shown(gm->gameSettingObj)},
            {"instructions", Shown(gm->shuoMingShuObj)},
            {"instructions2", Shown(gm->shuoMingShuObj2)},
            {"levelBanner", Shown(gm->levelStartObj)},
            {"praise", Shown(gm->getScore00)}};
  });
  runner.AddDumpKey("bombs", [&engine]() -> json {
    auto* bombs = engine.FindComponent<ButtonBoom>();
    if (!bombs) return nullptr;
    return {{"boomText", TextOf(bombs->boomText)}, {"boom2Text", TextOf(bombs->boom2Text)}};
  });
  runner.AddDumpKey("progress", [&engine]() -> json {
    auto* level = Find<Level>(engine, "Level");
    if (!level) return nullptr;
    return {{"levelNum", level->levelNum},
            {"boomNum", level->boomNum},
            {"boom2Num", level->boom2Num},
            {"volume", level->volume}};
  });
}

int RunScenarioFile(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  try {
    ScenarioRunner runner(options);
    TetrisBlock::ResetGrids();  // a fresh run starts with empty wells
    // The local store answers at once as scripted; no sign-in sheet waits for a player.
    LocalStore store(/*interactive=*/false);
    store.Attach(runner.engine());
    SetStorePlatform(&store);
    RegisterScenes(runner.engine());
    AddGameOps(runner, store);
    int status = runner.Run(out, err);
    SetStorePlatform(nullptr);
    return status;
  } catch (const std::exception& e) {
    err << "crosswell: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace cw
