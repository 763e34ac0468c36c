#include "scenes/start_scene.h"

#include "account/game_sdk.h"
#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "platform/render.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/scene_base.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

void BuildStartScene(Engine& e) {
  GameManager& gm = BuildSceneBase(e).manager;

  GameObject& canvas = ui::MakeCanvas(e, "StartCanvas");
  Transform& root = canvas.transform();

  // A small cross of four wells behind the logo: the game's emblem.
  GameObject& portal = ui::MakeRect(e, "Portal", root, {0.5f, 0.5f}, {0, 420}, {560, 560});
  for (int i = 0; i < 4; ++i) {
    GameObject& arm = ui::MakeRect(e, "PortalArm", portal.transform(), {0.5f, 0.5f}, {0, 0},
                                   {110, 400});
    arm.transform().localRotation = Quat::AngleAxis(90.0f * static_cast<float>(i), {0, 0, 1});
    auto& img = arm.AddComponent<Image>();
    img.sprite = Sprite::RoundRect;
    img.cornerRadius = 24;
    img.color = Color{1, 1, 1, 0.05f};
    img.raycastTarget = false;
  }
  GameObject& glow = ui::MakeRect(e, "PortalGlow", portal.transform(), {0.5f, 0.5f}, {0, 0},
                                  {420, 420});
  auto& gi = glow.AddComponent<Image>();
  gi.sprite = Sprite::SoftCircle;
  gi.color = theme::kAccent.WithAlpha(0.25f);
  gi.raycastTarget = false;

  GameObject& logo = ui::MakeRect(e, "Logo", root, {0.5f, 0.5f}, {0, 420}, {1000, 400});
  ui::MakeText(e, "LogoShadow", logo.transform(), {0.5f, 0.5f}, {8, -10}, {1000, 200},
               ui::TextDef{.text = "Crosswell", .size = 150, .bold = true,
                           .color = Color{0, 0, 0, 0.45f}});
  ui::MakeText(e, "LogoText", logo.transform(), {0.5f, 0.5f}, {0, 0}, {1000, 200},
               ui::TextDef{.text = "Crosswell", .size = 150, .bold = true, .outline = 6});
  ui::MakeText(e, "Tagline", logo.transform(), {0.5f, 0.5f}, {0, -130}, {1000, 60},
               ui::TextDef{.text = "four wells, one falling piece", .size = 40,
                           .color = theme::kTextDim});

  GameObject& sdkObj = e.Create("GameSDK");
  auto& sdk = sdkObj.AddComponent<GameSDK>();
  sdk.gameManager = &gm;
  Ref<GameSDK> s = &sdk;
  auto call = [s](void (GameSDK::*op)()) {
    return [s, op] {
      if (GameSDK* g = s.Get()) (g->*op)();
    };
  };

  // The start control: enters the game when logged in, else logs in.
  Button& start = ui::MakeButton(e, "Start", root, {0, -220}, {620, 170}, "", theme::kAccent,
                                 call(&GameSDK::OnLoginButtonClick));
  start.gameObject().AddComponent<BreathingAnimation>().maxScaleIncrease = 0.06f;
  ui::MakeText(e, "Play", start.transform(), {0.5f, 0.5f}, {0, 0}, {620, 170},
               ui::TextDef{.text = "Play", .size = 64, .bold = true,
                           .color = theme::kBackgroundBottom});

  // Logged out: the prompt under the start control.
  GameObject& prompt = ui::MakeRect(e, "LoginPrompt", root, {0.5f, 0.5f}, {0, -380}, {900, 60});
  auto& pt = prompt.AddComponent<Text>();
  pt.text = "Sign in with your store account to play";
  pt.fontSize = 36;
  pt.color = theme::kTextDim;
  sdk.loginObj = &prompt;

  // Logged in: the indicator and the logout control.
  GameObject& indicator = ui::MakeRect(e, "LoginState", root, {0.5f, 0.5f}, {0, -380}, {600, 60});
  GameObject& dot = ui::MakeRect(e, "LoginDot", indicator.transform(), {0.5f, 0.5f}, {-170, 0},
                                 {26, 26});
  auto& di = dot.AddComponent<Image>();
  di.sprite = Sprite::Circle;
  di.color = theme::kPieceS;
  di.raycastTarget = false;
  ui::MakeText(e, "LoginStateText", indicator.transform(), {0.5f, 0.5f}, {20, 0}, {400, 60},
               ui::TextDef{.text = "Signed in", .size = 38, .bold = true});
  sdk.logState = &indicator;
  Button& logout = ui::MakeButton(e, "Logout", root, {0, -520}, {360, 110}, "Sign out",
                                  Color{1, 1, 1, 0.14f}, call(&GameSDK::OnLogoutButtonClick));
  sdk.logoutObj = &logout.gameObject();

  // The under-age panel.
  GameObject& panel = e.Create("No18Panel", &root);
  ui::AddFill(panel);
  ui::MakeBackdrop(e, "No18Backdrop", panel.transform());
  GameObject& card = ui::MakeCard(e, "No18Card", panel.transform(), {880, 760}, "Time for a break");
  const char* lines[] = {"Play time for young players", "is used up for now.",
                         "Come back when you have time left."};
  float y = -210;
  for (const char* line : lines) {
    ui::MakeText(e, "No18Line", card.transform(), {0.5f, 1}, {0, y}, {800, 56},
                 ui::TextDef{.text = line, .size = 38, .color = theme::kTextDim});
    y -= 58;
  }
  ui::MakeButton(e, "CloseNo18", card.transform(), {0, -230}, {480, 130}, "OK", theme::kAccent,
                 call(&GameSDK::CloseNo18Panel));
  panel.SetActive(false);
  sdk.No18Panel = &panel;
}

}  // namespace cw
