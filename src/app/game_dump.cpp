/*
 * Turns the state of the running game into JSON for readers outside it. GameDumpKeys returns a
 * list of named functions, and each looks its objects up afresh when it is called, so a list made
 * once goes on working across scene changes. Most give null when the object they describe is
 * absent. AddDumpValue places a result in the output and splits dotted names into nested objects.
 * Calling a function leaves the game as it is, except for "audio.sounds", which empties the queue
 * it reads.
 */
#include "app/game_dump.h"

#include "account/game_sdk.h"
#include "audio/sound_manager.h"
#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "fx/line_parent.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "rules/button_boom.h"
#include "save/level.h"
#include "scenes/game_scene.h"
#include "scenes/notice.h"
#include "scenes/pieces.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

using nlohmann::json;

namespace {

json Vec(Vec3 v) {
  return json::array({v.x, v.y, v.z});
}

template <class T>
T* Find(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<T>() : nullptr;
}

// Several objects can carry the Block tag; the falling piece is the first whose TetrisBlock is
// enabled.
GameObject* FallingPiece(Engine& e) {
  for (GameObject* o : e.FindWithTag("Block"))
    if (auto* tb = o->GetComponent<TetrisBlock>(); tb && tb->enabled) return o;
  return nullptr;
}

json Cells(const Transform& piece) {
  json cells = json::array();
  // World positions, rounded because moving or turned blocks need not sit exactly on whole
  // numbers. A block at (2.98, 11.02) is listed as [3, 11].
  for (const Transform* b : piece.Children()) {
    Vec3 p = b->Position();
    cells.push_back({RoundToInt(p.x), RoundToInt(p.y)});
  }
  return cells;
}

json WellCells(int plane) {
  json cells = json::array();
  const auto& grid = TetrisBlock::GetGrid(plane);
  // Rows are the outer loop, so cells come out from row 0 upwards and by column within a row, each
  // as [column, row]. The order is stable, which lets two dumps be compared directly.
  for (int r = 0; r < TetrisBlock::height; ++r)
    for (int c = 0; c < TetrisBlock::width; ++c)
      if (grid[static_cast<size_t>(c)][static_cast<size_t>(r)]) cells.push_back({c, r});
  return cells;
}

// A missing label gives an empty string, so the value in the dump is a string either way.
std::string TextOf(const Ref<Text>& t) {
  return t ? t->text : std::string();
}
std::string TextOf(const Ref<TextMesh>& t) {
  return t ? t->text : std::string();
}
bool Shown(const Ref<GameObject>& o) {
  // Reads the object's own switch and ignores its parents, so a panel can count as shown here
  // while an inactive parent hides it.
  return o && o->activeSelf();
}

// The names of the piece templates, in the spawner's order.
const std::vector<std::string>& TemplateNames() {
  // Built on the first call and kept for the life of the program. The order must match the
  // spawner's, because nextTetromino is used as an index into it.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Prefab& p : PieceTemplates()) out.push_back(p.name);
    return out;
  }();
  return names;
}

}  // namespace

const std::vector<std::string>& PieceTemplateNames() {
  return TemplateNames();
}

json EngineDump(const Engine& engine) {
  const Time& t = engine.time();
  json d = json::object();
  d["frame"] = t.frameCount();
  d["time"] = t.time();
  d["realtime"] = t.realtimeSinceStartup();
  d["timeScale"] = t.timeScale();
  d["scene"] = engine.activeScene();
  return d;
}

// Splits at the first dot only: "audio.sounds" lands in out["audio"]["sounds"], while "a.b.c"
// would become key "b.c" inside "a". The value already under the first part must be an object or
// null, or the JSON library throws.
void AddDumpValue(json& out, const std::string& key, json value) {
  auto dot = key.find('.');
  if (dot == std::string::npos)
    out[key] = std::move(value);
  else
    out[key.substr(0, dot)][key.substr(dot + 1)] = std::move(value);
}

