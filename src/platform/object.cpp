/*
 * Places objects in the scene tree and ties components to their objects. World getters recurse up
 * through the parents, and the setters run the inverse to find the local values to store, so a
 * change to a parent shows in its descendants at the next call. The free functions reduce a
 * pointer to its object, id and table, and liveness is then asked by id without touching the
 * object.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/engine.h"

namespace cw {

GameObject* OwnerOf(GameObject* p) {
  return p;
}
GameObject* OwnerOf(Transform* p) {
  return &p->gameObject();
}
GameObject* OwnerOf(Component* p) {
  return &p->gameObject();
}
ObjectId IdOf(const GameObject* p) {
  return p->id();
}
const ObjectTable* TableOf(const GameObject* p) {
  return &p->engine().table();
}
bool IsAlive(const ObjectTable* table, ObjectId id) {
  return table && ObjectTable::Exists(table) && table->Alive(id);
}

namespace {
// A zero divisor gives 0 on that axis instead of infinity or NaN.
Vec3 SafeDivide(Vec3 a, Vec3 b) {
  auto div = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}
}  // namespace

Vec3 Transform::TransformPoint(Vec3 local) const {
  // With scale 2 and position 10, a local x of 3 lands at 16 in the parent's space.
  Vec3 p = localPosition + localRotation * Scale(localScale, local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

Mat34 Transform::LocalToWorldMatrix() const {
  Mat34 local = Mat34::TRS(localPosition, localRotation, localScale);
  return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // Undoes the outermost parent first, then this transform's move, turn and scale, the reverse of
  // TransformPoint.
  Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  return SafeDivide(localRotation.Inverse() * (inParent - localPosition), localScale);
}

Vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
  localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quat world) {
  // Normalising stops rounding errors from building up over repeated sets.
  localRotation = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world;
}

Vec3 Transform::LossyScale() const {
  return parent_ ? Scale(parent_->LossyScale(), localScale) : localScale;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Transform* t = parent; t; t = t->parent_)
    if (t == this) return;  // would make a cycle
  // Read before the link changes; afterwards they would be measured against the new parent.
  Vec3 pos = Position();
  Quat rot = Rotation();
  Vec3 scale = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  if (keepWorld) {
    SetPosition(pos);
    SetRotation(rot);
    // World scale 6 under a parent of scale 2 gives 3; an axis the parent flattens to 0 becomes 0.
    localScale = parent ? SafeDivide(scale, parent->LossyScale()) : scale;
  }
}

Transform& Component::transform() const {
  return owner_->transform();
}
Engine& Component::engine() const {
  return owner_->engine();
}

void Component::EnabledChanged() {
  // There is no owner until Attach, so a change made in a component's constructor is not reported.
  if (owner_) owner_->engine().OnEnabledChanged(*this);
}

void Component::StartRoutine(Routine routine) {
  owner_->engine().routines().Start(std::move(routine), Ref<GameObject>(owner_));
}

GameObject::GameObject(Engine* engine, ObjectId id, std::string name)
    : engine_(engine), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::ReleaseWhenEmpty() {
  releaseWhenEmpty_ = true;
  // Queues the id, not a pointer, so the entry cannot dangle if the object goes first.
  engine_->releaseCandidates_.push_back(id_);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (!t->gameObject().active_) return false;
  return true;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->owner_ = this;
  // Taken before the move empties the pointer; the component stays at its heap address even when
  // the vector grows.
  Component& c = *component;
  components_.push_back(std::move(component));
  engine_->OnComponentAdded(c);
}

}  // namespace cw
