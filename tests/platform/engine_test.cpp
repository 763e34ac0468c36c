// The frame loop and object model: set-up before start, start before the first tick, removal
// at the end of the frame, deferred scene loads, keep-alive objects, lookups and transforms.
#include "platform/engine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cw {
namespace {

// Records every engine call it gets into a shared journal.
class Probe : public Component {
 public:
  Probe(std::vector<std::string>* journal, std::string label)
      : journal_(journal), label_(std::move(label)) {}
  void Setup() override { journal_->push_back("setup " + label_); }
  void Start() override { journal_->push_back("start " + label_); }
  void Tick() override { journal_->push_back("tick " + label_); }
  std::function<void()> onTick;

 private:
  // Not owned. The tests declare the journal ahead of the engine, so it outlives the probes that
  // write to it.
  std::vector<std::string>* journal_;
  std::string label_;
};

// Counts the tick before calling onTick, so a callback reads ticks == 1 in its first call.
class Ticker : public Component {
 public:
  std::function<void(Ticker&)> onTick;
  int ticks = 0;
  void Tick() override {
    ++ticks;
    if (onTick) onTick(*this);
  }
};

void Step(Engine& e, int frames = 1, double dt = 1.0 / 60) {
  for (int i = 0; i < frames; ++i) e.Frame(dt, InputFrame{});
}

TEST(EngineTest, EverySetupOfANewSceneRunsBeforeAnyStart) {
  std::vector<std::string> journal;
  Engine e;
  e.RegisterScene(1, "test", [&](Engine& en) {
    en.Create("A").AddComponent<Probe>(&journal, "A");
    en.Create("B").AddComponent<Probe>(&journal, "B");
  });
  // Builds the scene at once, without a frame: both setups are in the journal before the first
  // Step.
  e.LoadSceneNow(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"setup A", "setup B"}));
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"setup A", "setup B", "start A", "start B", "tick A",
                                               "tick B"}));
}

// The probe is added before "built" is written, yet its setup comes after it. Setup waits until
// the template's function has returned, so it can rely on the whole object being there.
TEST(EngineTest, SetupRunsWithinInstantiateAfterTheTemplateIsBuilt) {
  std::vector<std::string> journal;
  Engine e;
  Prefab prefab{"P", [&](Engine& en) -> GameObject& {
                  GameObject& root = en.Create("P");
                  root.AddComponent<Probe>(&journal, "root");
                  journal.push_back("built");
                  return root;
                }};
  GameObject& p = e.Instantiate(prefab, {2, 15, 0});
  EXPECT_EQ(journal, (std::vector<std::string>{"built", "setup root"}));
  EXPECT_EQ(p.transform().Position(), (Vec3{2, 15, 0}));
}

// Being disabled postpones Start but does not drop it: it runs in the first frame in which the
// component is enabled, just ahead of that frame's tick. Setup does not wait for this.
TEST(EngineTest, DisabledComponentGetsNeitherStartNorTicksUntilEnabled) {
  std::vector<std::string> journal;
  Engine e;
  auto& probe = e.Create("A").AddComponent<Probe>(&journal, "A");
  probe.enabled = false;
  Step(e, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"setup A"}));
  probe.enabled = true;
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"setup A", "start A", "tick A"}));
}

// The child's own active flag is never touched; the state of its parent alone stops its ticks and
// brings them back.
TEST(EngineTest, InactiveParentStopsTicksOfItsChildren) {
  Engine e;
  GameObject& parent = e.Create("Parent");
  auto& t = e.Create("Child", &parent.transform()).AddComponent<Ticker>();
  parent.SetActive(false);
  Step(e);
  EXPECT_EQ(t.ticks, 0);
  parent.SetActive(true);
  Step(e);
  EXPECT_EQ(t.ticks, 1);
}

TEST(EngineTest, TicksRunInCreationOrderAndNewObjectsWaitForTheNextFrame) {
  std::vector<std::string> journal;
  Engine e;
  auto& first = e.Create("First").AddComponent<Ticker>();
  e.Create("Second").AddComponent<Probe>(&journal, "second");
  Ticker* made = nullptr;
  first.onTick = [&](Ticker& self) {
    journal.push_back("tick first");
    // Without the check the second frame would make another object and leave `made` pointing to
    // that one, whose count would still be 0.
    if (!made) made = &self.engine().Create("Made").AddComponent<Ticker>();
  };
  Step(e);
  EXPECT_EQ(journal, (std::vector<std::string>{"setup second", "start second", "tick first",
                                               "tick second"}));
  EXPECT_EQ(made->ticks, 0);
  Step(e);
  EXPECT_EQ(made->ticks, 1);
}

