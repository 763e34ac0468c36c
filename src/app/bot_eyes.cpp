/*
 * Builds a fresh bot::View from the engine's live objects on each call and keeps nothing between
 * calls. The UI is laid out once, and that layout serves both to place the buttons and to test
 * what covers a point. Outside a game scene the view stops at the buttons; inside one, the wells,
 * the hub, the falling piece and the labels follow. Labels are read as text and parsed back into
 * numbers, with a fallback where a label is missing.
 */
#include "app/bot_eyes.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "core/tetris_block.h"
#include "flow/game_manager.h"
#include "flow/scene_ids.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "rules/button_boom.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

namespace {

// The buttons a player may press; their objects' names are the runner's (docs/scenarios.md).
const std::set<std::string>& Buttons() {
  static const std::set<std::string> names = {"Read",      "Read2",       "Resume",       "Restart",
                                              "Restart2",  "Boom",        "Boom2",        "Start",
                                              "CloseNo18", "StoreSignIn", "CloseSettings"};
  return names;
}

// Asks for the whole chain of parents: a panel that is switched on inside an inactive parent does
// not count as shown.
bool Shown(const Ref<GameObject>& o) {
  return o && o->activeInHierarchy();
}

// A whole number in a label ("-18", "4"); `fallback` when there is none.
int Number(const std::string& text, int fallback) {
  // Parsing starts at the first sign or digit and ends at the first character after the number, so
  // "x4!" gives 4. A lone "-" gives 0, not the fallback.
  size_t i = text.find_first_of("-0123456789");
  if (i == std::string::npos) return fallback;
  return std::atoi(text.c_str() + i);
}

// A multiplier label "X1.3".
float Multiplier(const Ref<TextMesh>& label) {
  if (!label) return 1;
  const std::string& t = label->text;
  size_t i = t.find_first_of("0123456789");
  return i == std::string::npos ? 1.0f : std::strtof(t.c_str() + i, nullptr);
}

}  // namespace

