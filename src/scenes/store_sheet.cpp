#include "scenes/store_sheet.h"

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

GameObject& MakeStoreSheet(Engine& e, const std::string& account,
                           std::function<void(bool signIn)> choose) {
  GameObject& canvas = ui::MakeCanvas(e, "StoreSheet", 100);
  ui::MakeBackdrop(e, "StoreSheetBackdrop", canvas.transform());
  GameObject& card = ui::MakeCard(e, "StoreSheetCard", canvas.transform(), {880, 760}, "Sign in");
  ui::MakeText(e, "StoreSheetText", card.transform(), {0.5f, 1}, {0, -210}, {800, 56},
               ui::TextDef{.text = "Local store account", .size = 38, .color = theme::kTextDim});
  ui::MakeText(e, "StoreSheetAccount", card.transform(), {0.5f, 1}, {0, -280}, {800, 64},
               ui::TextDef{.text = account, .size = 48, .bold = true});
  ui::MakeButton(e, "StoreSignIn", card.transform(), {0, -90}, {560, 130}, "Sign in",
                 theme::kAccent, [choose] { choose(true); });
  ui::MakeButton(e, "StoreCancel", card.transform(), {0, -250}, {560, 130}, "Cancel",
                 Color{1, 1, 1, 0.14f}, [choose] { choose(false); });
  return canvas;
}

}  // namespace cw
