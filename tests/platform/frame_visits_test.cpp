// What the frame visits: only components that have something to do (a Start, Tick or LateTick
// of their own, enabled), with switching on and off during a frame keeping the order of the
// phases; effects that have let go of what they show; containers released once empty; and the
// world's drawables, of any kind, in sorting and creation order without a full sort each list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/drawable.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "support/case_name.h"

namespace cw {
namespace {

void Step(Engine& e, int frames = 1, double dt = 1.0 / 60) {
  for (int i = 0; i < frames; ++i) e.Frame(dt, InputFrame{});
}

// Writes its label into a journal at each tick and runs what the test asks of it then.
class Named : public Component {
 public:
  Named(std::vector<std::string>* journal, std::string label)
      : journal_(journal), label_(std::move(label)) {}
  std::function<void()> onTick;
  void Tick() override {
    journal_->push_back(label_);
    if (onTick) onTick();
  }

 private:
  std::vector<std::string>* journal_;
  std::string label_;
};

class Data : public Component {
 public:
  int value = 0;
};

class Late : public Component {
 public:
  int late = 0;
  void LateTick() override { ++late; }
};

TEST(FrameVisitsTest, PlainDataAndDisabledComponentsAreNotVisited) {
  Engine e;
  std::vector<std::string> journal;
  for (int i = 0; i < 100; ++i) e.Create("Data").AddComponent<Data>();
  auto& a = e.Create("A").AddComponent<Named>(&journal, "a");
  auto& late = e.Create("L").AddComponent<Late>();
  Step(e);
  EXPECT_EQ(e.tickingCount(), 2u);
  EXPECT_EQ(late.late, 1);
  a.enabled = false;
  late.enabled = false;
  EXPECT_EQ(e.tickingCount(), 0u);
  Step(e, 3);
  EXPECT_EQ(journal, std::vector<std::string>{"a"});
  EXPECT_EQ(late.late, 1);
  a.enabled = true;
  late.enabled = true;
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(late.late, 2);
}

// Three tickers a, b, c made in that order; during b's tick one of them is switched on or off.
struct SwitchCase {
  const char* name;
  char target;                     // 'a', 'b' or 'c'
  bool on;                         // what b sets it to (the target starts the other way)
  std::vector<std::string> frame;  // the ticks of that frame
  std::vector<std::string> next;   // and of the next
};

const SwitchCase kSwitches[] = {
    {"off by an earlier one before its turn", 'c', false, {"a", "b"}, {"a", "b"}},
    {"off after its turn", 'a', false, {"a", "b", "c"}, {"b", "c"}},
    {"off by itself", 'b', false, {"a", "b", "c"}, {"a", "c"}},
    {"on before its turn", 'c', true, {"a", "b", "c"}, {"a", "b", "c"}},
    {"on after its turn", 'a', true, {"b", "c"}, {"a", "b", "c"}},
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class SwitchDuringTicksTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchDuringTicksTest, KeepsThePhaseInCreationOrder) {
  const SwitchCase& c = GetParam();
  Engine e;
  std::vector<std::string> journal;
  Named* named[3];
  for (int i = 0; i < 3; ++i) {
    std::string label(1, static_cast<char>('a' + i));
    named[i] = &e.Create(label).AddComponent<Named>(&journal, label);
  }
  Step(e);  // all three started
  Named& target = *named[c.target - 'a'];
  // The target starts the other way round (and, when it is off, it has started already).
  target.enabled = !c.on;
  // b switches the target (perhaps itself) in its tick, once.
  bool done = false;
  named[1]->onTick = [&] {
    if (!done) target.enabled = c.on;
    done = true;
  };
  journal.clear();
  Step(e);
  EXPECT_EQ(journal, c.frame);
  journal.clear();
  Step(e);
  EXPECT_EQ(journal, c.next);
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchDuringTicksTest, ::testing::ValuesIn(kSwitches),
                         test::CaseName());

TEST(FrameVisitsTest, ARemovalAtOnceDuringTheTicksKeepsTheOthersTicking) {
  Engine e;
  e.RegisterScene(1, "empty", [](Engine&) {});
  std::vector<std::string> journal;
  auto& a = e.Create("A").AddComponent<Named>(&journal, "a");
  e.Create("B").AddComponent<Named>(&journal, "b");
  auto& c = e.Create("C").AddComponent<Named>(&journal, "c");
  e.KeepAlive(a.gameObject());
  e.KeepAlive(c.gameObject());
  Step(e);
  // A scene replaced at once from a tick: b goes while the phase walks on.
  bool loaded = false;
  a.onTick = [&] {
    if (!loaded) e.LoadSceneNow(1);
    loaded = true;
  };
  journal.clear();
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "c"}));
  journal.clear();
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "c"}));
}

