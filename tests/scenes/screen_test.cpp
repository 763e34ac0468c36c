// Every screen of the game, as a player's finger and eye meet it, on the phone sizes (upright
// and sideways, with notches), a tablet and desktop windows: every control at least 44 points
// in both directions and inside the safe area, every text inside its box, clear of its card's
// edges and of the other texts, and no text smaller than 12 points on a 390-point-wide phone.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/game_sdk.h"
#include "platform/text_metrics.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "scenes/store_sheet.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;

// Sizes and insets are kept in points, and Open and Look multiply them by pixelsPerPoint, so a new
// screen is entered as its device is described. Since touch is the last member and defaults to
// true, a desktop row has to write out its empty insets to reach the false.
struct Screen {
  const char* name;
  int width, height;  // points
  float pixelsPerPoint;
  Insets safeArea;  // points
  bool touch = true;
};

// The first entry must stay the 390-point-wide phone, because TextSizeTest takes kScreens[0]. At 3
// pixels a point it becomes 1170 by 2532 pixels, with a safe area from y = 141 down to 2532 - 102
// = 2430.
const Screen kScreens[] = {
    {"phone 390x844", 390, 844, 3, {.top = 47, .bottom = 34}},
    {"phone 360x640", 360, 640, 3, {}},
    {"phone 320x568", 320, 568, 2, {.top = 20}},
    {"phone sideways 844x390", 844, 390, 3, {.left = 47, .right = 47, .bottom = 21}},
    {"phone sideways 568x320", 568, 320, 2, {}},
    {"tablet 768x1024", 768, 1024, 2, {.top = 24, .bottom = 20}},
    {"desktop window 540x960", 540, 960, 1, {}, false},
    {"wide desktop window 1600x900", 1600, 900, 1, {}, false},
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << s.name;
}

// One state of the game as a player reaches it.
struct State {
  // Also read by TextSizeTest, which leaves out states whose name contains "long numbers";
  // renaming such a state changes what that test covers.
  const char* name;
  int scene;
  int levelNum;
  // Runs on a fresh game of the given scene and level. It must step until the screen has come to
  // rest, as Look measures at once without stepping.
  std::function<void(Game&)> reach;
};

void Settle(Game& g) {
  g.Step(30);  // every panel has grown in
}

// The two frames let a press take effect before the next click of a chain. They are no substitute
// for Settle, which a state still needs before it is measured.
void Click(Game& g, const char* button) {
  g.Click(button);
  g.Step(2);
}

