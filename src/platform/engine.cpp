/*
 * Owns the game's objects and drives them frame by frame. Objects sit in reusable slots, and their
 * ids carry a generation and a table serial that tell old ids from new. Components also enter
 * lists by role and hook; those for starts and ticks stay in creation order, which the frame's
 * walks rely on. Destroy only marks and queues, and FlushDestroyed frees what was queued once
 * Frame has finished its walks. Build holds back Setup until the outermost build is done, so that
 * components are set up in a finished tree.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/drawable.h"
#include "platform/haptics.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"

namespace cw {

namespace {
// The tables of the engines that exist now: one in a game, a few at most in tests.
std::vector<const ObjectTable*>& LiveTables() {
  static std::vector<const ObjectTable*> tables;
  return tables;
}
}  // namespace

ObjectTable::ObjectTable() {
  static uint32_t lastSerial = 0;
  // Never reused, so a table made later at the address of a dead one can still be told apart from
  // it.
  serial_ = ++lastSerial;
  LiveTables().push_back(this);
}
ObjectTable::~ObjectTable() {
  std::erase(LiveTables(), this);
}
// Only compares addresses and never reads through `table`, so it can be asked about a table that
// is already destroyed.
bool ObjectTable::Exists(const ObjectTable* table) {
  for (const ObjectTable* t : LiveTables())
    if (t == table) return true;
  return false;
}

Engine::Engine(EngineDef def)
    : random_(def.seed),
      log_(def.log),
      audio_(def.audio),
      storage_(def.storage),
      prefs_(def.prefs),
      haptics_(def.haptics) {
  // The log is made at once because the engine writes to it directly. The other services are made
  // on first use by their accessors, so a run that never asks for one never creates it.
  if (!log_) {
    ownLog_ = std::make_unique<Log>();
    log_ = ownLog_.get();
  }
  // Only notes the owner's id; whether it can really go is decided in FlushDestroyed.
  routines_.onEnded = [this](GameObject& owner) {
    if (owner.releaseWhenEmpty_) releaseCandidates_.push_back(owner.id());
  };
}

Engine::~Engine() {
  // Objects first, while every service they may call on their way out still exists; the last
  // made root goes first.
  std::vector<GameObject*> roots;
  for (GameObject* o : ordered_)
    if (!o->transform().Parent()) roots.push_back(o);
  // FreeTree only detaches and marks. Nothing is deleted until all trees are gathered and
  // DropFromLists runs.
  std::vector<GameObject*> gone;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) FreeTree(**it, gone);
  DropFromLists(gone);
}

Audio& Engine::audio() {
  if (!audio_) {
    ownAudio_ = std::make_unique<Audio>("assets", nullptr);
    audio_ = ownAudio_.get();
  }
  return *audio_;
}

Storage& Engine::storage() {
  if (!storage_) {
    ownStorage_ = std::make_unique<Storage>(Storage::DefaultDataDir());
    storage_ = ownStorage_.get();
  }
  return *storage_;
}

Prefs& Engine::prefs() {
  if (!prefs_) {
    // Calls storage(), which may create the Storage first.
    ownPrefs_ = std::make_unique<Prefs>(storage(), log_);
    prefs_ = ownPrefs_.get();
  }
  return *prefs_;
}

Haptics& Engine::haptics() {
  if (!haptics_) {
    ownHaptics_ = std::make_unique<Haptics>();
    haptics_ = ownHaptics_.get();
  }
  return *haptics_;
}

// ---- Objects ---------------------------------------------------------------------------

GameObject& Engine::NewObject(std::string name, Transform* parent) {
  uint32_t index;
  if (!table_.free_.empty()) {
    index = table_.free_.back();
    table_.free_.pop_back();
  } else {
    index = static_cast<uint32_t>(table_.slots_.size());
    table_.slots_.emplace_back();
  }
  auto& slot = table_.slots_[index];
  // The slot's generation was raised when its last object was freed, so ids of that object do not
  // match the new one.
  slot.object.reset(
      new GameObject(this, ObjectId{index, slot.generation, table_.serial_}, std::move(name)));
  GameObject& o = *slot.object;
  o.sequence_ = ++sequence_;
  ordered_.push_back(&o);
  if (parent) o.transform().SetParent(parent, false);
  return o;
}

GameObject& Engine::Create(std::string name, Transform* parent) {
  return NewObject(std::move(name), parent);
}

void Engine::OnComponentAdded(Component& c) {
  // Objects and components draw from one counter. Frame relies on it: whatever is made after its
  // snapshot has a higher sequence.
  c.sequence_ = ++sequence_;
  const uint32_t roles = c.roles_;
  if (c.hooks_ != 0) unstarted_.push_back(&c);
  if (roles & kRoleCanvas) canvases_.push_back(&c);
  if (roles & kRoleCamera) cameras_.push_back(&c);
  if (c.enabled) {
    if (roles & kRoleEffect) {
      effects_.push_back(&c);
      c.listedAsEffect_ = true;
    }
    if (roles & kRoleDrawable) {
      drawables_.push_back({static_cast<Drawable*>(&c), 0, c.sequence_});
    }
  }
  // During a Build the tree is still incomplete, so Setup waits in pendingSetup_; outside one it
  // runs at once.
  if (buildDepth_ > 0)
    pendingSetup_.push_back(&c);
  else
    c.Setup();
}

void Engine::OnEnabledChanged(Component& c) {
  if (c.dying_) return;
  const bool on = c.enabled;
  // A component that has not started is in no tick list yet; RunStarts enters it there when its
  // turn comes.
  if (c.started_) {
    if (c.hooks_ & Component::kHookTick) on ? Insert(tickers_, c) : Erase(tickers_, c);
    if (c.hooks_ & Component::kHookLateTick) on ? Insert(lateTickers_, c) : Erase(lateTickers_, c);
  }
  // An effect switched off stays listed until it has let go of what it shows.
  if ((c.roles_ & kRoleEffect) && on && !c.listedAsEffect_) {
    Insert(effects_, c);
    c.listedAsEffect_ = true;
  }
  if (c.roles_ & kRoleDrawable) {
    if (on) {
      drawables_.push_back({static_cast<Drawable*>(&c), 0, c.sequence_});  // sorted in place later
    } else {
      // From the back: what is switched off is most often what was made last (a new block's
      // trail).
      auto* d = static_cast<Drawable*>(&c);
      for (auto it = drawables_.rbegin(); it != drawables_.rend(); ++it)
        if (it->drawable == d) {
          // A reverse iterator's base points one past its element, so the next one's base is the
          // element itself.
          drawables_.erase(std::next(it).base());
          break;
        }
    }
  }
}

void Engine::Insert(List& list, Component& c) {
  auto it = std::upper_bound(list.begin(), list.end(), c.sequence_,
                             [](uint64_t s, const Component* x) { return s < x->sequence_; });
  // upper_bound lands just after an equal sequence, so a component already listed is the one
  // before the spot.
  if (it != list.begin() && *(it - 1) == &c) return;  // there already
  const ptrdiff_t at = it - list.begin();
  list.insert(it, &c);
  // Keeps a walk on its current component: with the cursor at 3, an insert at 1 moves that
  // component to 4. The newcomer is then behind the cursor and waits for the next walk.
  if (walking_ == &list && at <= cursor_) ++cursor_;
}

void Engine::Erase(List& list, Component& c) {
  auto it = std::lower_bound(list.begin(), list.end(), c.sequence_,
                             [](const Component* x, uint64_t s) { return x->sequence_ < s; });
  if (it == list.end() || *it != &c) return;
  const ptrdiff_t at = it - list.begin();
  list.erase(it);
  // Removing the current component steps back, so that the walk's ++ lands on the one that moved
  // into its place. At index 0 the cursor becomes -1, which is why it is signed.
  if (walking_ == &list && at <= cursor_) --cursor_;
}

void Engine::EraseDying(List& list) {
  size_t kept = 0;
  ptrdiff_t before = 0;  // removed at or before the place of a walk under way
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->dying_) {
      // Compares with the old cursor throughout, since i counts places in the list as it was; the
      // shift is applied once at the end.
      if (walking_ == &list && static_cast<ptrdiff_t>(i) <= cursor_) ++before;
      continue;
    }
    list[kept++] = list[i];
  }
  list.resize(kept);
  if (walking_ == &list) cursor_ -= before;
}

void Engine::Build(const std::function<void()>& build) {
  ++buildDepth_;
  build();
  --buildDepth_;
  if (buildDepth_ == 0) RunPendingSetups();
}

void Engine::RunPendingSetups() {
  while (!pendingSetup_.empty()) {
    std::vector<Component*> batch;
    // Swapped out first, because a Setup that instantiates a prefab ends its own Build in here
    // again and must find only the components it added.
    batch.swap(pendingSetup_);
    for (Component* c : batch) c->Setup();
  }
}

GameObject& Engine::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation,
                                Transform* parent) {
  GameObject* root = nullptr;
  Build([&] {
    // Parented and placed inside the Build, so that Setup already sees the final position.
    root = &prefab.build(*this);
    root->transform().SetParent(parent, false);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
  });
  return *root;
}

GameObject& Engine::Instantiate(const Prefab& prefab) {
  GameObject* root = nullptr;
  Build([&] { root = &prefab.build(*this); });
  return *root;
}

void Engine::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // The whole subtree is marked at once, so that searches and ticks pass it over from now on.
    // Only its top is queued, as FreeTree takes the children along.
    o->destroyPending_ = true;
    for (Transform* child : o->transform().Children()) stack.push_back(&child->gameObject());
  }
  destroyQueue_.push_back(object.id());
}

void Engine::KeepAlive(GameObject& object) {
  Transform* t = &object.transform();
  while (t->Parent()) t = t->Parent();
  // Only the root carries the flag, because DoLoadScene looks at roots alone; keeping a child
  // therefore keeps its whole tree.
  t->gameObject().keepAlive_ = true;
}

void Engine::FreeTree(GameObject& o, std::vector<GameObject*>& gone) {
  // Walks a copy, because each child detaches itself from this very list.
  for (Transform* child : std::vector<Transform*>(o.transform().Children()))
    FreeTree(child->gameObject(), gone);
  if (Transform* parent = o.transform().Parent()) {
    o.transform().DetachFromParent();
    GameObject& p = parent->gameObject();
    // A parent that is itself being freed can be queued here, as it is marked gone only after its
    // children. The Alive check in FlushDestroyed passes over its old id.
    if (p.releaseWhenEmpty_ && !p.gone_ && parent->ChildCount() == 0)
      releaseCandidates_.push_back(p.id());
  }
  o.gone_ = true;
  for (auto& c : o.components_) c->dying_ = true;
  gone.push_back(&o);
}

void Engine::DropFromLists(const std::vector<GameObject*>& gone) {
  // Lists first, while every component is still whole; then the objects themselves.
  EraseDying(unstarted_);
  EraseDying(tickers_);
  EraseDying(lateTickers_);
  EraseDying(effects_);
  EraseDying(pendingSetup_);
  EraseDying(canvases_);
  EraseDying(cameras_);
  std::erase_if(drawables_, [](const DrawItem& d) {
    return static_cast<const Component*>(d.drawable)->dying_;
  });
  std::erase_if(ordered_, [](const GameObject* g) { return g->gone_; });
  for (GameObject* g : gone) {
    // Components go while their object and its id still exist; the generation is raised only
    // afterwards. Since `gone` lists children before parents, a child is deleted before its
    // parent.
    g->components_.clear();
    auto& slot = table_.slots_[g->id().index];
    ++slot.generation;
    table_.free_.push_back(g->id().index);
    slot.object.reset();
  }
}

bool Engine::Idle(const GameObject& o) const {
  return o.releaseWhenEmpty_ && !o.destroyPending_ && o.transform().ChildCount() == 0 &&
         !routines_.Owns(o);
}

void Engine::FlushDestroyed() {
  // Removing objects may leave containers marked ReleaseWhenEmpty with nothing in them: those
  // go in the same flush.
  while (!destroyQueue_.empty() || !releaseCandidates_.empty()) {
    std::vector<ObjectId> candidates;
    candidates.swap(releaseCandidates_);
    // Tested again here, because a container may have gained a child or a routine since it was
    // noted.
    for (ObjectId id : candidates)
      if (table_.Alive(id))
        if (GameObject& o = *table_.slots_[id.index].object; Idle(o)) Destroy(o);
    if (destroyQueue_.empty()) continue;
    std::vector<ObjectId> queue;
    queue.swap(destroyQueue_);
    std::vector<GameObject*> gone;
    // An object and its parent may both be queued. If the parent comes first, the child is already
    // gone but its slot still stands, so both checks are needed to avoid freeing it twice.
    for (ObjectId id : queue)
      if (table_.Alive(id) && !table_.slots_[id.index].object->gone_)
        FreeTree(*table_.slots_[id.index].object, gone);
    DropFromLists(gone);
    routines_.DropOrphans();
  }
}

GameObject* Engine::Find(std::string_view name) const {
  for (GameObject* o : ordered_)
    if (o->name() == name && !o->destroyPending() && o->activeInHierarchy()) return o;
  return nullptr;
}

GameObject* Engine::FindIncludingInactive(std::string_view name) const {
  for (GameObject* o : ordered_)
    if (o->name() == name && !o->destroyPending()) return o;
  return nullptr;
}

Button* Engine::FindButton(std::string_view name, bool shownOnly) const {
  // Accepts the name itself or the name followed by digits alone: "Card" finds "Card" and
  // "Card12", but not "Cards" or "Card1b".
  auto matches = [&](const std::string& n) {
    if (n == name) return true;
    if (n.size() <= name.size() || n.compare(0, name.size(), name) != 0) return false;
    for (size_t i = name.size(); i < n.size(); ++i)
      if (n[i] < '0' || n[i] > '9') return false;
    return true;
  };
  Button* any = nullptr;
  for (GameObject* o : ordered_) {
    if (o->destroyPending() || !matches(o->name())) continue;
    Button* b = o->GetRoleComponent<Button>();
    if (!b) continue;
    // The first button that can be pressed wins. Failing that, the first match of any state is
    // returned, unless shownOnly asks for null.
    if (o->activeInHierarchy() && b->enabled && b->interactable) return b;
    if (!any) any = b;
  }
  return shownOnly ? nullptr : any;
}

std::vector<GameObject*> Engine::FindWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : ordered_)
    if (o->tag() == tag && !o->destroyPending() && o->activeInHierarchy()) out.push_back(o);
  return out;
}

// ---- Scenes ----------------------------------------------------------------------------

void Engine::RegisterScene(int index, std::string name, std::function<void(Engine&)> build) {
  scenes_[index] = SceneEntry{std::move(name), std::move(build)};
}

// Only records the wish; Frame carries it out after its phases, and a later call in the same frame
// replaces it.
void Engine::LoadScene(int index) {
  if (scenes_.contains(index))
    pendingScene_ = index;
  else
    log_->Write("engine: there is no scene " + std::to_string(index));
}

void Engine::LoadSceneNow(int index) {
  pendingScene_ = -1;
  DoLoadScene(index);
}

void Engine::DoLoadScene(int index) {
  auto it = scenes_.find(index);
  if (it == scenes_.end()) return;
  // Destroy marks and queues without touching ordered_, so it can be called inside this loop. The
  // flush then clears the old scene before the new one is built.
  for (GameObject* o : ordered_)
    if (!o->transform().Parent() && !o->keepAlive_) Destroy(*o);
  FlushDestroyed();
  activeScene_ = index;
  Build([&] { it->second.build(*this); });
}

// ---- The frame -------------------------------------------------------------------------

void Engine::Frame(double realSeconds, InputFrame input) {
  time_.BeginFrame(realSeconds);
  input_.Begin(std::move(input));
  ui_.Dispatch(*this);

  // Only what exists at the start of the phases takes part in them: components are in their
  // lists in creation order, so what is made meanwhile comes after the last one that counts.
  const uint64_t existing = sequence_;
  RunStarts(existing);
  RunTicks(tickers_, &Component::Tick, existing);
  RunTicks(lateTickers_, &Component::LateTick, existing);

  routines_.Step();
  tweens_.Step(time_.deltaTime());
  FlushDestroyed();
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    // Cleared before loading, so that a scene which asks for another while being built keeps its
    // request for the next frame.
    pendingScene_ = -1;
    DoLoadScene(index);
  }
  UpdateEffects();
}

void Engine::RunStarts(uint64_t existing) {
  walking_ = &unstarted_;
  for (cursor_ = 0; cursor_ < static_cast<ptrdiff_t>(unstarted_.size()); ++cursor_) {
    Component& c = *unstarted_[static_cast<size_t>(cursor_)];
    if (c.sequence_ > existing) break;
    // Stays in the list and is tried again next frame, so Start waits until the component is first
    // enabled and active.
    if (!c.enabled || c.owner_->destroyPending() || !c.owner_->activeInHierarchy()) continue;
    c.started_ = true;
    Erase(unstarted_, c);
    // Entered before Start runs, so that a Start which switches its component off takes it out
    // again. The tick phases come later, so the first Tick falls in the same frame.
    if (c.hooks_ & Component::kHookTick) Insert(tickers_, c);
    if (c.hooks_ & Component::kHookLateTick) Insert(lateTickers_, c);
    c.Start();
  }
  walking_ = nullptr;
}

void Engine::RunTicks(List& list, void (Component::*hook)(), uint64_t existing) {
  walking_ = &list;
  for (cursor_ = 0; cursor_ < static_cast<ptrdiff_t>(list.size()); ++cursor_) {
    Component& c = *list[static_cast<size_t>(cursor_)];
    if (c.sequence_ > existing) break;
    // Enabled needs no test, as OnEnabledChanged removes disabled components from the tick lists.
    if (c.owner_->destroyPending() || !c.owner_->activeInHierarchy()) continue;
    (c.*hook)();
  }
  walking_ = nullptr;
}

void Engine::UpdateEffects() {
  // Effects only move themselves: none of them adds or removes another here.
  size_t kept = 0;
  for (Component* c : effects_) {
    bool on = c->enabled && c->gameObject().activeInHierarchy();
    // Called even when off, so that an effect can fade out over several frames; it leaves the list
    // once it returns false.
    if (static_cast<Drawable*>(c)->Advance(time_, on))
      effects_[kept++] = c;
    else
      c->listedAsEffect_ = false;
  }
  effects_.resize(kept);
}

}  // namespace cw
