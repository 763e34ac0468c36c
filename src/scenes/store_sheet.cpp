/*
 * Builds the sign-in card on its own canvas and returns that canvas to the caller. The buttons
 * just report the choice through their own copies of the callback; they do not remove the sheet,
 * so that is left to whoever holds the canvas.
 */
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
  GameObject& area = ui::MakeFill(e, "StoreSheetArea", canvas.transform(), /*safeArea=*/true);
  ui::CardLayout(theme::kCardWidth)
      .Title("Sign in")
      .Paragraph("Local store account")
      .Room("StoreSheetAccountRoom", 80)
      .Gap(32)
      .AddButton(
          "StoreSignIn", "Sign in", theme::kAccent, [choose] { choose(true); }, /*submit=*/true)
      .AddButton(
          "StoreCancel", "Cancel", Color{1, 1, 1, 0.14f}, [choose] { choose(false); }, false,
          /*cancel=*/true)
      .Build(e, "StoreSheetCard", area.transform());
  // The card keeps an empty room 80 high, and the account name is put in after Build. The room is
  // looked up by name across the engine, so no other object should bear that name.
  if (GameObject* room = e.FindIncludingInactive("StoreSheetAccountRoom"))
    ui::MakeText(e, "StoreSheetAccount", room->transform(), {0.5f, 0.5f}, {0, 0},
                 {theme::kCardWidth - 2 * theme::kCardMargin, 80},
                 ui::TextDef{.text = account, .size = 48, .bold = true, .shrinkToFit = true});
  return canvas;
}

}  // namespace cw