class Looper : public Component {
 public:
  int steps = 0;
  void Start() override { StartRoutine(Loop()); }

 private:
  Routine Loop() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
};

TEST(FrameVisitsTest, ADisabledComponentsRoutinesGoOn) {
  Engine e;
  auto& looper = e.Create("L").AddComponent<Looper>();
  Step(e);
  looper.enabled = false;
  Step(e, 3);
  EXPECT_EQ(looper.steps, 4);
  EXPECT_EQ(e.tickingCount(), 0u);
}

TEST(FrameVisitsTest, ATrailSwitchedOffLeavesTheEffectsOnceItsPathIsGone) {
  Engine e;
  GameObject& o = e.Create("Block");
  auto& trail = o.AddComponent<TrailRenderer>();
  trail.time = 10;
  Step(e);
  o.transform().localPosition = {0, -1, 0};
  Step(e);
  EXPECT_EQ(trail.path().size(), 2u);
  EXPECT_EQ(e.effectCount(), 1u);
  trail.enabled = false;
  Step(e);
  EXPECT_TRUE(trail.path().empty());
  EXPECT_EQ(e.effectCount(), 0u);
  trail.enabled = true;
  EXPECT_EQ(e.effectCount(), 1u);
  Step(e);
  EXPECT_EQ(trail.path().size(), 1u);
}

TEST(FrameVisitsTest, APlayedOutBurstLeavesTheEffects) {
  Engine e;
  auto& ps = e.Create("Burst").AddComponent<ParticleSystem>();
  ps.def.lifetime = 0.1f;
  Step(e);
  EXPECT_FALSE(ps.particles().empty());
  Step(e, 10);
  EXPECT_TRUE(ps.particles().empty());
  EXPECT_EQ(e.effectCount(), 0u);
}

// ---- Release when empty ---------------------------------------------------------------------

class Fader : public Component {
 public:
  float seconds = 0.5f;
  void Fade() { StartRoutine(Wait()); }

 private:
  Routine Wait() { co_await WaitForSecondsRealtime(seconds); }
};

TEST(ReleaseWhenEmptyTest, GoesWithItsLastChildAndNotBefore) {
  Engine e;
  GameObject& holder = e.Create("Piece");
  GameObject& first = e.Create("Block", &holder.transform());
  GameObject& second = e.Create("Block", &holder.transform());
  Ref<GameObject> ref = &holder;
  holder.ReleaseWhenEmpty();
  Step(e);
  EXPECT_TRUE(ref);
  e.Destroy(first);
  Step(e);
  EXPECT_TRUE(ref);
  e.Destroy(second);
  Step(e);
  EXPECT_FALSE(ref);
  EXPECT_EQ(e.Objects().size(), 0u);
}

TEST(ReleaseWhenEmptyTest, WaitsForTheRoutinesOfItsComponents) {
  Engine e;
  GameObject& holder = e.Create("Piece");
  auto& fader = holder.AddComponent<Fader>();
  GameObject& block = e.Create("Block", &holder.transform());
  Ref<GameObject> ref = &holder;
  holder.ReleaseWhenEmpty();
  fader.enabled = false;  // as a locked piece is
  fader.Fade();
  e.Destroy(block);
  Step(e, 10);  // a sixth of a second: the routine still waits
  EXPECT_TRUE(ref);
  Step(e, 30);
  EXPECT_FALSE(ref);
}

