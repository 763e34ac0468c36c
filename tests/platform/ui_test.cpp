// The user interface: canvases that keep controls finger-sized where the screen's points are
// known, rectangles inside the safe area, text that shrinks to fit, the press state of buttons
// on touch and mouse, and Enter and Escape on a panel's main and back buttons (Space stays the
// game's).
#include "platform/ui.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/text_metrics.h"
#include "support/case_name.h"

namespace cw {
namespace {

// ---- Canvas scale --------------------------------------------------------------------------

struct ScaleCase {
  const char* name;
  int width, height;
  // A pixelsPerPoint of 0 stands for a screen whose points are unknown, and a minUnitPoints of 0
  // for no least size; in both cases the plain fit is expected.
  float pixelsPerPoint, minUnitPoints;
  float scale;
};

const ScaleCase kScales[] = {
    {"reference phone", 1080, 1920, 0, 0.3f, 1.0f},
    {"unknown points keep the fit", 640, 1136, 0, 0.3f, 1136.0f / 1920},
    {"small phone grows its unit", 640, 1136, 2, 0.3f, 0.6f},
    {"large phone keeps the fit", 1170, 2532, 3, 0.3f, 1170.0f / 1080},
    {"sideways phone grows its unit", 2532, 1170, 3, 0.3f, 0.9f},
    {"no least size", 2532, 1170, 3, 0, 1170.0f / 1920},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScaleCase; otherwise a failure would print the raw bytes of the case.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, IsTheFitUnlessAUnitWouldBeTooSmall) {
  const ScaleCase& c = GetParam();
  EXPECT_FLOAT_EQ(
      CanvasScaleFactor({1080, 1920}, c.minUnitPoints, c.width, c.height, c.pixelsPerPoint),
      c.scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest, ::testing::ValuesIn(kScales), test::CaseName());

// ---- A small UI to press -------------------------------------------------------------------

struct Ui {
  Engine engine;
  GameObject* canvas = nullptr;
  int width = 1080, height = 1920;
  // Input gathered for the coming frame. A test fills it in, and Frame sends it off and starts a
  // new one.
  InputFrame next;

  Ui() {
    canvas = &engine.Create("Canvas");
    canvas->AddComponent<Canvas>();
    next.screenWidth = width;
    next.screenHeight = height;
    // Gives the input the screen size before any frame has run.
    engine.input().Begin(next);
  }
  // A button of `size` at `at` (canvas units from the centre) that counts its clicks.
  Button& AddButton(const std::string& name, Vec2 at, Vec2 size, int* clicks,
                    Transform* parent = nullptr) {
    // Without a parent the button hangs directly on the canvas. Objects made later lie on top, an
    // order that the key tests and DrawnColor rely on.
    GameObject& o = engine.Create(name, parent ? parent : &canvas->transform());
    auto& r = o.AddComponent<UIRect>();
    r.size = size;
    o.transform().localPosition = {at.x, at.y, 0};
    o.AddComponent<Image>().color = Color{0.5f, 0.6f, 0.7f, 1};
    auto& b = o.AddComponent<Button>();
    // The listener keeps the pointer, so the counter has to exist for as long as frames can click
    // the button.
    b.AddListener([clicks] { ++*clicks; });
    return b;
  }
  void Frame(double dt = 1.0 / 60) {
    InputFrame f = next;
    // Touches, keys, clicks and the mouse last for one frame only, so a test that holds a finger
    // or a button must put it in again before each frame. What describes the screen (size, points,
    // safe area) is carried over.
    next = InputFrame{};
    next.screenWidth = width;
    next.screenHeight = height;
    next.pixelsPerPoint = f.pixelsPerPoint;
    next.safeArea = f.safeArea;
    engine.Frame(dt, std::move(f));
  }
  // Screen pixels with y up, from canvas units off the centre (the canvas is 1:1 here).
  Vec2 Point(Vec2 at) const {
    // The centre is (540, 960), so {100, 0} becomes (640, 960).
    return {static_cast<float>(width) / 2 + at.x, static_cast<float>(height) / 2 + at.y};
  }
  // The colour the button's image is drawn in now.
  uint32_t DrawnColor() {
    DrawList list;
    engine.BuildDrawList(list);
    // Reads the last vertex of the list, which belongs to the button only while nothing is drawn
    // after it. An empty list gives 0.
    return list.vertices.empty() ? 0 : list.vertices.back().color;
  }
};

TEST(SafeAreaTest, AStretchedRectKeepsInsideTheInsets) {
  Ui ui;
  ui.next.safeArea = Insets{.left = 30, .right = 10, .top = 120, .bottom = 80};
  GameObject& inner = ui.engine.Create("Inner", &ui.canvas->transform());
  auto& r = inner.AddComponent<UIRect>();
  // With stretch and a size of 0 the rectangle takes its whole parent, so whatever is missing from
  // 1080 by 1920 was taken by the insets: 30 + 10 across and 120 + 80 down.
  r.stretch = true;
  r.size = {0, 0};
  r.safeArea = true;
  // The insets reach the engine with the input of a frame, so one has to run before the layout is
  // asked for.
  ui.Frame();
  for (const UIElement& e : LayoutUI(ui.engine, ui.width, ui.height)) {
    if (e.object != &inner) continue;
    EXPECT_FLOAT_EQ(e.size.x, 1080 - 40);
    EXPECT_FLOAT_EQ(e.size.y, 1920 - 200);
    // Its top left corner lies at the insets (screen pixels, y down).
    Vec2 corner = e.toScreen.Apply({-e.size.x / 2, e.size.y / 2});
    EXPECT_FLOAT_EQ(corner.x, 30);
    EXPECT_FLOAT_EQ(corner.y, 120);
    // Leaving here is the only way to pass: if the loop runs out without meeting the rectangle,
    // the test fails instead of passing with nothing checked.
    return;
  }
  FAIL() << "the rectangle was not laid out";
}

TEST(ShrinkToFitTest, OnlyALineWiderThanItsRectangleIsDrawnSmaller) {
  Text t;
  t.fontSize = 72;
  t.bold = true;
  t.text = "7";
  t.shrinkToFit = true;
  // A single digit is narrower than 180 at size 72, so the size must come back unchanged, not
  // enlarged to fill the width.
  EXPECT_EQ(DrawnFontSize(t, 180), 72);
  t.text = "123456789";
  float size = DrawnFontSize(t, 180);
  EXPECT_LT(size, 72);
  // Measured in bold like the text itself; the regular weight is narrower and would not come out
  // at 180.
  EXPECT_NEAR(MeasureText(t.text, size, true), 180, 0.5f);
  t.shrinkToFit = false;
  EXPECT_EQ(DrawnFontSize(t, 180), 72);
}

TEST(TextMetricsTest, WidthsAddUpPerSignAndUnknownSignsCountAnEm) {
  EXPECT_FLOAT_EQ(MeasureText("", 40, false), 0);
  EXPECT_FLOAT_EQ(MeasureText("ii", 100, false), 2 * MeasureText("i", 100, false));
  EXPECT_GT(MeasureText("W", 40, true), MeasureText("W", 40, false));
  // Three bytes of UTF-8 make one sign, which counts one em: 50 at font size 50.
  EXPECT_FLOAT_EQ(MeasureText("\xE4\xB8\xAD", 50, false), 50);  // a CJK sign
  // 0xFF cannot occur in UTF-8. It still has to give a width, the same em as an unknown sign.
  EXPECT_FLOAT_EQ(MeasureText("\xFF", 50, false), 50);          // a broken byte
  // Two bytes, one sign with a width of its own: 0.838 em, which size 1000 turns into 838.
  EXPECT_FLOAT_EQ(MeasureText("\xC3\x97", 1000, false), 838);   // the multiplication sign
}

// ---- The press state -----------------------------------------------------------------------

TEST(PressStateTest, AFingerHoldingAButtonShowsItPressedUntilItLiftsOrLeaves) {
  Ui ui;
  int clicks = 0;
  Button& b = ui.AddButton("B", {0, 0}, {300, 150}, &clicks);
  ui.Frame();
  // The colour at rest, kept to compare with the pressed colour and with the colour after the
  // finger has gone.
  uint32_t rest = ui.DrawnColor();
  // No phase is given, so the touch has the default one, which starts a press.
  ui.next.touches.push_back({.fingerId = 0, .position = ui.Point({0, 0})});
  ui.Frame();
  EXPECT_TRUE(b.pressed());
  EXPECT_NE(ui.DrawnColor(), rest);
  // 20 units up is still inside the button, which reaches 75 from its centre. The 400 to the side
  // used below is outside its 150.
  ui.next.touches.push_back(
      {.fingerId = 0, .position = ui.Point({0, 20}), .phase = TouchPhase::Stationary});
  ui.Frame();
  EXPECT_TRUE(b.pressed()) << "still held";
  ui.next.touches.push_back(
      {.fingerId = 0, .position = ui.Point({400, 0}), .phase = TouchPhase::Moved});
  ui.Frame();
  EXPECT_FALSE(b.pressed()) << "the finger left the button";
  ui.next.touches.push_back(
      {.fingerId = 0, .position = ui.Point({400, 0}), .phase = TouchPhase::Ended});
  ui.Frame();
  // The press began on the button but was lifted outside it, which must not count as a click.
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ui.DrawnColor(), rest);
}

TEST(PressStateTest, AQuickTapStaysShownAMomentAfterItsClick) {
  Ui ui;
  int clicks = 0;
  Button& b = ui.AddButton("B", {0, 0}, {300, 150}, &clicks);
  ui.next.touches.push_back({.fingerId = 0, .position = ui.Point({0, 0})});
  ui.Frame();
  ui.next.touches.push_back(
      {.fingerId = 0, .position = ui.Point({0, 0}), .phase = TouchPhase::Ended});
  ui.Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.pressed()) << "shown in the frame of the click";
  // The click is now 0.05 s old and the button still shows it; the next frame brings that to 0.15
  // s, past the moment it is meant to last.
  ui.Frame(0.05);
  EXPECT_TRUE(b.pressed());
  ui.Frame(0.1);
  EXPECT_FALSE(b.pressed()) << "gone after about a tenth of a second";
}

TEST(PressStateTest, TheMouseHoldingAButtonShowsItPressedAndAPressDrawsItSmaller) {
  Ui ui;
  int clicks = 0;
  Button& b = ui.AddButton("B", {0, 0}, {300, 150}, &clicks);
  // In the frame of the press both down and held are set; the frames after it have held alone, and
  // the release has up alone.
  ui.next.mouse = MouseState{.down = true, .held = true, .position = ui.Point({100, 0})};
  ui.Frame();
  EXPECT_TRUE(b.pressed());
  // Drawn a little smaller about its centre, while its hit area stays as it was.
  std::vector<UIElement> drawn = LayoutUI(ui.engine, ui.width, ui.height, true);
  std::vector<UIElement> hit = LayoutUI(ui.engine, ui.width, ui.height);
  ASSERT_EQ(drawn.size(), hit.size());
  EXPECT_FLOAT_EQ(drawn.back().toScreen.a, Button::kPressedScale * hit.back().toScreen.a);
  // The edge is 150 from the centre, so 149 is just inside. Were the hit area to shrink with the
  // drawing, even by one percent, it would end at 148.5 and the press would slip off the button.
  EXPECT_EQ(HitTestUI(hit, ui.Point({149, 0}), ui.height), &b.gameObject());
  ui.next.mouse = MouseState{.held = true, .position = ui.Point({100, 0})};
  ui.Frame();
  EXPECT_TRUE(b.pressed());
  ui.next.mouse = MouseState{.up = true, .position = ui.Point({100, 0})};
  ui.Frame();
  EXPECT_EQ(clicks, 1);
  ui.Frame(0.2);
  EXPECT_FALSE(b.pressed());
}

TEST(PressStateTest, TheMouseOverAPanelIsKnownToTheGame) {
  Ui ui;
  int clicks = 0;
  ui.AddButton("B", {0, 0}, {300, 150}, &clicks);
  // The right button presses no control here, but the game still has to learn that the pointer is
  // over one. The second position, 400 off both ways, lies outside the button.
  ui.next.mouse = MouseState{.rightDown = true, .position = ui.Point({0, 0})};
  ui.Frame();
  EXPECT_TRUE(ui.engine.input().IsMouseOverUI());
  ui.next.mouse = MouseState{.rightDown = true, .position = ui.Point({400, 400})};
  ui.Frame();
  EXPECT_FALSE(ui.engine.input().IsMouseOverUI());
}

// ---- Keys on panels ------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  Key key;
  // Which of the two buttons on the top panel is expected to click; at most one is true in each
  // case.
  bool submitPressed, cancelPressed;
};

