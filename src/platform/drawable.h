// What a visual in the world is to the engine: a Drawable, drawn by its sorting order and
// then in creation order, that adds its own triangles and texts to the frame's draw list
// through a WorldPainter. An effect (a trail, a particle burst) also moves on by itself once a
// frame. This is all the engine knows of visuals: a new kind derives from Drawable in its own
// header and draws itself in its own source file; the engine needs no change for it.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/atlas.h"
#include "platform/draw_list.h"
#include "platform/object.h"

namespace cw {

class Camera;
class Time;
class WorldPainter;

class Drawable : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleDrawable;
  // Lower orders are drawn first (under higher ones); equal orders in creation order.
  virtual int SortingOrder() const = 0;
  // Adds the item's triangles and texts to the draw list. Called only while the component is
  // enabled and its object active.
  virtual void Draw(WorldPainter& painter) const = 0;
  // For classes with kRoleEffect in their roles: called once a frame after the scene load,
  // with `on` telling whether the component is enabled and its object active. Returns whether
  // it must be called again next frame; it is called again anyway once it is enabled anew.
  virtual bool Advance(const Time& time, bool on) {
    (void)time;
    (void)on;
    return false;
  }
};

// The frame's draw list as the world's items see it: projection by the main camera and the
// shapes they are made of. Only Engine::BuildDrawList makes one.
class WorldPainter {
 public:
  DrawList& list() { return list_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  float pixelsPerUnit() const { return ppu_; }

  // A world point on the screen (pixels, origin top left, y down).
  Vec2 Project(Vec3 world) const {
    return {halfWidth_ + (world.x - camera_.x) * ppu_, halfHeight_ - (world.y - camera_.y) * ppu_};
  }
  // The affine map from an object's local x-y plane to the screen (the camera looks down z).
  Affine2 ObjectToScreen(const Transform& t) const;

  // A quad of w x h units of `m`'s space centred on its origin, nine-sliced when the sprite has
  // a border and `corner` (same units) is above 0. Nothing for a clear colour or no size.
  void DrawSprite(const Affine2& m, float w, float h, Sprite sprite, Color color, float corner);
  // A band from a to b (screen pixels), `widthA` wide at a and `widthB` at b, coloured from
  // ca to cb.
  void DrawSegment(Vec2 a, Vec2 b, float widthA, float widthB, Color ca, Color cb);
  void DrawTextRun(DrawText text) { list_.AddText(std::move(text)); }

 private:
  friend class Engine;
  WorldPainter(DrawList& list, const Camera* camera, uint64_t serial);
  const Mat34& WorldMatrix(const Transform& t) const;
  // activeInHierarchy, worked out once per object and list.
  bool Active(const Transform& t) const;

  DrawList& list_;
  int width_, height_;
  float halfWidth_ = 0, halfHeight_ = 0, ppu_ = 1;
  Vec3 camera_{};
  uint64_t serial_;
};

}  // namespace cw
