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

// Column centres, canvas units from the summary's centre.
constexpr float kLabelX = -380;  // left edge of the labels
constexpr float kCurrentX = 70;
constexpr float kBestX = 250;
constexpr float kMarkX = 350;

// "1 game", "12 games".
std::string Count(int64_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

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
    if (Text* t = current[i].Get()) t->text = s ? std::to_string(figures[i]) : "-";
    if (Text* t = best[i].Get()) {
      t->text = s ? std::to_string(bests[i]) : "-";
      t->color = fresh[i] ? kGold : theme::kTextDim;
      t->bold = fresh[i];
    }
    if (GameObject* m = newMark[i].Get()) m->SetActive(fresh[i]);
  }
  if (Text* t = footer.Get()) {
    if (!s) {
      t->text = "";
    } else if (s->newBestLevel) {
      t->text = "Level " + std::to_string(s->after.bestLevel) + " unlocked: your best yet!";
      t->color = kGold;
    } else {
      t->text = "Best level " + std::to_string(s->after.bestLevel) + "  \xC2\xB7  " +
                Count(s->after.gamesPlayed, "game") + "  \xC2\xB7  " +
                Count(s->after.rowsCleared, "row") + " in all";
      t->color = theme::kTextDim;
    }
  }
}

GameObject& AddGameSummary(Engine& e, Transform& card, Vec2 offset) {
  GameObject& root = MakeRect(e, "Summary", card, {0.5f, 0.5f}, offset, {780, 340});
  auto& view = root.AddComponent<SummaryView>();
  Transform& t = root.transform();

  // A faint panel behind the table.
  GameObject& back = MakeRect(e, "SummaryBack", t, {0.5f, 0.5f}, {0, 0}, {800, 340});
  auto& bi = back.AddComponent<Image>();
  bi.sprite = Sprite::RoundRect;
  bi.cornerRadius = 28;
  bi.color = Color{1, 1, 1, 0.05f};
  bi.raycastTarget = false;

  MakeText(e, "SummaryThisLevel", t, {0.5f, 0.5f}, {kCurrentX, 130}, {220, 40},
           TextDef{.text = "THIS LEVEL", .size = 26, .bold = true, .color = theme::kTextDim});
  MakeText(e, "SummaryBest", t, {0.5f, 0.5f}, {kBestX, 130}, {160, 40},
           TextDef{.text = "BEST", .size = 26, .bold = true, .color = theme::kTextDim});

  const char* const labels[SummaryView::kRows] = {"Score", "Rows", "Longest combo"};
  const char* const names[SummaryView::kRows] = {"Score", "Rows", "Combo"};
  for (int i = 0; i < SummaryView::kRows; ++i) {
    float y = 70 - 66.0f * static_cast<float>(i);
    std::string name = std::string("Summary") + names[i];
    MakeText(e, name + "Label", t, {0.5f, 0.5f}, {kLabelX + 150, y}, {300, 56},
             TextDef{.text = labels[i], .size = 38, .align = TextAlign::Left});
    view.current[i] = &MakeText(e, name, t, {0.5f, 0.5f}, {kCurrentX, y}, {220, 60},
                                TextDef{.text = "-", .size = 48, .bold = true});
    view.best[i] = &MakeText(e, name + "BestValue", t, {0.5f, 0.5f}, {kBestX, y}, {160, 56},
                             TextDef{.text = "-", .size = 40, .color = theme::kTextDim});
    GameObject& mark = MakeRect(e, name + "New", t, {0.5f, 0.5f}, {kMarkX, y}, {84, 38});
    auto& pill = mark.AddComponent<Image>();
    pill.sprite = Sprite::RoundRect;
    pill.cornerRadius = 19;
    pill.color = kGold;
    pill.raycastTarget = false;
    MakeText(e, name + "NewLabel", mark.transform(), {0.5f, 0.5f}, {0, 1}, {84, 38},
             TextDef{.text = "NEW", .size = 24, .bold = true, .color = theme::kBackgroundBottom});
    mark.SetActive(false);
    view.newMark[i] = &mark;
  }
  view.footer = &MakeText(e, "SummaryTotals", t, {0.5f, 0.5f}, {0, -140}, {760, 44},
                          TextDef{.text = "", .size = 30, .color = theme::kTextDim});
  return root;
}

}  // namespace cw