const KeyCase kKeys[] = {
    {"Enter presses the main button", Key::Enter, true, false},
    {"Space is left to the game", Key::Space, false, false},
    {"Escape presses the way back", Key::Escape, false, true},
    {"other keys press nothing", Key::Q, false, false},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class PanelKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PanelKeyTest, TheTopmostShownButtonOfItsRoleTakesTheKey) {
  const KeyCase& c = GetParam();
  Ui ui;
  int under = 0, submit = 0, cancel = 0;
  // A panel beneath, with a main button of its own, and the panel on top.
  ui.AddButton("Under", {0, 400}, {300, 150}, &under).submit = true;
  // Has the same role as "Under" and does not overlap it, so the choice rests on the order of the
  // objects and not on what covers what: the later one is on top and takes the key.
  ui.AddButton("Main", {0, 0}, {300, 150}, &submit).submit = true;
  ui.AddButton("Back", {0, -200}, {300, 150}, &cancel).cancel = true;
  ui.next.keysDown.push_back(c.key);
  ui.Frame();
  EXPECT_EQ(under, 0);
  EXPECT_EQ(submit, c.submitPressed ? 1 : 0);
  EXPECT_EQ(cancel, c.cancelPressed ? 1 : 0);
  // A key that pressed a button is not also seen by the game.
  EXPECT_EQ(ui.engine.input().GetKeyDown(c.key), !(c.submitPressed || c.cancelPressed));
}

