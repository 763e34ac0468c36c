#include "scenes/summary.h"

#include "flow/game_stats.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

namespace {

using ui::MakeRect;
using ui::MakeText;
using ui::TextDef;

const Color kGold = theme::kPieceO;

// One column for each figure, side by side across the summary; from the top down a caption,
// the figure and the best (or the mark of a new best). Canvas units from the summary's centre;
// the lowest line keeps clear of the card's buttons, which follow the summary directly.
constexpr float kColumn = kGameSummarySize.x / SummaryView::kRows;
constexpr float kTextWidth = kColumn - 16;
constexpr float kCaptionY = 81, kFigureY = 28, kBestY = -32;
constexpr float kFigureSize = 56;
constexpr Vec2 kMarkSize{216, 48};

}  // namespace

void SummaryView::Refresh() {
  GameStats* stats = GameStats::current.Get();
  const GameStats::Summary* s = stats ? stats->summary() : nullptr;
  int serial = s ? s->serial : 0;
  if (serial == shown_) return;
  shown_ = serial;
  const int32_t figures[kRows] = {s ? s->game.score : 0, s ? s->game.rows : 0,
                                  s ? s->game.bestCombo : 0};
  const int32_t bests[kRows] = {s ? s->after.bestScore : 0, s ? s->after.bestRows : 0,
                                s ? s->after.bestCombo : 0};
  const bool fresh[kRows] = {s && s->newBestScore, s && s->newBestRows, s && s->newBestCombo};
  for (int i = 0; i < kRows; ++i) {
    if (Text* t = current[i].Get()) {
      t->text = s ? std::to_string(figures[i]) : "-";
      t->color = fresh[i] ? kGold : theme::kText;
    }
    // A new best needs no figure of its own: it is the one above the mark.
    if (Text* t = best[i].Get()) {
      t->text = s ? "Best " + std::to_string(bests[i]) : "";
      t->gameObject().SetActive(!fresh[i]);
    }
    if (GameObject* m = newMark[i].Get()) m->SetActive(fresh[i]);
  }
}

GameObject& AddGameSummary(Engine& e, Transform& parent, Vec2 offset) {
  GameObject& root = MakeRect(e, "Summary", parent, {0.5f, 0.5f}, offset, kGameSummarySize);
  auto& view = root.AddComponent<SummaryView>();
  Transform& t = root.transform();

  // The longest run of scoring rows is a streak: "combo" is the HUD's multiplier (2X to 5X),
  // a different number, and one name for both would have them disagree before the player.
  const char* const captions[SummaryView::kRows] = {"SCORE", "ROWS", "STREAK"};
  const char* const names[SummaryView::kRows] = {"Score", "Rows", "Combo"};
  for (int i = 0; i < SummaryView::kRows; ++i) {
    const float x = kColumn * static_cast<float>(i - 1);
    const std::string name = std::string("Summary") + names[i];
    if (i > 0) {
      // A faint rule between two columns.
      GameObject& rule =
          MakeRect(e, "SummaryRule", t, {0.5f, 0.5f}, {x - kColumn / 2, 24}, {2, 156});
      auto& ri = rule.AddComponent<Image>();
      ri.color = Color{1, 1, 1, 0.12f};
      ri.raycastTarget = false;
    }
    MakeText(e, name + "Caption", t, {0.5f, 0.5f}, {x, kCaptionY}, {kTextWidth, 44},
             TextDef{.text = captions[i],
                     .size = theme::kTextSmall,
                     .bold = true,
                     .color = theme::kTextDim,
                     .shrinkToFit = true});
    view.current[i] =
        &MakeText(e, name, t, {0.5f, 0.5f}, {x, kFigureY}, {kTextWidth, 70},
                  TextDef{.text = "-", .size = kFigureSize, .bold = true, .shrinkToFit = true});
    view.best[i] = &MakeText(
        e, name + "BestValue", t, {0.5f, 0.5f}, {x, kBestY}, {kTextWidth, 44},
        TextDef{
            .text = "", .size = theme::kTextSmall, .color = theme::kTextDim, .shrinkToFit = true});
    GameObject& mark = MakeRect(e, name + "New", t, {0.5f, 0.5f}, {x, kBestY}, kMarkSize);
    auto& pill = mark.AddComponent<Image>();
    pill.sprite = Sprite::RoundRect;
    pill.cornerRadius = kMarkSize.y / 2;
    pill.color = Color{kGold.r, kGold.g, kGold.b, 0.2f};
    pill.raycastTarget = false;
    MakeText(e, name + "NewLabel", mark.transform(), {0.5f, 0.5f}, {0, 0}, kMarkSize,
             TextDef{.text = "New best",
                     .size = theme::kTextSmall,
                     .bold = true,
                     .color = kGold,
                     .shrinkToFit = true});
    mark.SetActive(false);
    view.newMark[i] = &mark;
  }
  return root;
}

}  // namespace cw