TEST(EngineTest, RemovedObjectStaysReadableInItsFrameAndItsRefReadsEmptyAfter) {
  Engine e;
  GameObject& piece = e.Create("Piece");
  GameObject& block = e.Create("Block", &piece.transform());
  block.transform().localPosition = {1, 0, 0};
  piece.transform().localPosition = {2, 15, 0};
  Ref<GameObject> pieceRef = &piece;
  Ref<Transform> blockRef = &block.transform();
  bool readInFrame = false;
  auto& remover = e.Create("Remover").AddComponent<Ticker>();
  remover.onTick = [&](Ticker& self) {
    if (self.ticks == 1) {
      // Destroy only marks the piece here; it goes when the frame ends. Until then the block can
      // be read at (2 + 1, 15, 0), though lookups by name already pass over the piece.
      self.engine().Destroy(piece);
      // Same frame: still there, still where it was, but no longer found.
      readInFrame = blockRef && blockRef->Position() == Vec3{3, 15, 0} &&
                    self.engine().Find("Piece") == nullptr;
    }
  };
  int pieceTicks = 0;
  // Added after the remover's ticker, so its turn comes later although the piece itself is the
  // older object. With an earlier turn it would tick once before the removal.
  piece.AddComponent<Ticker>().onTick = [&](Ticker&) { ++pieceTicks; };
  Step(e);
  EXPECT_TRUE(readInFrame);
  EXPECT_EQ(pieceTicks, 0) << "an object removed earlier in the frame does not tick";
  EXPECT_FALSE(pieceRef);
  EXPECT_FALSE(blockRef) << "children go with their parent";
  // Searches inactive objects as well, which shows that the block is gone and not just hidden.
  EXPECT_EQ(e.FindIncludingInactive("Block"), nullptr);
}

// A ref must tell the present user of a slot from an earlier one. If it went by the slot alone,
// the ref to A would now read as B.
TEST(EngineTest, ARefToAReusedSlotStaysEmpty) {
  Engine e;
  GameObject& a = e.Create("A");
  Ref<GameObject> ref = &a;
  e.Destroy(a);
  Step(e);
  GameObject& b = e.Create("B");  // takes the freed slot
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Ref<GameObject>(&b));
}

TEST(EngineTest, SceneLoadTakesEffectAtTheEndOfTheFrameAndKeepsKeepAliveObjects) {
  Engine e;
  e.RegisterScene(0, "zero", [](Engine& en) { en.Create("Zero"); });
  e.RegisterScene(1, "one", [](Engine& en) {
    en.Create("One");
    GameObject& keeper = en.Create("Keeper");
    en.KeepAlive(keeper);
  });
  e.LoadSceneNow(1);
  Ref<GameObject> one = e.Find("One");
  bool stillThere = false;
  auto& t = e.Create("Requester").AddComponent<Ticker>();
  t.onTick = [&](Ticker& self) {
    // Only files a request: for the rest of the tick scene 1 is still the active one and its
    // objects can be found. The requester is not kept alive, so it goes with its scene and asks
    // just once.
    self.engine().LoadScene(0);
    stillThere = self.engine().Find("One") != nullptr && self.engine().activeScene() == 1;
  };
  Step(e);
  EXPECT_TRUE(stillThere) << "the request does not interrupt the operation";
  EXPECT_EQ(e.activeScene(), 0);
  EXPECT_FALSE(one);
  EXPECT_NE(e.Find("Zero"), nullptr);
  EXPECT_NE(e.Find("Keeper"), nullptr);
  // Leaves three objects, all with the default tag: the Keeper that survived both loads, and the
  // One and second Keeper of this load. Zero is gone.
  e.LoadSceneNow(1);
  // A scene loaded again brings another copy of a keep-alive object.
  EXPECT_EQ(e.FindWithTag("Untagged").size(), 3u);
}

TEST(EngineTest, LookupsFindActiveObjectsInCreationOrder) {
  Engine e;
  GameObject& a = e.Create("Same");
  GameObject& b = e.Create("Same");
  a.SetTag("Block");
  b.SetTag("Block");
  GameObject& hidden = e.Create("Hidden");
  hidden.SetActive(false);
  hidden.SetTag("Block");
  auto& tb = b.AddComponent<Ticker>();
  EXPECT_EQ(e.Find("Same"), &a);
  EXPECT_EQ(e.Find("Hidden"), nullptr);
  EXPECT_EQ(e.FindIncludingInactive("Hidden"), &hidden);
  EXPECT_EQ(e.FindWithTag("Block"), (std::vector<GameObject*>{&a, &b}));
  EXPECT_EQ(e.FindComponent<Ticker>(), &tb);
  // With the older namesake inactive, the same lookup falls through to the next active one.
  a.SetActive(false);
  EXPECT_EQ(e.Find("Same"), &b);
}