INSTANTIATE_TEST_SUITE_P(Keys, PanelKeyTest, ::testing::ValuesIn(kKeys), test::CaseName());

TEST(PanelKeyTest, WithoutAShownMainButtonSpaceStaysTheGames) {
  Ui ui;
  int clicks = 0;
  Button& b = ui.AddButton("Main", {0, 0}, {300, 150}, &clicks);
  b.submit = true;
  // The button keeps its role but is not shown, so it must neither click nor take the key away
  // from the game.
  b.gameObject().SetActive(false);
  ui.next.keysDown.push_back(Key::Space);
  ui.Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ui.engine.input().GetKeyDown(Key::Space));
}

TEST(PanelKeyTest, APanelStillGrowingInTakesNoKey) {
  Ui ui;
  int clicks = 0;
  GameObject& panel = ui.engine.Create("Panel", &ui.canvas->transform());
  panel.AddComponent<UIRect>().size = {800, 800};
  // Only the panel is scaled; the button has to be passed over because of the scale of its parent.
  panel.transform().localScale = {0.4f, 0.4f, 1};
  ui.AddButton("Main", {0, 0}, {300, 150}, &clicks, &panel.transform()).submit = true;
  ui.next.keysDown.push_back(Key::Enter);
  ui.Frame();
  EXPECT_EQ(clicks, 0);
  panel.transform().localScale = {1, 1, 1};
  // The key is put in again because the last frame used up its input. The same button now clicks,
  // which shows that the scale alone held it back.
  ui.next.keysDown.push_back(Key::Enter);
  ui.Frame();
  EXPECT_EQ(clicks, 1);
}