// Built on the first call and shared by all the tests. The functions capture nothing, and Open
// gives each a new Game, so no state depends on the one before it.
const std::vector<State>& States() {
  static const std::vector<State> states = {
      {"playing", kGameScene, 2, [](Game& g) { g.Step(40); }},
      {"playing with long numbers", kGameScene, 12345678, [](Game& g) { g.Step(40); }},
      {"long numbers and a combo", kGameScene, 12345678,
       [](Game& g) {
         g.Step(2);
         // Set once the scene is running, then followed by 40 frames so that the screen is
         // measured with the combo in play.
         g.manager()->combo = 4;
         g.Step(40);
       }},
      {"instructions", kGameScene, 1, Settle},
      {"paused", kGameScene, 2,
       [](Game& g) {
         Click(g, "Pause");
         Settle(g);
       }},
      {"settings", kGameScene, 2,
       [](Game& g) {
         Click(g, "Pause");
         Click(g, "Settings");
         Settle(g);
       }},
      {"reset confirmation", kGameScene, 2,
       [](Game& g) {
         Click(g, "Pause");
         Click(g, "Settings");
         Click(g, "Reset");
         Settle(g);
       }},
      {"about", kGameScene, 2,
       [](Game& g) {
         Click(g, "Pause");
         Click(g, "Settings");
         Settle(g);
         Click(g, "About");
         Settle(g);
       }},
      {"how to score", kGameScene, 2,
       [](Game& g) {
         Click(g, "Pause");
         Click(g, "Tutorial");
         Settle(g);
       }},
      {"game over", kGameScene, 2,
       [](Game& g) {
         g.Step(2);
         g.manager()->GameOver();
         Settle(g);
       }},
      {"won and lost by one lock", kGameScene, 2,
       [](Game& g) {
         g.Step(2);
         // No frame passes between Win and GameOver, so both results fall on the same frame, as
         // when a single lock causes them.
         g.manager()->residualScore = 0;
         g.manager()->Win();
         g.manager()->GameOver();
         Settle(g);
       }},
      {"start", kStartScene, 2, [](Game& g) { g.Step(10); }},
      {"under age", kStartScene, 2,
       [](Game& g) {
         // The profile is changed before Start is pressed, so that the store's answers to that
         // press already carry the age and the used-up time.
         g.store().profile.ageRange = 0;
         g.store().profile.remainingTime = 0;
         g.Step(2);
         Click(g, "Start");
         g.Step(200);  // the store's answers and the second it waits
         // Proves that the state was reached; without it the layout checks could pass on the plain
         // start screen.
         EXPECT_TRUE(g.engine().FindComponent<GameSDK>()->No18Panel->activeSelf());
       }},
      {"sign-in sheet", kStartScene, 2,
       [](Game& g) {
         // The sheet the local store shows where a player signs in by hand.
         g.Step(2);
         MakeStoreSheet(g.engine(), "local-player-0001", [](bool) {});
         Settle(g);
       }},
  };
  return states;
}

