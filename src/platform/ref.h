// Ref<T>: a handle to a scene object, its transform or one of its components that reads empty
// once the object has been removed. Generation-checked against the engine's object table, so a
// stale handle is detected and never dereferenced. No ownership, no reference counting.
#pragma once

#include <cstdint>
#include <type_traits>

namespace cw {

class GameObject;
class Transform;
class Component;
class ObjectTable;

struct ObjectId {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  uint32_t table = 0;  // serial of the engine's table, so ids of an ended engine never match
  friend bool operator==(ObjectId, ObjectId) = default;
};

// Implemented in object.cpp; they give the owning object of each kind of pointer.
GameObject* OwnerOf(GameObject* p);
GameObject* OwnerOf(Transform* p);
GameObject* OwnerOf(Component* p);
ObjectId IdOf(const GameObject* p);
const ObjectTable* TableOf(const GameObject* p);
bool IsAlive(const ObjectTable* table, ObjectId id);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : table_(other.table_), id_(other.id_), ptr_(other.ptr_) {}

  // The referenced thing, or nullptr once its object has been removed (or never was set).
  T* Get() const { return (ptr_ && IsAlive(table_, id_)) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the handle was set to something, alive or not.
  bool WasSet() const { return ptr_ != nullptr; }

  void Reset(T* p = nullptr) {
    ptr_ = p;
    if (p) {
      GameObject* owner = OwnerOf(p);
      table_ = TableOf(owner);
      id_ = IdOf(owner);
    } else {
      table_ = nullptr;
      id_ = {};
    }
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  const ObjectTable* table_ = nullptr;
  ObjectId id_{};
  T* ptr_ = nullptr;
};

}  // namespace cw
