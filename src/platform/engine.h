// The engine: owns every scene object and runs the frame loop. Also the place where components
// reach the shared services (time, input, routines, tweens, audio, storage, log, random).
// Objects are created and found here, removed at the end of the frame, and replaced as a whole
// by a scene load, which also takes effect at the end of the frame. Keep-alive objects survive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/access.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace cw {

class Audio;
class Haptics;
class Storage;
class Prefs;
class Button;
class Camera;
class Drawable;
struct DrawList;

// A template: a function that builds a fresh object tree and returns its root.
struct Prefab {
  std::string name;
  std::function<GameObject&(Engine&)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

// The table of live objects, indexed by ObjectId; Ref<T> asks it whether an id is alive.
class ObjectTable {
 public:
  ObjectTable();
  ~ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  bool Alive(ObjectId id) const {
    return id.table == serial_ && id.index < slots_.size() &&
           slots_[id.index].generation == id.generation && slots_[id.index].object != nullptr;
  }
  uint32_t serial() const { return serial_; }
  // Tells whether `table` is a table that still exists: handles may outlive their engine
  // (the game's well grids are static), and such handles must read empty, not dangle.
  static bool Exists(const ObjectTable* table);

 private:
  friend class Engine;
  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 0;
  };
  uint32_t serial_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

struct EngineDef {
  uint64_t seed = 1;   // for Random and the tweens' shakes
  Log* log = nullptr;  // diagnostic log; a private one when null
  Audio* audio = nullptr;
  Storage* storage = nullptr;
  Prefs* prefs = nullptr;
  Haptics* haptics = nullptr;  // the device's vibration; one that only counts when null
};

class Engine {
 public:
  explicit Engine(EngineDef def = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Objects -------------------------------------------------------------------------
  // A new active object at the origin, at the scene root or under `parent`.
  GameObject& Create(std::string name, Transform* parent = nullptr);
  // A new copy of a template at a world position and rotation; every set-up of the new tree
  // runs before this returns.
  GameObject& Instantiate(const Prefab& prefab, Vec3 position, Quat rotation = {},
                          Transform* parent = nullptr);
  GameObject& Instantiate(const Prefab& prefab);
  // Removes the object and its children at the end of the frame. Until then they stay
  // readable (and every Ref to them valid) but no longer tick.
  void Destroy(GameObject& object);
  // Marks a root object (with its children) to survive scene loads.
  void KeepAlive(GameObject& object);

  // The first active object with this name, in creation order.
  GameObject* Find(std::string_view name) const;
  // The first object with this name, active or not.
  GameObject* FindIncludingInactive(std::string_view name) const;
  // The button a click by name reaches: the object called `name`, or, when that one is not
  // shown, the first shown one called `name` followed by a number ("Restart2"). With
  // `shownOnly` false, any such button, shown or not.
  Button* FindButton(std::string_view name, bool shownOnly = true) const;
  // Every active object bearing the tag, in creation order.
  std::vector<GameObject*> FindWithTag(std::string_view tag) const;
  // The first component of type T on an active object, in creation order.
  template <class T>
  T* FindComponent() const {
    for (GameObject* o : ordered_)
      if (!o->destroyPending() && o->activeInHierarchy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // Every component of type T on active objects, in creation order.
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    for (GameObject* o : ordered_)
      if (!o->destroyPending() && o->activeInHierarchy())
        for (auto& c : o->Components())
          if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Live objects in creation order (including inactive ones and those pending removal).
  const std::vector<GameObject*>& Objects() const { return ordered_; }
  const ObjectTable& table() const { return table_; }
  // Every Canvas component, in creation order.
  const std::vector<Component*>& canvases() const { return canvases_; }
  // What the frame visits, for tests and benchmarks: entries of the tick and late-tick lists
  // (enabled, started, with a Tick or LateTick of their own) and effects being advanced.
  size_t tickingCount() const { return tickers_.size() + lateTickers_.size(); }
  size_t effectCount() const { return effects_.size(); }

  // ---- Scenes --------------------------------------------------------------------------
  void RegisterScene(int index, std::string name, std::function<void(Engine&)> build);
  // Requests the scene; it replaces the current one at the end of the frame.
  void LoadScene(int index);
  // Replaces the current scene at once (before the first frame, or from a runner).
  void LoadSceneNow(int index);
  int activeScene() const { return activeScene_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }

  // ---- The frame -----------------------------------------------------------------------
  // Runs one frame of `realSeconds` with this input: input and clicks, starts, ticks,
  // routines, tweens, removals, a requested scene load, effects.
  void Frame(double realSeconds, InputFrame input);
  // Builds what the current state looks like, for a screen of the input's size.
  void BuildDrawList(DrawList& out) const;
  // The first active camera tagged "MainCamera", else the first active camera, else null.
  const Camera* MainCamera() const;
  Camera* MainCamera() { return const_cast<Camera*>(std::as_const(*this).MainCamera()); }

  // ---- Services ------------------------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Routines& routines() { return routines_; }
  Tweens& tweens() { return tweens_; }
  const Tweens& tweens() const { return tweens_; }
  Random& random() { return random_; }
  Log& log() { return *log_; }
  Audio& audio();
  Storage& storage();
  Prefs& prefs();
  Haptics& haptics();
  // Puts another vibration service in place (null: one that only counts) and returns the one
  // before, for a stretch of frames that must not be felt.
  Haptics* SwapHaptics(Haptics* haptics);
  // What a screen reader is told, and whether the system asks for reduced motion.
  Access& access() { return access_; }
  const Access& access() const { return access_; }
  // Whether the landing shake, the flashes and the breathing keep still: the player's
  // "Reduce motion" setting, or the system's wish when the player has not chosen.
  bool reducedMotion() { return access_.ReducedMotion(prefs()); }

  // Runs `build` as one creation operation: set-ups of everything it adds run at its end.
  void Build(const std::function<void()>& build);

 private:
  friend class GameObject;
  friend class Component;
  using List = std::vector<Component*>;
  GameObject& NewObject(std::string name, Transform* parent);
  void OnComponentAdded(Component& c);
  void OnEnabledChanged(Component& c);
  void RunPendingSetups();
  void RunStarts(uint64_t existing);
  void RunTicks(List& list, void (Component::*hook)(), uint64_t existing);
  // Lists kept in creation order; changes to the list a phase is walking keep its place.
  void Insert(List& list, Component& c);
  void Erase(List& list, Component& c);
  void EraseDying(List& list);
  void FlushDestroyed();
  void FreeTree(GameObject& o, std::vector<GameObject*>& gone);
  void DropFromLists(const std::vector<GameObject*>& gone);
  bool Idle(const GameObject& o) const;
  void DoLoadScene(int index);
  void UpdateEffects();
  void SortDrawables() const;

  Time time_;
  Input input_;
  Random random_;
  Access access_;
  Routines routines_{time_};
  Tweens tweens_{time_, random_};
  std::unique_ptr<Log> ownLog_;
  Log* log_;
  Audio* audio_;
  Storage* storage_;
  Prefs* prefs_;
  Haptics* haptics_;
  std::unique_ptr<Audio> ownAudio_;
  std::unique_ptr<Haptics> ownHaptics_;
  std::unique_ptr<Storage> ownStorage_;
  std::unique_ptr<Prefs> ownPrefs_;

  ObjectTable table_;
  std::vector<GameObject*> ordered_;  // live objects, creation order
  // What the frame visits, each in creation order. Plain-data components are in none of them.
  List unstarted_;    // not started yet, with a Start, Tick or LateTick of their own
  List tickers_;      // started and enabled, with a Tick of their own
  List lateTickers_;  // started and enabled, with a LateTick of their own
  List effects_;      // effects to advance: enabled, or with something left to fade
  List pendingSetup_;
  List canvases_;  // Canvas components, for the UI
  List cameras_;
  // Enabled drawables by sorting order and creation order, as of the last draw list: each list
  // mends the order where items were added or changed their sorting order.
  struct DrawItem {
    Drawable* drawable;
    int order;
    uint64_t sequence;
  };
  mutable std::vector<DrawItem> drawables_;
  mutable uint64_t drawSerial_ = 0;  // one per draw list, for the world matrices kept meanwhile
  List* walking_ = nullptr;          // the list a phase of the frame is walking, and where
  ptrdiff_t cursor_ = 0;
  std::vector<ObjectId> releaseCandidates_;  // marked ReleaseWhenEmpty, maybe empty now
  UIDispatcher ui_;                          // clicks, the press look, keys on panels
  std::vector<ObjectId> destroyQueue_;
  int buildDepth_ = 0;
  uint64_t sequence_ = 0;

  struct SceneEntry {
    std::string name;
    std::function<void(Engine&)> build;
  };
  std::map<int, SceneEntry> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
};

}  // namespace cw