TEST(TransformTest, WorldValuesComposeThroughParents) {
  Engine e;
  GameObject& hub = e.Create("Hub");
  hub.transform().localPosition = {2, -3, 0};
  hub.transform().localRotation = Quat::AngleAxis(90, {0, 0, 1});
  GameObject& block = e.Create("Block", &hub.transform());
  block.transform().localPosition = {1, 0, 0};
  // The hub's quarter turn takes the block's (1, 0, 0) to (0, 1, 0), and adding the hub's place
  // (2, -3, 0) gives (2, -2, 0).
  Vec3 p = block.transform().Position();
  EXPECT_NEAR(p.x, 2, 1e-6);
  EXPECT_NEAR(p.y, -2, 1e-6);
  EXPECT_NEAR(block.transform().EulerAngles().z, 90, 1e-4);
}

TEST(TransformTest, ReparentingKeepsTheWorldPlaceAndAppendsTheChild) {
  Engine e;
  GameObject& hub = e.Create("Hub");
  hub.transform().localPosition = {2, -3, 0};
  hub.transform().localRotation = Quat::AngleAxis(180, {0, 0, 1});
  hub.transform().localScale = {2, 2, 2};
  e.Create("Existing", &hub.transform());
  GameObject& piece = e.Create("Piece");
  piece.transform().localPosition = {4, 7, 0};
  // Recomputes the local values so that the world ones hold. The offset from the hub is (2, 10);
  // undoing the half turn and the scale of 2 makes it (-1, -5), and the local scale becomes 0.5.
  piece.transform().SetParent(&hub.transform());
  Vec3 p = piece.transform().Position();
  EXPECT_NEAR(p.x, 4, 1e-5);
  EXPECT_NEAR(p.y, 7, 1e-5);
  EXPECT_NEAR(piece.transform().LossyScale().x, 1, 1e-6);
  // Index 1, behind the child that was there before.
  EXPECT_EQ(&hub.transform().GetChild(1), &piece.transform());
  // Turning the hub now carries the piece along.
  hub.transform().localRotation = Quat::Identity();
  // The local place (-1, -5) is unchanged, so without the half turn the piece lands at (2 - 2, -3
  // - 10) = (0, -13).
  EXPECT_NE(piece.transform().Position(), p);
}

TEST(TransformTest, ParentingToOwnDescendantIsRefused) {
  Engine e;
  GameObject& a = e.Create("A");
  GameObject& b = e.Create("B", &a.transform());
  // Would close a ring in which neither object has a root. The call leaves both links as they
  // were.
  a.transform().SetParent(&b.transform());
  EXPECT_EQ(a.transform().Parent(), nullptr);
  EXPECT_EQ(b.transform().Parent(), &a.transform());
}

// Steps of 0.5 and 0.25 are exact in binary, so the sums can be compared for equality. Three
// frames at scale 0 add 1.5 seconds of real time and no game time, but they still count as frames.
TEST(TimeTest, GameTimeIsRealTimeScaledAndTheScaleSurvivesSceneLoads) {
  Engine e;
  e.RegisterScene(1, "one", [](Engine&) {});
  e.time().SetTimeScale(0);
  e.LoadSceneNow(1);
  Step(e, 3, 0.5);
  EXPECT_EQ(e.time().time(), 0);
  EXPECT_EQ(e.time().deltaTime(), 0);
  EXPECT_EQ(e.time().unscaledDeltaTime(), 0.5f);
  EXPECT_EQ(e.time().realtimeSinceStartup(), 1.5f);
  e.time().SetTimeScale(1);
  Step(e, 1, 0.25);
  EXPECT_EQ(e.time().time(), 0.25f);
  EXPECT_EQ(e.time().frameCount(), 4);
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// The ref is declared outside the block so that it survives its engine. Neither the engine's
// address nor the slot is enough to tell the objects apart, since "New" may have both in common
// with "Old".
TEST(EngineTest, RefsOutlivingTheirEngineReadEmpty) {
  Ref<GameObject> stale;
  {
    Engine first;
    stale = &first.Create("Old");
  }
  Engine second;  // may well take the first one's place in memory
  second.Create("New");
  EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace cw
