/*
 * Builds the start scene in one pass: the emblem and logo, the login and records controls, and the
 * hidden under-age panel. BuildSceneBase comes first because its GameManager is handed to the
 * GameSDK component and to the records panel. GameSDK is made before the controls, since their
 * callbacks refer to it, and it then receives the objects that depend on the login state. After
 * this function returns, the buttons work through Ref handles to the components, not through its
 * locals.
 */
#include "scenes/start_scene.h"

#include "account/game_sdk.h"
#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "platform/text_metrics.h"
#include "scenes/records.h"
#include "scenes/scene_base.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"
#include "scenes/widgets.h"

namespace cw {

void BuildStartScene(Engine& e) {
  GameManager& gm = BuildSceneBase(e).manager;

  GameObject& canvas = ui::MakeCanvas(e, "StartCanvas");
  Transform& root =
      ui::MakeFill(e, "StartColumn", canvas.transform(), /*safeArea=*/true).transform();

  // The game's emblem behind the logo: a small cross of four wells round the hub, a few blocks
  // settled in each.
  GameObject& portal = ui::MakeRect(e, "Portal", root, {0.5f, 0.5f}, {0, 470}, {560, 560});
  portal.transform().localScale = {0.85f, 0.85f, 1};
  // Adds one rounded rectangle to the emblem, placed by its centre. It is no raycast target, so
  // that the decoration takes no presses.
  auto part = [&](Vec2 at, Vec2 size, Color color, float corner) {
    GameObject& o = ui::MakeRect(e, "PortalPart", portal.transform(), {0.5f, 0.5f}, at, size);
    auto& img = o.AddComponent<Image>();
    img.sprite = Sprite::RoundRect;
    img.cornerRadius = corner;
    img.color = color;
    img.raycastTarget = false;
  };
  GameObject& glow =
      ui::MakeRect(e, "PortalGlow", portal.transform(), {0.5f, 0.5f}, {0, 0}, {620, 620});
  auto& gi = glow.AddComponent<Image>();
  gi.sprite = Sprite::SoftCircle;
  gi.color = theme::kAccent.WithAlpha(0.22f);
  gi.raycastTarget = false;
  const Vec2 arms[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const Color blocks[4] = {theme::kPieceO, theme::kPieceT, theme::kPieceS, theme::kPieceL};
  // An arm is 220 long and centred 172 from the middle, so it spans 62 to 282 and leaves a gap of
  // 4 to the hub, whose half-width is 58. Its blocks, 34 wide and centred at 84, span 67 to 101,
  // just inside the arm's inner end.
  for (int i = 0; i < 4; ++i) {
    Vec2 d = arms[i];
    bool vertical = d.x == 0;
    part({d.x * 172, d.y * 172}, vertical ? Vec2{116, 220} : Vec2{220, 116}, Color{1, 1, 1, 0.07f},
         18);
    // Two blocks at the foot of each arm, against the hub.
    for (int k = 0; k < 2; ++k) {
      // Centres at -19 and 19 leave a gap of 4 between two blocks 34 wide.
      float across = (k == 0 ? -19.0f : 19.0f);
      Vec2 at = vertical ? Vec2{across, d.y * 84} : Vec2{d.x * 84, across};
      // The colour index moves on by one for each arm and block, so neighbouring arms share a
      // colour: the first arm has O and T, the second T and S, and the last L and, wrapping round,
      // O.
      part(at, {34, 34}, blocks[(i + k) % 4].WithAlpha(0.85f), 7);
    }
  }
  part({0, 0}, {116, 116}, theme::Hex(0x2B3A66), 22);

  GameObject& logo = ui::MakeRect(e, "Logo", root, {0.5f, 0.5f}, {0, 90}, {1000, 400});
  ui::MakeText(
      e, "LogoShadow", logo.transform(), {0.5f, 0.5f}, {8, -10}, {1000, 200},
      ui::TextDef{.text = "Crosswell", .size = 150, .bold = true, .color = Color{0, 0, 0, 0.45f}});
  ui::MakeText(e, "LogoText", logo.transform(), {0.5f, 0.5f}, {0, 0}, {1000, 200},
               ui::TextDef{.text = "Crosswell", .size = 150, .bold = true, .outline = 6});
  ui::MakeText(e, "Tagline", logo.transform(), {0.5f, 0.5f}, {0, -130}, {1000, 60},
               ui::TextDef{.text = "four wells, one falling piece",
                           .size = theme::kTextBody,
                           .color = theme::kTextDim});

  GameObject& sdkObj = e.Create("GameSDK");
  auto& sdk = sdkObj.AddComponent<GameSDK>();
  sdk.gameManager = &gm;
  Ref<GameSDK> s = &sdk;
  // Turns a GameSDK method into a button callback. The inner lambda copies the handle and the
  // method pointer because it outlives this function, and it does nothing if the handle no longer
  // gives a component.
  auto call = [s](void (GameSDK::*op)()) {
    return [s, op] {
      if (GameSDK* g = s.Get()) (g->*op)();
    };
  };

  // The start control: enters the game when logged in, else logs in.
  Button& start = ui::MakeButton(e, "Start", root, {0, -300}, {620, 170}, "", theme::kAccent,
                                 call(&GameSDK::OnLoginButtonClick));
  start.submit = true;
  start.gameObject().AddComponent<BreathingAnimation>().maxScaleIncrease = 0.06f;
  // The button is made with an empty label and gets this text instead, so that GameSDK can hold a
  // reference to it next to its busyText.
  sdk.startLabel = &ui::MakeText(
      e, "Play", start.transform(), {0.5f, 0.5f}, {0, 0}, {620, 170},
      ui::TextDef{.text = "Play", .size = 64, .bold = true, .color = theme::kBackgroundBottom});
  sdk.busyText = "Signing in…";

  // Logged out: the prompt under the start control.
  GameObject& prompt = ui::MakeRect(e, "LoginPrompt", root, {0.5f, 0.5f}, {0, -460}, {900, 60});
  auto& pt = prompt.AddComponent<Text>();
  pt.text = "Sign in with your store account to play";
  pt.fontSize = theme::kTextSmall + 2;
  pt.color = theme::kTextDim;
  pt.shrinkToFit = true;
  sdk.loginObj = &prompt;

  // Logged in: the indicator (a dot a little apart from its words, the two centred together)
  // and the logout control.
  const std::string signedIn = "Signed in";
  const float dotSize = 26, dotGap = 22;
  // Size and weight must match those of the text made below, or the group would be off centre. If
  // the words measure 180, the group is 26 + 22 + 180 = 228 wide and starts at -114: the dot is
  // centred at -101, and the words at 24, ending at 114.
  const float words = MeasureText(signedIn, theme::kTextBody, true);
  const float groupLeft = -(dotSize + dotGap + words) / 2;
  GameObject& indicator = ui::MakeRect(e, "LoginState", root, {0.5f, 0.5f}, {0, -460}, {600, 60});
  GameObject& dot = ui::MakeRect(e, "LoginDot", indicator.transform(), {0.5f, 0.5f},
                                 {groupLeft + dotSize / 2, 0}, {dotSize, dotSize});
  auto& di = dot.AddComponent<Image>();
  di.sprite = Sprite::Circle;
  di.color = theme::kPieceS;
  di.raycastTarget = false;
  ui::MakeText(
      e, "LoginStateText", indicator.transform(), {0.5f, 0.5f},
      {groupLeft + dotSize + dotGap + words / 2, 0}, {words, 60},
      ui::TextDef{
          .text = signedIn, .size = theme::kTextBody, .bold = true, .align = TextAlign::Left});
  sdk.logState = &indicator;
  Button& logout = ui::MakeButton(e, "Logout", root, {0, -620}, {380, theme::kTarget}, "Sign out",
                                  Color{1, 1, 1, 0.14f}, call(&GameSDK::OnLogoutButtonClick));
  sdk.logoutObj = &logout.gameObject();

  // The player's records, signed in or not.
  Ref<RecordsPanel> records = &BuildRecordsPanel(e, canvas.transform(), gm);
  Button& recordsButton = ui::MakeButton(e, "Records", root, {0, -790}, {380, theme::kTarget},
                                         "Records", Color{1, 1, 1, 0.14f}, [records] {
                                           if (RecordsPanel* p = records.Get()) p->Open();
                                         });

  auto& startLayout = canvas.AddComponent<StartLayout>();
  // Two groups: the emblem with the logo, and the controls with the login texts. A new object in
  // the column must be added to one of them to take part in the layout.
  startLayout.left = {&portal, &logo};
  startLayout.right = {&start.gameObject(), &prompt, &indicator, &logout.gameObject(),
                       &recordsButton.gameObject()};

  // The under-age panel: what keeps the player out, by the age range the store gave.
  GameObject& panel = e.Create("No18Panel", &canvas.transform());
  ui::AddFill(panel);
  ui::MakeBackdrop(e, "No18Backdrop", panel.transform());
  GameObject& area = ui::MakeFill(e, "No18Area", panel.transform(), /*safeArea=*/true);
  // This card and the next share one area and the same close action. Both are handed to
  // UnderAgeMessage, which sits on the canvas and so stays active while the panel is hidden.
  GameObject& ageCard =
      ui::CardLayout(theme::kCardWidth)
          .Title("Age limit")
          .Paragraph("The store's age rules do not let players under 8 play this game.")
          .AddButton("CloseNo18", "OK", theme::kAccent, call(&GameSDK::CloseNo18Panel),
                     /*submit=*/true)
          .Build(e, "No18AgeCard", area.transform());
  GameObject& timeCard =
      ui::CardLayout(theme::kCardWidth)
          .Title("Time for a break")
          .Paragraph(
              "Young players may play only for a while each day, and at set hours. "
              "No play time is left now: come back later.")
          .AddButton("CloseNo18", "OK", theme::kAccent, call(&GameSDK::CloseNo18Panel),
                     /*submit=*/true)
          .Build(e, "No18TimeCard", area.transform());
  auto& message = canvas.AddComponent<UnderAgeMessage>();
  message.sdk = &sdk;
  message.ageLimit = &ageCard;
  message.noTime = &timeCard;
  // Hidden once its content is built; GameSDK gets the root, so it can show the whole panel.
  panel.SetActive(false);
  sdk.No18Panel = &panel;
}

}  // namespace cw