// The functions hold a reference to the engine, so it must outlive the list. Nothing is read from
// the game here; that happens when a function is called.
std::vector<DumpKey> GameDumpKeys(Engine& engine) {
  std::vector<DumpKey> keys;
  auto add = [&keys](std::string key, std::function<json()> value) {
    keys.push_back({std::move(key), std::move(value)});
  };
  // The explicit json return type, here and below, lets one function return both nullptr and a
  // braced list. A list made up of name and value pairs becomes a JSON object.
  add("account", [&engine]() -> json {
    auto* sdk = engine.FindComponent<GameSDK>();
    if (!sdk) return nullptr;
    bool loggedIn = sdk->logState && sdk->logState->activeSelf();
    return {{"state", loggedIn ? "loggedIn" : "loggedOut"},
            {"ageRange", sdk->ageRange()},
            {"time", sdk->time()},
            {"panelNo18", sdk->No18Panel && sdk->No18Panel->activeSelf()},
            {"signingIn", sdk->signingIn()}};
  });

  add("spawner", [&engine]() -> json {
    auto* s = engine.FindComponent<SpawnTetromino>();
    if (!s) return nullptr;
    // Without a hub object the angle is reported as 0, and the rest of the entry is still given.
    float angle = 0;
    if (GameObject* hub = s->center.Get()) angle = hub->transform().EulerAngles().z;
    const auto& names = TemplateNames();
    // An index outside the template list, negative ones included, gives an empty name instead of
    // reading past the end.
    std::string next = s->nextTetromino >= 0 && s->nextTetromino < static_cast<int>(names.size())
                           ? names[static_cast<size_t>(s->nextTetromino)]
                           : "";
    return {{"plane", s->plane},
            {"isSpinning", s->isSpinning},
            {"hubAngle", angle},
            {"nextTetromino", next}};
  });
  add("piece", [&engine]() -> json {
    GameObject* o = FallingPiece(engine);
    if (!o) return nullptr;
    auto* tb = o->GetComponent<TetrisBlock>();
    // One enabled trail on any block is enough to set this.
    bool trails = false;
    for (Transform* b : o->transform().Children())
      if (auto* t = b->gameObject().GetComponent<TrailRenderer>(); t && t->enabled) trails = true;
    // The target is reported as x and y only, whereas the position keeps all three coordinates.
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
             {{"E", tb->isLockingE},
              {"S", tb->isLockingS},
              {"W", tb->isLockingW},
              {"N", tb->isLockingN}}},
            {"tag", o->tag()},
            {"trails", trails}};
  });
  add("preview", [&engine]() -> json {
    auto* s = engine.FindComponent<SpawnTetromino>();
    GameObject* p = s ? s->newTetrominoInstance.Get() : nullptr;
    // A preview marked for destruction can still be reached through the spawner, but it is treated
    // as already gone.
    if (!p || p->destroyPending()) return nullptr;
    return {{"template", p->name()},
            {"position", Vec(p->transform().Position())},
            {"scale", p->transform().localScale.x}};
  });
  add("wells", [&engine]() -> json {
    // The grids are static and do not depend on a scene's objects, so the hub object decides
    // whether there are wells to report.
    if (!engine.Find("Center")) return nullptr;
    return {{"E", WellCells(kPlaneE)},
            {"S", WellCells(kPlaneS)},
            {"W", WellCells(kPlaneW)},
            {"N", WellCells(kPlaneN)}};
  });
  add("guideLines", [&engine]() -> json {
    // Without a LineParent this stays an empty array, not null. Each line is represented by its
    // first point alone, rounded to whole cells.
    json out = json::array();
    if (auto* lp = Find<LineParent>(engine, "LineParent"))
      for (const auto& l : lp->lines())
        if (const LineRenderer* line = l.Get())
          out.push_back({RoundToInt(line->points[0].x), RoundToInt(line->points[0].y)});
    return out;
  });
  add("camera", [&engine]() -> json {
    const Camera* cam = engine.MainCamera();
    if (!cam) return nullptr;
    return {{"position", Vec(cam->transform().Position())},
            {"shaking", engine.tweens().IsTweening(cam->gameObject(), Tween::Kind::Shake)}};
  });
  add("audio.sounds", [&engine]() -> json {
    json out = json::array();
    // TakeRequests hands over the waiting requests and clears them, so each call reports the
    // sounds asked for since the previous one. Calling this twice in a row gives an empty second
    // list, and another caller of TakeRequests takes sounds away from the dump.
    for (const Audio::Request& q : engine.audio().TakeRequests())
      out.push_back({{"path", q.path}, {"volume", q.volume}, {"fixVolume", q.fixVolume}});
    return out;
  });
  add("audio.music", []() -> json {
    SoundManager* sm = SoundManager::instance.Get();
    const AudioSource* src = sm ? sm->audioSource() : nullptr;
    if (!src) return nullptr;
    // A source without a clip still gives an entry, with a null clip; the whole entry is null when
    // there is no manager or no source.
    return {{"clip", src->clip ? json(src->clip->path) : json(nullptr)},
            {"playing", src->isPlaying()},
            {"volume", src->volume()}};
  });
  add("game", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    if (!gm) return nullptr;
    // These are the manager's own numbers. The "hud" entry gives the label texts for the same
    // things, so comparing the two shows whether a label lags behind.
    return {{"score", gm->score},
            {"levelScore", gm->levelScore},
            {"residualScore", gm->residualScore},
            {"combo", gm->combo},
            {"coefficients",
             {{"E", gm->scoreCoefficientE},
              {"S", gm->scoreCoefficientS},
              {"W", gm->scoreCoefficientW},
              {"N", gm->scoreCoefficientN}}},
            {"gamePause", gm->gamePause},
            {"levelNum", gm->levelNum}};
  });
  add("hud", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    // The level label stands for the whole display: without it the entry is null. The other labels
    // are checked one by one and fall back to empty text.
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
  add("panels", [&engine]() -> json {
    auto* gm = Find<GameManager>(engine, "GameManager");
    if (!gm) return nullptr;
    return {{"background", Shown(gm->backGroundObj)},
            {"gameOver", Shown(gm->gameOverObj)},
            {"win", Shown(gm->gameWinObj)},
            {"pause", Shown(gm->gamePauseObj)},
            {"settings", Shown(gm->gameSettingObj)},
            {"about", Shown(gm->gameAboutObj)},
            {"instructions", Shown(gm->shuoMingShuObj)},
            {"instructions2", Shown(gm->shuoMingShuObj2)},
            {"levelBanner", Shown(gm->levelStartObj)},
            {"praise", Shown(gm->getScore00)}};
  });
  add("bombs", [&engine]() -> json {
    auto* bombs = engine.FindComponent<ButtonBoom>();
    if (!bombs) return nullptr;
    return {{"boomText", TextOf(bombs->boomText)}, {"boom2Text", TextOf(bombs->boom2Text)}};
  });
  add("progress", [&engine]() -> json {
    auto* level = Find<Level>(engine, "Level");
    if (!level) return nullptr;
    return {{"levelNum", level->levelNum},
            {"boomNum", level->boomNum},
            {"boom2Num", level->boom2Num},
            {"volume", level->volume}};
  });
  add("notice", [&engine]() -> json {
    auto* notice = engine.FindComponent<SaveNotice>();
    // Stays null until a notice has been told; after that the entry remains, and "shown" says
    // whether it is still up.
    if (!notice || !notice->told()) return nullptr;
    return {
        {"shown", notice->shown()}, {"title", SaveNotice::kTitle}, {"reason", notice->reason()}};
  });
  add("stats", []() -> json {
    GameStats* stats = GameStats::current.Get();
    if (!stats) return nullptr;
    const GameStats::Figures& f = stats->figures();
    const PlayerRecords& r = stats->records();
    // The summary key is set to null from the start, so it is present in every non-null result and
    // is filled in only once a game has ended.
    json out = {{"game",
                 {{"level", f.level},
                  {"score", f.score},
                  {"rows", f.rows},
                  {"pieces", f.pieces},
                  {"bombs", f.bombs},
                  {"combo", f.combo},
                  {"bestCombo", f.bestCombo},
                  {"rowsByWell",
                   {{"E", f.rowsByWell[kPlaneE]},
                    {"S", f.rowsByWell[kPlaneS]},
                    {"W", f.rowsByWell[kPlaneW]},
                    {"N", f.rowsByWell[kPlaneN]}}}}},
                {"records", json::parse(RecordsToJson(r))},
                {"summary", nullptr}};
    // The records pass through RecordsToJson and back, so their names here follow that function.
    // Its version field is dropped because it is not a record.
    out["records"].erase("version");
    if (const GameStats::Summary* s = stats->summary())
      out["summary"] = {{"won", s->won},
                        {"newBest",
                         {{"score", s->newBestScore},
                          {"rows", s->newBestRows},
                          {"combo", s->newBestCombo},
                          {"level", s->newBestLevel}}}};
    return out;
  });
  return keys;
}

}  // namespace cw
