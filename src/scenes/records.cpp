/*
 * Shows the player's counts and bests as nine rows of text on a card that grows in and shrinks
 * out. BuildRecordsPanel makes the panel hidden and keeps its value texts; Open writes fresh
 * figures into them, shows the root and starts the motion, and Close starts the opposite one.
 * LateTick carries both motions through motion_ and t_, and it hides the root when a close has
 * ended, so a closing panel still counts as shown. One table, kRowsOfRecords, sets the row order
 * for building and for filling.
 */
#include "scenes/records.h"

#include <algorithm>

#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "flow/game_stats.h"
#include "platform/storage.h"
#include "save/level.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

namespace {

constexpr float kRowHeight = 62;

// The rows, in their order: the label and the member of the records.
struct Row {
  const char* label;
  int64_t (*value)(const PlayerRecords&);
  bool dashWhenZero = false;  // 0 means nothing was reached yet: shown as "-"
};
// Entry i fills values[i], so the table needs kRows entries: a missing one would leave a null
// function for Open to call. The lambdas capture nothing, so they convert to plain function
// pointers; the casts are there because that conversion needs the return type to be int64_t
// exactly.
const Row kRowsOfRecords[RecordsPanel::kRows] = {
    {"Games played", [](const PlayerRecords& r) { return r.gamesPlayed; }},
    {"Levels won", [](const PlayerRecords& r) { return r.levelsWon; }},
    {"Pieces placed", [](const PlayerRecords& r) { return r.piecesPlaced; }},
    {"Rows cleared", [](const PlayerRecords& r) { return r.rowsCleared; }},
    {"Bombs used", [](const PlayerRecords& r) { return r.bombsUsed; }},
    {"Best level", [](const PlayerRecords& r) { return static_cast<int64_t>(r.bestLevel); }, true},
    {"Best score", [](const PlayerRecords& r) { return static_cast<int64_t>(r.bestScore); }},
    {"Most rows in a game",
     [](const PlayerRecords& r) { return static_cast<int64_t>(r.bestRows); }},
    {"Longest combo", [](const PlayerRecords& r) { return static_cast<int64_t>(r.bestCombo); }},
};

}  // namespace

// A comma goes before a digit when the digits from it to the end number a multiple of three,
// except at the front. For 2210 that is at i = 1, where 4 - 1 = 3 digits remain, giving "2,210";
// 100 stays "100". A negative count is written as "0".
std::string RecordsPanel::Format(int64_t value) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

PlayerRecords RecordsPanel::Current() {
  if (GameStats* stats = GameStats::current.Get()) return stats->records();
  return LoadRecords(engine().storage(), engine().log());
}

void RecordsPanel::Open() {
  GameObject* root = panel.Get();
  // A panel still shrinking out is active and so counts as shown: opening it again does nothing
  // until it is hidden.
  if (!root || shown()) return;
  GameManager* gm = gameManager.Get();
  PlaySound(SoundGlobal::AnNiu, gm && gm->level ? gm->level->volume : 1, 1);
  PlayerRecords r = Current();
  for (int i = 0; i < kRows; ++i)
    if (Text* t = values[i].Get()) {
      const int64_t v = kRowsOfRecords[i].value(r);
      t->text = (kRowsOfRecords[i].dashWhenZero && v == 0) ? "-" : Format(v);
    }
  root->SetActive(true);
  motion_ = Motion::In;
  t_ = 0;
  // Poses the card for t_ = 0 at once, so that it does not appear for a frame with the size and
  // turn it had before.
  LateTick();
}

void RecordsPanel::Close() {
  // A close during the grow-in is accepted and plays the shrink-out from its start; a second one
  // during the shrink-out is ignored, or it would restart it.
  if (!shown() || motion_ == Motion::Out) return;
  GameManager* gm = gameManager.Get();
  PlaySound(SoundGlobal::AnNiu, gm && gm->level ? gm->level->volume : 1, 1);
  motion_ = Motion::Out;
  t_ = 0;
}

bool RecordsPanel::shown() const {
  const GameObject* root = panel.Get();
  return root && root->activeSelf();
}

