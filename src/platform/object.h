// Scene objects: a GameObject has a name, a tag, an active flag, one Transform and components.
// Objects are created, found and removed through the Engine (engine.h), which owns them; this
// header holds only what an object is. Components get set-up, start and tick calls from the
// frame loop; they never free themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace cw {

class Engine;
class Routine;

// Position, rotation and scale relative to a parent, plus the ordered list of children.
// World values are computed through the parents on every call (trees here are shallow).
class Transform {
 public:
  Vec3 localPosition{};
  Quat localRotation{};
  Vec3 localScale{1, 1, 1};

  GameObject& gameObject() const { return *owner_; }

  Vec3 Position() const;  // world position
  void SetPosition(Vec3 world);
  Quat Rotation() const;  // world rotation
  void SetRotation(Quat world);
  Vec3 LossyScale() const;  // world scale, ignoring any skew of rotated parents
  void SetLocalEulerAngles(Vec3 degrees) { localRotation = Quat::Euler(degrees); }
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }

  // The whole local-to-world transform, for mapping many points at once.
  Mat34 LocalToWorldMatrix() const;
  // Maps a point from this transform's local space to world space, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Transform* Parent() const { return parent_; }
  // Re-parents; with keepWorld the world position, rotation and scale stay as they are.
  // A null parent makes the object a root. The new child goes last among the children.
  void SetParent(Transform* parent, bool keepWorld = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform& GetChild(int index) const { return *children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& Children() const { return children_; }
  // Moves by `delta` in world space.
  void Translate(Vec3 delta) { SetPosition(Position() + delta); }

 private:
  friend class GameObject;
  friend class Engine;
  friend class WorldPainter;
  explicit Transform(GameObject* owner) : owner_(owner) {}
  void DetachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // The world matrix as worked out for the draw list numbered drawSerial_, so that the
  // children of one parent (the blocks of a piece, the pieces of the hub) share it.
  mutable Mat34 drawMatrix_;
  mutable uint64_t drawSerial_ = 0;
  mutable uint64_t activeSerial_ = 0;  // and whether it was active in the hierarchy then
  mutable bool drawActive_ = false;
};

// The engine's lists that a component's class takes part in. The engine's own component classes
// declare theirs as `static constexpr uint32_t kRoles`, which classes derived from them inherit;
// the engine reads it when the component is added, so it never has to ask a component what it is.
enum ComponentRole : uint32_t {
  kRoleDrawable = 1u << 0,  // drawn in the world: derives from Drawable (drawable.h)
  kRoleEffect = 1u << 1,    // a Drawable that moves on by itself: advanced once a frame
  kRoleCamera = 1u << 2,    // derives from Camera
  kRoleCanvas = 1u << 3,    // these four: the UI classes of the same names (ui.h)
  kRoleUIRect = 1u << 4,
  kRoleImage = 1u << 5,
  kRoleText = 1u << 6,
  kRoleButton = 1u << 7,
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Set-up: once when the object is created (in a new scene, every set-up before any start).
  virtual void Setup() {}
  // Start: once, before the first tick, at the start of the first frame in which the component
  // is enabled and its object active.
  virtual void Start() {}
  // Tick: every frame while enabled and active, in creation order.
  virtual void Tick() {}
  // Late tick: every frame while enabled and active, after every component's tick, in
  // creation order; for what must follow this frame's movement (guide lines, cameras).
  virtual void LateTick() {}
  // A class that overrides none of Start, Tick and LateTick is plain data to the frame loop:
  // the frame never visits it (and it never reads as started).

  // Reads and assigns like a bool; the engine hears of every change, so that the frame visits
  // only enabled components.
  class Enabled {
   public:
    explicit Enabled(Component* self) : self_(self) {}
    Enabled(const Enabled&) = delete;
    operator bool() const { return on_; }
    Enabled& operator=(bool on) {
      if (on != on_) {
        on_ = on;
        self_->EnabledChanged();
      }
      return *this;
    }
    Enabled& operator=(const Enabled& other) { return *this = other.on_; }

   private:
    Component* self_;
    bool on_ = true;
  };
  // Disabling stops the start and the ticks only; routines of the component go on.
  Enabled enabled{this};

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;
  bool started() const { return started_; }
  // Starts a routine owned by this component: its first step runs now, before this returns.
  void StartRoutine(Routine routine);
  uint32_t roles() const { return roles_; }

 private:
  friend class GameObject;
  friend class Engine;
  enum Hook : uint8_t { kHookStart = 1, kHookTick = 2, kHookLateTick = 4 };
  void EnabledChanged();

  GameObject* owner_ = nullptr;
  uint64_t sequence_ = 0;  // creation order across the engine
  uint32_t roles_ = 0;     // ComponentRole bits of its class
  uint8_t hooks_ = 0;      // Hook bits: which of Start, Tick, LateTick its class overrides
  bool started_ = false;
  bool listedAsEffect_ = false;
  bool dying_ = false;  // being removed with its object
};

namespace detail {
// What the frame loop must call on a T, from its declarations: &T::Tick names Component::Tick
// unless a class on the way from T up to Component overrides it.
template <class T>
constexpr uint8_t HooksOf() {
  uint8_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) hooks |= 1;
  if constexpr (!std::is_same_v<decltype(&T::Tick), void (Component::*)()>) hooks |= 2;
  if constexpr (!std::is_same_v<decltype(&T::LateTick), void (Component::*)()>) hooks |= 4;
  return hooks;
}
template <class T>
constexpr uint32_t RolesOf() {
  if constexpr (requires { T::kRoles; })
    return T::kRoles;
  else
    return 0;
}
}  // namespace detail

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_; }
  // Active and every parent active: only then do components start and tick.
  bool activeInHierarchy() const;
  void SetActive(bool active) { active_ = active; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  ObjectId id() const { return id_; }
  // True from Destroy() until the removal at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  // Adds a component. Its set-up runs at once, or at the end of the creation operation
  // (Engine::Instantiate, scene loading) when one is under way.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    component->roles_ = detail::RolesOf<T>();
    component->hooks_ = detail::HooksOf<T>();
    Attach(std::move(component));
    return ref;
  }

  // First component of type T (or derived from it) on this object, or nullptr.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // First component of type T on this object or its descendants, depth first.
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  // First component of an engine class T that names its role (ui.h: Image, Text, UIRect,
  // Button, Canvas), found without a cast.
  template <class T>
  T* GetRoleComponent() const {
    for (auto& c : components_)
      if (c->roles_ & T::kRoles) return static_cast<T*>(c.get());
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Marks the object to be removed at the end of a frame once it has no children left and no
  // routine of its components is running: for a container whose contents go one by one (a
  // settled piece whose blocks are cleared), so that it does not stay behind for good.
  void ReleaseWhenEmpty();
  bool releaseWhenEmpty() const { return releaseWhenEmpty_; }

 private:
  friend class Engine;
  friend class ObjectTable;
  GameObject(Engine* engine, ObjectId id, std::string name);
  void Attach(std::unique_ptr<Component> component);

  Engine* engine_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool keepAlive_ = false;
  bool destroyPending_ = false;
  bool releaseWhenEmpty_ = false;
  bool gone_ = false;  // being removed
  uint64_t sequence_ = 0;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace cw