// A UIGroup guards every button beneath it at once: on its way out none takes a tap, a click
// or a key; while it grows in, only keys pass its buttons by.
struct GroupCase {
  const char* name;
  bool interactable, takesKeys;
  // The clicks expected from a touch, from a click by name and from Enter, in the order the test
  // tries them.
  bool tapClicks, namedClicks, enterClicks;
};

// The last case leaves takesKeys true and still expects nothing from Enter: interactable set to
// false overrides it.
const GroupCase kGroups[] = {
    {"a settled panel takes everything", true, true, true, true, true},
    {"a panel growing in takes no key", true, false, true, true, false},
    {"a panel on its way out takes nothing", false, true, false, false, false},
};

void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << c.name;
}

class UIGroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(UIGroupTest, GuardsEveryButtonBeneathIt) {
  const GroupCase& c = GetParam();
  Ui ui;
  int clicks = 0;
  GameObject& panel = ui.engine.Create("Panel", &ui.canvas->transform());
  panel.AddComponent<UIRect>().size = {800, 800};
  auto& group = panel.AddComponent<UIGroup>();
  group.interactable = c.interactable;
  group.takesKeys = c.takesKeys;
  // A level between the group and the button, so that the group has to guard everything beneath it
  // and not just its direct children.
  GameObject& row = ui.engine.Create("Row", &panel.transform());
  row.AddComponent<UIRect>().size = {800, 400};
  ui.AddButton("Main", {0, 0}, {300, 150}, &clicks, &row.transform()).submit = true;