void RecordsPanel::LateTick() {
  GameObject* c = card.Get();
  GameManager* gm = gameManager.Get();
  if (!c || motion_ == Motion::None) return;
  const float speed = gm && gm->animationSpeed > 0 ? gm->animationSpeed : 4;
  // t_ usually steps past 1 on the last frame; the clamp makes that frame land on the end of the
  // curve.
  const float u = std::min(t_, 1.0f);
  float s = 1;
  if (motion_ == Motion::In) {
    s = gm && gm->showCurve ? gm->showCurve.Evaluate(u) : u;
    c->transform().localRotation = PanelTurn(s);
  } else {
    s = gm && gm->hideCurve ? gm->hideCurve.Evaluate(u) : 1 - u;
    // The size follows the hide curve, but the turn runs the show curve backwards. That curve may
    // overshoot 1, as OutBack does, hence the clamp: the turn value stays between 0 and 1.
    float turn = gm && gm->showCurve ? gm->showCurve.Evaluate(u) : u;
    c->transform().localRotation = PanelTurn(1 - Clamp01(turn));
  }
  c->transform().localScale = {s, s, s};
  // Tested after the pose is set, so the end pose is applied before the motion stops. At speed 4,
  // t_ passes 1 after about a quarter second.
  if (t_ > 1) {
    if (motion_ == Motion::Out)
      if (GameObject* root = panel.Get()) root->SetActive(false);
    motion_ = Motion::None;
    return;
  }
  t_ += static_cast<float>(engine().time().unscaledDeltaTime()) * speed;
}

RecordsPanel& BuildRecordsPanel(Engine& e, Transform& canvas, GameManager& gm) {
  // The component sits on the canvas, which is always active, so that it finishes the
  // shrink-out of a panel it has hidden.
  auto& records = canvas.gameObject().AddComponent<RecordsPanel>();
  Ref<RecordsPanel> self = &records;
  GameObject& root = e.Create("RecordsPanel", &canvas);
  ui::AddFill(root);
  ui::MakeBackdrop(e, "RecordsBackdrop", root.transform());
  GameObject& area = ui::MakeFill(e, "RecordsArea", root.transform(), /*safeArea=*/true);
  GameObject& card = ui::CardLayout(theme::kCardWidth)
                         .Title("Records")
                         .Room("RecordsTable", kRowHeight * RecordsPanel::kRows)
                         .Gap(16)
                         .AddButton(
                             "CloseRecords", "Back", theme::kAccent,
                             [self] {
                               if (RecordsPanel* p = self.Get()) p->Close();
                             },
                             /*submit=*/true, /*cancel=*/true)
                         .Build(e, "RecordsCard", area.transform());
  for (Transform* child : card.transform().Children()) {
    // The card lays out its own children; the table's room is found among them by the name given
    // to Room above, so the two names must stay the same.
    if (child->gameObject().name() != "RecordsTable") continue;
    const float width = child->gameObject().GetComponent<UIRect>()->size.x;
    for (int i = 0; i < RecordsPanel::kRows; ++i) {
      // Row centres, measured down from the top of the room: -31, -93 and so on to -527 for the
      // ninth, whose lower edge at -558 is the end of the 9 * 62 units kept.
      const float y = -kRowHeight / 2 - kRowHeight * static_cast<float>(i);
      // The label takes the left 62 % of the row, the figure the rest, against the right.
      ui::MakeText(e, "RecordLabel", *child, {0.5f, 1}, {-width / 2 + width * 0.31f, y},
                   {width * 0.62f, kRowHeight},
                   ui::TextDef{.text = kRowsOfRecords[i].label,
                               .size = theme::kTextBody,
                               .color = theme::kTextDim,
                               .align = TextAlign::Left,
                               .shrinkToFit = true});
      records.values[i] = &ui::MakeText(e, "RecordValue", *child, {0.5f, 1},
                                        {width / 2 - width * 0.19f, y}, {width * 0.38f, kRowHeight},
                                        ui::TextDef{.text = "0",
                                                    .size = theme::kTextBody + 4,
                                                    .bold = true,
                                                    .align = TextAlign::Right,
                                                    .shrinkToFit = true});
    }
  }
  root.SetActive(false);
  records.panel = &root;
  records.card = &card;
  records.gameManager = &gm;
  return records;
}

}  // namespace cw