struct Box {
  float left, top, right, bottom;  // screen pixels, y down
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  // The margin, in pixels, shrinks the outer box on all four sides, and half a pixel of rounding
  // is forgiven. With o.left = 0 and a margin of 36, a left edge at 35.5 passes and one at 35.4
  // fails.
  bool Inside(const Box& o, float margin = 0) const {
    return left >= o.left + margin - 0.5f && right <= o.right - margin + 0.5f &&
           top >= o.top + margin - 0.5f && bottom <= o.bottom - margin + 0.5f;
  }
  // Boxes that touch, or share no more than half a pixel, do not overlap: a right edge at 100.4
  // beside a left edge at 100 is accepted.
  bool Overlaps(const Box& o) const {
    return left < o.right - 0.5f && o.left < right - 0.5f && top < o.bottom - 0.5f &&
           o.top < bottom - 0.5f;
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ", " << b.top << " .. " << b.right << ", " << b.bottom << "]";
}

// The screen box of a part of an element's rectangle, given in its own units from its centre.
Box BoundsOf(const UIElement& e, float x0, float x1, float y0, float y1) {
  // Starts inside out, so the first corner sets all four sides.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  // All four corners are mapped, since the transform may flip or turn the rectangle; the smallest
  // and largest results give an upright box either way.
  for (Vec2 p : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) {
    Vec2 s = e.toScreen.Apply(p);
    b.left = std::min(b.left, s.x);
    b.right = std::max(b.right, s.x);
    b.top = std::min(b.top, s.y);
    b.bottom = std::max(b.bottom, s.y);
  }
  return b;
}

Box RectOf(const UIElement& e) {
  return BoundsOf(e, -e.size.x / 2, e.size.x / 2, -e.size.y / 2, e.size.y / 2);
}

// Where the glyphs of a text element are drawn: its line's measured width, placed by its
// alignment, one font size high.
Box InkOf(const UIElement& e, const Text& t) {
  float size = DrawnFontSize(t, e.size.x);
  float w = MeasureText(t.text, size, t.bold);
  float x0 = t.align == TextAlign::Left    ? -e.size.x / 2
             : t.align == TextAlign::Right ? e.size.x / 2 - w
                                           : -w / 2;
  return BoundsOf(e, x0, x0 + w, -size / 2, size / 2);
}

// The card a UI object lies on: the nearest parent with a face ("<name>Face"), if any.
const GameObject* CardOf(const GameObject& o) {
  // The face is a child of the card, beside the card's contents, so each ancestor is tested by
  // looking through its children. The card is returned, not the face; null means the object lies
  // on no card.
  for (const Transform* t = o.transform().Parent(); t; t = t->Parent())
    for (const Transform* c : t->Children())
      if (c->gameObject().name() == t->gameObject().name() + "Face") return &t->gameObject();
  return nullptr;
}

struct Shot {
  // The elements point to objects of the Game they were taken from, so that Game must outlive the
  // Shot.
  std::vector<UIElement> layout;
  Box screen, safe;
  float pixelsPerPoint;
};

Shot Look(Game& g, const Screen& s) {
  Shot shot;
  // Must be worked out exactly as in Open, or the layout would be measured for another size than
  // the game runs at.
  int w = static_cast<int>(static_cast<float>(s.width) * s.pixelsPerPoint);
  int h = static_cast<int>(static_cast<float>(s.height) * s.pixelsPerPoint);
  shot.layout = LayoutUI(g.engine(), w, h);
  shot.screen = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  float k = s.pixelsPerPoint;
  shot.safe = {s.safeArea.left * k, s.safeArea.top * k,
               static_cast<float>(w) - s.safeArea.right * k,
               static_cast<float>(h) - s.safeArea.bottom * k};
  shot.pixelsPerPoint = k;
  return shot;
}

std::unique_ptr<Game> Open(const Screen& s, const State& state) {
  float k = s.pixelsPerPoint;
  auto g = std::make_unique<Game>(
      GameOptions{.levelNum = state.levelNum,
                  .scene = state.scene,
                  .width = static_cast<int>(static_cast<float>(s.width) * k),
                  .height = static_cast<int>(static_cast<float>(s.height) * k),
                  .pixelsPerPoint = k,
                  .safeArea = Insets{.left = s.safeArea.left * k,
                                     .right = s.safeArea.right * k,
                                     .top = s.safeArea.top * k,
                                     .bottom = s.safeArea.bottom * k},
                  .touchScreen = s.touch});
  // The game is handed back already in the wanted state, ready for Look.
  state.reach(*g);
  return g;
}

class ScreenTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenTest, EveryControlIsAtLeast44PointsAndInsideTheSafeArea) {
  const Screen& s = GetParam();
  for (const State& state : States()) {
    SCOPED_TRACE(state.name);
    auto g = Open(s, state);
    Shot shot = Look(*g, s);
    int buttons = 0;
    for (const UIElement& e : shot.layout) {
      const Button* b = e.object->GetComponent<Button>();
      // Only buttons that can be pressed count as controls; a disabled one may be any size.
      if (!b || !b->enabled || !b->interactable) continue;
      ++buttons;
      Box r = RectOf(e);
      // Boxes are in pixels, so they are divided back into points: at 3 pixels a point a button
      // needs 132 pixels, on a desktop window at 1 only 44.
      EXPECT_GE(r.width() / shot.pixelsPerPoint, 44) << e.object->name() << " " << r;
      EXPECT_GE(r.height() / shot.pixelsPerPoint, 44) << e.object->name() << " " << r;
      EXPECT_TRUE(r.Inside(shot.safe)) << e.object->name() << " " << r << " outside " << shot.safe;
    }
    // Keeps a state with no controls laid out from passing with nothing checked.
    EXPECT_GT(buttons, 0);
  }
}