  // A tap takes two frames, one that puts the finger down and one that lifts it at the same place;
  // the click comes with the second.
  ui.next.touches = {Touch{.fingerId = 1, .position = ui.Point({0, 0})}};
  ui.Frame();
  ui.next.touches = {
      Touch{.fingerId = 1, .position = ui.Point({0, 0}), .phase = TouchPhase::Ended}};
  ui.Frame();
  EXPECT_EQ(clicks, c.tapClicks ? 1 : 0) << "tap";
  EXPECT_FALSE(ui.engine.input().GetKeyDown(Key::Enter));
  // Reset before each way of pressing, so that every check counts only its own click.
  clicks = 0;
  // Presses by the name of the object, with no position, so this way does not go through a hit
  // test and needs the guard as well.
  ui.next.clicks = {"Main"};
  ui.Frame();
  EXPECT_EQ(clicks, c.namedClicks ? 1 : 0) << "named click";
  clicks = 0;
  ui.next.keysDown.push_back(Key::Enter);
  ui.Frame();
  EXPECT_EQ(clicks, c.enterClicks ? 1 : 0) << "Enter";
}

INSTANTIATE_TEST_SUITE_P(Groups, UIGroupTest, ::testing::ValuesIn(kGroups), test::CaseName());

// A finger held still over the board needs no new layout to know it is not over the UI, and
// one held still on a button keeps it pressed.
TEST(UIDispatcherTest, AFingerHeldStillKeepsWhatItWasOver) {
  Ui ui;
  int clicks = 0;
  Button& b = ui.AddButton("B", {0, 0}, {300, 150}, &clicks);
  // Finger 1 is on the button. Finger 2, at 400 by 600 off the centre, is clear of it.
  ui.next.touches = {Touch{.fingerId = 1, .position = ui.Point({0, 0})},
                     Touch{.fingerId = 2, .position = ui.Point({400, 600})}};
  ui.Frame();
  // Repeated so that an answer which holds for one still frame but is lost in the next would show.
  for (int i = 0; i < 3; ++i) {
    ui.next.touches = {
        Touch{.fingerId = 1, .position = ui.Point({0, 0}), .phase = TouchPhase::Stationary},
        Touch{.fingerId = 2, .position = ui.Point({400, 600}), .phase = TouchPhase::Stationary}};
    ui.Frame();
    EXPECT_TRUE(ui.engine.input().IsPointerOverUI(1));
    EXPECT_FALSE(ui.engine.input().IsPointerOverUI(2));
    EXPECT_TRUE(b.pressed());
  }
  ui.next.touches = {
      Touch{.fingerId = 1, .position = ui.Point({0, 0}), .phase = TouchPhase::Ended}};
  ui.Frame();
  // After three still frames the lift must still count as a click on the button where the press
  // began.
  EXPECT_EQ(clicks, 1);
}

TEST(TouchTrackerTest, TheRightButtonGoesDownInOneFrameOnly) {
  TouchTracker tracker;
  tracker.RightMouseDown({40, 50});
  InputFrame a, b;
  // Two fills with no event between them stand for two frames: the first takes the press, and the
  // second must not report it again.
  tracker.Fill(a);
  tracker.Fill(b);
  EXPECT_TRUE(a.mouse.rightDown);
  EXPECT_EQ(a.mouse.position, (Vec2{40, 50}));
  // The right button must not pass for the left, which is the one that presses controls.
  EXPECT_FALSE(a.mouse.down);
  EXPECT_FALSE(b.mouse.rightDown);
}

}  // namespace
}  // namespace cw