TEST(ReleaseWhenEmptyTest, AnEmptyObjectMarkedGoesAtTheEndOfTheFrame) {
  Engine e;
  GameObject& holder = e.Create("Piece");
  Ref<GameObject> ref = &holder;
  holder.ReleaseWhenEmpty();
  EXPECT_TRUE(ref);  // readable until the frame ends
  Step(e);
  EXPECT_FALSE(ref);
}

TEST(ReleaseWhenEmptyTest, ObjectsNotMarkedStay) {
  Engine e;
  GameObject& holder = e.Create("Piece");
  e.Destroy(e.Create("Block", &holder.transform()));
  Ref<GameObject> ref = &holder;
  Step(e, 2);
  EXPECT_TRUE(ref);
}

// ---- Drawables ------------------------------------------------------------------------------

// A kind of visual the engine has never heard of: a square of `side` pixels at its object.
class Marker : public Drawable {
 public:
  int order = 0;
  float side = 4;
  int SortingOrder() const override { return order; }
  void Draw(WorldPainter& painter) const override {
    Vec2 c = painter.Project(transform().Position());
    painter.DrawSprite(Affine2::Translate(c.x, c.y), side, side, Sprite::Solid, Color{}, 0);
  }
};

// The side of each marker quad in the list, in drawing order (the background quad left out).
std::vector<float> Sides(const DrawList& list) {
  std::vector<float> out;
  for (size_t v = 4; v + 3 < list.vertices.size(); v += 4)
    out.push_back(list.vertices[v + 1].x - list.vertices[v].x);
  return out;
}

TEST(DrawablesTest, ANewKindIsDrawnBySortingOrderThenCreationOrder) {
  Engine e;
  e.Create("Camera").AddComponent<Camera>();
  std::vector<Marker*> markers;
  for (int i = 0; i < 5; ++i) {
    auto& m = e.Create("M").AddComponent<Marker>();
    m.side = static_cast<float>(i + 1);
    markers.push_back(&m);
  }
  DrawList list;
  e.BuildDrawList(list);
  EXPECT_EQ(Sides(list), (std::vector<float>{1, 2, 3, 4, 5}));
  markers[0]->order = 3;
  markers[3]->order = -1;
  e.BuildDrawList(list);
  EXPECT_EQ(Sides(list), (std::vector<float>{4, 2, 3, 5, 1}));
  markers[2]->enabled = false;
  markers[1]->gameObject().SetActive(false);
  e.BuildDrawList(list);
  EXPECT_EQ(Sides(list), (std::vector<float>{4, 5, 1}));
  markers[2]->enabled = true;
  markers[1]->gameObject().SetActive(true);
  auto& late = e.Create("M").AddComponent<Marker>();
  late.side = 6;
  e.BuildDrawList(list);
  EXPECT_EQ(Sides(list), (std::vector<float>{4, 2, 3, 5, 6, 1}));
  e.Destroy(markers[4]->gameObject());
  Step(e);
  e.BuildDrawList(list);
  EXPECT_EQ(Sides(list), (std::vector<float>{4, 2, 3, 6, 1}));
}

TEST(DrawablesTest, ManyChangedOrdersComeOutAsAFullSortWould) {
  Engine e;
  e.Create("Camera").AddComponent<Camera>();
  std::vector<Marker*> markers;
  for (int i = 0; i < 200; ++i) {
    auto& m = e.Create("M").AddComponent<Marker>();
    m.side = static_cast<float>(i + 1);
    markers.push_back(&m);
  }
  DrawList list;
  e.BuildDrawList(list);
  std::vector<std::pair<int, float>> expected;
  for (int i = 0; i < 200; ++i) {
    markers[static_cast<size_t>(i)]->order = (i * 37) % 11;
    expected.emplace_back((i * 37) % 11, static_cast<float>(i + 1));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  e.BuildDrawList(list);
  std::vector<float> sides;
  for (auto& [order, side] : expected) sides.push_back(side);
  EXPECT_EQ(Sides(list), sides);
}

}  // namespace
}  // namespace cw