TEST_P(ScreenTest, EveryTextFitsItsBoxKeepsClearOfItsCardsEdgesAndOfOtherTexts) {
  const Screen& s = GetParam();
  for (const State& state : States()) {
    SCOPED_TRACE(state.name);
    auto g = Open(s, state);
    Shot shot = Look(*g, s);
    struct Ink {
      const GameObject* object;
      // Compared by address further down to tell which texts share a card; null groups the texts
      // that lie on none.
      const GameObject* card;
      Box box;
    };
    std::vector<Ink> inks;
    for (const UIElement& e : shot.layout) {
      // Every card lies inside the safe area, clear of its edges.
      const std::string& name = e.object->name();
      // The length test comes first because size() - 4 would wrap round for a shorter name.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, "Face") == 0) {
        EXPECT_TRUE(RectOf(e).Inside(shot.safe, 12 * e.canvasScale))
            << name << " " << RectOf(e) << " outside " << shot.safe;
      }
      const Text* t = e.object->GetComponent<Text>();
      if (!t || !t->enabled || t->text.empty()) continue;
      float size = DrawnFontSize(*t, e.size.x);
      // Both widths are in the element's own units, so no canvas scale is applied here.
      EXPECT_LE(MeasureText(t->text, size, t->bold), e.size.x + 0.5f)
          << name << " \"" << t->text << "\" is wider than its box";
      Box ink = InkOf(e, *t);
      const GameObject* card = CardOf(*e.object);
      if (card) {
        // CardOf gives an object without a screen box, so its face is looked up again in the
        // layout by name. The 24 is in canvas units and is scaled to pixels to match the boxes.
        for (const UIElement& f : shot.layout)
          if (f.object->name() == card->name() + "Face") {
            Box face = RectOf(f);
            EXPECT_TRUE(ink.Inside(face, 24 * f.canvasScale))
                << name << " \"" << t->text << "\" " << ink << " within 24 of the edge of " << face;
          }
      } else if (name.find("Praise") == std::string::npos &&
                 name.find("Banner") == std::string::npos) {
        // Praise and banner texts outside a card are excused from the safe area, but still take
        // part in the overlap check.
        EXPECT_TRUE(ink.Inside(shot.safe)) << name << " " << ink << " outside " << shot.safe;
      }
      // A text's shadow lies under it on purpose.
      if (name.find("Shadow") == std::string::npos) inks.push_back({e.object, card, ink});
    }
    // Each pair is compared once, and only within one card, since an open panel rightly covers the
    // texts beneath it.
    for (size_t i = 0; i < inks.size(); ++i)
      for (size_t j = i + 1; j < inks.size(); ++j)
        if (inks[i].card == inks[j].card) {
          EXPECT_FALSE(inks[i].box.Overlaps(inks[j].box))
              << inks[i].object->name() << " " << inks[i].box << " overlaps "
              << inks[j].object->name() << " " << inks[j].box;
        }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, ::testing::ValuesIn(kScreens), test::CaseName());

TEST(TextSizeTest, NoTextIsSmallerThan12PointsOnA390PointWidePhone) {
  const Screen& s = kScreens[0];
  for (const State& state : States()) {
    if (std::string(state.name).find("long numbers") != std::string::npos) continue;  // shrunk
    SCOPED_TRACE(state.name);
    auto g = Open(s, state);
    Shot shot = Look(*g, s);
    for (const UIElement& e : shot.layout) {
      const Text* t = e.object->GetComponent<Text>();
      if (!t || !t->enabled || t->text.empty()) continue;
      // Canvas units become pixels, then points: a font of 20 at a scale of 1.8 is 36 pixels,
      // which is just 12 points on this phone.
      EXPECT_GE(DrawnFontSize(*t, e.size.x) * e.canvasScale / shot.pixelsPerPoint, 12)
          << e.object->name() << " \"" << t->text << "\"";
    }
    // Texts placed in the world (the multipliers, the preview's caption) too.
    const Camera* cam = g->engine().MainCamera();
    ASSERT_NE(cam, nullptr);
    // The screen box starts at 0, so its bottom is the height in pixels. World texts are sized in
    // world units and need this factor in place of a canvas scale.
    float ppu = cam->PixelsPerUnit(static_cast<int>(shot.screen.bottom));
    for (TextMesh* t : g->engine().FindComponents<TextMesh>())
      EXPECT_GE(t->size * ppu / shot.pixelsPerPoint, 12) << t->gameObject().name();
  }
}

}  // namespace
}  // namespace cw