bot::View LookAtGame(Engine& e) {
  bot::View v;
  v.screenWidth = e.input().screenWidth();
  v.screenHeight = e.input().screenHeight();
  v.startScene = e.activeScene() == kStartScene;
  // The scene number alone is not enough: the hub object must exist too before the wells and
  // pieces are read.
  v.gameScene = e.activeScene() == kGameScene && e.Find("Center") != nullptr;

  // Buttons and panels, where a finger would find them.
  std::vector<UIElement> layout = LayoutUI(e, v.screenWidth, v.screenHeight);
  for (const UIElement& el : layout) {
    GameObject* o = el.object;
    if (!Buttons().contains(o->name())) continue;
    Button* b = o->GetComponent<Button>();
    if (!b || !b->enabled || !b->interactable) continue;
    Vec2 p = el.toScreen.Apply({0, 0});
    // The layout's y runs opposite to a tap's, so it is flipped: at height 1920, a y of 500
    // becomes 1420.
    Vec2 at{std::round(p.x), static_cast<float>(v.screenHeight) - std::round(p.y)};
    // Only where the button itself is under the finger (not covered by another panel).
    if (ButtonOf(HitTestUI(layout, at, v.screenHeight)) == b) v.buttons[o->name()] = at;
  }
  // A point over the wells that no UI element covers, for taps that turn the hub.
  [&] {
    // Tries up to 15 points, the middle column first at each height, and stops at the first free
    // one. On a 1080 by 1920 screen the first is (540, 806). If all are covered, freePoint keeps
    // its default.
    for (float fy : {0.42f, 0.5f, 0.36f, 0.58f, 0.3f})
      for (float fx : {0.5f, 0.3f, 0.7f}) {
        Vec2 at{std::round(static_cast<float>(v.screenWidth) * fx),
                std::round(static_cast<float>(v.screenHeight) * fy)};
        if (!HitTestUI(layout, at, v.screenHeight)) {
          v.freePoint = at;
          return;
        }
      }
  }();
  v.signIn = v.buttons.contains("StoreSignIn");
  v.underAge = v.buttons.contains("CloseNo18");
  if (!v.gameScene) return v;

  // The wells' settled blocks.
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
    const TetrisBlock::Grid& grid = TetrisBlock::GetGrid(plane);
    // Each row becomes a bit mask with column c at bit c: blocks in columns 0 and 3 give 1 + 8 =
    // 9. A row is one byte, so columns past 7 would be lost.
    for (int c = 0; c < TetrisBlock::width; ++c)
      for (int r = 0; r < TetrisBlock::height; ++r)
        if (grid[static_cast<size_t>(c)][static_cast<size_t>(r)])
          v.wells[static_cast<size_t>(plane)][static_cast<size_t>(r)] |=
              static_cast<uint8_t>(1u << c);
  }

  // The hub: the active well is the one whose centre line is shown.
  if (auto* spawner = e.FindComponent<SpawnTetromino>()) {
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
      if (Transform* line = spawner->CenterLine(plane); line && line->gameObject().activeSelf())
        v.plane = plane;
    v.turning = spawner->isSpinning;
    // Preview cells are local to the preview object, while the falling piece's cells below are
    // world positions. One that is waiting to be destroyed is ignored.
    if (GameObject* preview = spawner->newTetrominoInstance.Get();
        preview && !preview->destroyPending())
      for (const Transform* b : preview->transform().Children())
        v.preview.push_back(bot::Cell{static_cast<int>(std::lround(b->localPosition.x)),
                                      static_cast<int>(std::lround(b->localPosition.y))});
  }

  // The falling piece.
  for (GameObject* o : e.FindWithTag("Block")) {
    auto* piece = o->GetComponent<TetrisBlock>();
    if (!piece || !piece->enabled) continue;
    v.pieceFalling = true;
    // Generation in the high half, index in the low: generation 2 with index 5 gives 0x200000005.
    // Objects that share an index but differ in generation thus remain distinct pieces.
    v.pieceId = (static_cast<uint64_t>(o->id().generation) << 32) | o->id().index;
    for (const Transform* b : o->transform().Children()) {
      Vec3 p = b->Position();
      v.piece.push_back(bot::Cell{RoundToInt(p.x), RoundToInt(p.y)});
      if (auto* trail = b->gameObject().GetComponent<TrailRenderer>(); trail && trail->enabled)
        v.pieceDropping = true;
    }
    break;
  }

  // The labels.
  if (GameObject* o = e.Find("GameManager"))
    if (auto* gm = o->GetComponent<GameManager>()) {
      v.coefficients[kPlaneE] = Multiplier(gm->scoreCoefficientEText);
      v.coefficients[kPlaneS] = Multiplier(gm->scoreCoefficientSText);
      v.coefficients[kPlaneW] = Multiplier(gm->scoreCoefficientWText);
      v.coefficients[kPlaneN] = Multiplier(gm->scoreCoefficientNText);
      // The combo label's text counts only while the label is enabled; otherwise the combo is 1,
      // whatever the text still says.
      v.combo = gm->nxText && gm->nxText->enabled ? Number(gm->nxText->text, 1) : 1;
      v.level = gm->levelText ? Number(gm->levelText->text, 1) : 1;
      v.pointsToGo = gm->residualScoreText ? Number(gm->residualScoreText->text, 0) : 0;
      v.instructions = Shown(gm->shuoMingShuObj);
      v.instructions2 = Shown(gm->shuoMingShuObj2);
      v.paused = Shown(gm->gamePauseObj);
      v.settings = Shown(gm->gameSettingObj);
      v.won = Shown(gm->gameWinObj);
      v.lost = Shown(gm->gameOverObj);
    }
  if (auto* bombs = e.FindComponent<ButtonBoom>()) {
    v.bombs = bombs->boomText ? Number(bombs->boomText->text, 0) : 0;
    v.bombs2 = bombs->boom2Text ? Number(bombs->boom2Text->text, 0) : 0;
  }
  return v;
}

}  // namespace cw
