// Scene objects: a GameObject has a name, a tag, an active flag, one Transform and components.
// Objects are created, found and removed through the Engine (engine.h), which owns them; this
// header holds only what an object is. Components get set-up, start and tick calls from the
// frame loop; they never free themselves.
#pragma once

#include <memory>
#include <string>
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
  explicit Transform(GameObject* owner) : owner_(owner) {}
  void DetachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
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

  // Disabling stops the start and the ticks only; routines of the component go on.
  bool enabled = true;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;
  bool started() const { return started_; }
  // Starts a routine owned by this component: its first step runs now, before this returns.
  void StartRoutine(Routine routine);

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_ = nullptr;
  uint64_t sequence_ = 0;  // creation order across the engine
  bool started_ = false;
};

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
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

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
  uint64_t sequence_ = 0;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace cw
