// What the world looks like, as data on components: sprites and coloured quads, two-point
// lines, trails, particle bursts, texts placed in the world, and the orthographic camera.
// Each visual is a Drawable (drawable.h) that adds its own shapes to the frame's draw list
// (render.cpp); world items are drawn by sortingOrder, then in creation order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/atlas.h"
#include "platform/draw_list.h"
#include "platform/drawable.h"
#include "platform/object.h"

namespace cw {

struct Material {
  Color color{};
};

// A quad of `size` world units centred on its object, turned and scaled with it.
class Renderer : public Drawable {
 public:
  Sprite sprite = Sprite::Solid;
  Vec2 size{1, 1};         // world units before the object's scale
  float cornerRadius = 0;  // world units; nine-sliced sprites only
  int sortingOrder = 0;
  Material material;  // its colour multiplies the sprite colour
  virtual Color DrawColor() const { return material.color; }
  int SortingOrder() const override { return sortingOrder; }
  void Draw(WorldPainter& painter) const override;
};

// A renderer with a sprite colour of its own (drawn colour = color x material colour).
class SpriteRenderer : public Renderer {
 public:
  Color color{};
  Color DrawColor() const override;
};

// A straight line between two world points.
class LineRenderer : public Drawable {
 public:
  std::array<Vec3, 2> points{};
  float width = 0.1f;  // world units
  Color color{};
  Color endColor{};        // colour at point 1; the same as `color` unless set
  bool fadeToEnd = false;  // when true, blends from color to endColor
  float dashLength = 0;    // world units of each dash and gap; 0 draws a solid line
  int sortingOrder = 0;
  void SetPosition(int index, Vec3 p) { points.at(static_cast<size_t>(index)) = p; }
  int SortingOrder() const override { return sortingOrder; }
  void Draw(WorldPainter& painter) const override;
};

// A fading ribbon behind a moving object. Switching it off (enabled = false) hides it and
// forgets its path.
class TrailRenderer : public Drawable {
 public:
  static constexpr uint32_t kRoles = kRoleDrawable | kRoleEffect;
  float time = 0.12f;  // game seconds a point of the path stays
  float width = 0.8f;  // world units at the head; narrows to nothing at the tail
  Color color{1, 1, 1, 0.5f};
  int sortingOrder = -1;

  struct Point {
    Vec3 position;
    double born;
  };
  const std::vector<Point>& path() const { return path_; }
  // Extends the path and drops old points, or forgets the path while the trail is off.
  void Sample(double now, bool on);
  int SortingOrder() const override { return sortingOrder; }
  void Draw(WorldPainter& painter) const override;
  // Once a frame: Sample at the game clock.
  bool Advance(const Time& clock, bool on) override;

 private:
  std::vector<Point> path_;
};

struct ParticleDef {
  int count = 12;                       // particles of the burst
  float lifetime = 0.6f;                // seconds
  float speedMin = 1, speedMax = 4;     // world units per second, in random directions
  float sizeStart = 0.3f, sizeEnd = 0;  // world units
  float gravity = 0;                    // world units per second squared, toward -y
  Color color{};
  Color endColor{1, 1, 1, 0};  // colour at the end of a particle's life
  Sprite sprite = Sprite::SoftCircle;
  int sortingOrder = 10;
};

// A burst of particles, emitted when the system first runs, then left to fade.
class ParticleSystem : public Drawable {
 public:
  static constexpr uint32_t kRoles = kRoleDrawable | kRoleEffect;
  ParticleDef def;
  bool useUnscaledTime = false;  // run on real time, also while the time scale is 0

  struct Particle {
    Vec3 position, velocity;
    float age;
    float life;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  bool emitted() const { return emitted_; }
  // Moves the burst on by the frame's game or real seconds (emits it the first time).
  void Advance(float gameSeconds, float realSeconds);
  int SortingOrder() const override { return def.sortingOrder; }
  void Draw(WorldPainter& painter) const override;
  // Once a frame, while on: Advance by the frame's times.
  bool Advance(const Time& clock, bool on) override;

 private:
  std::vector<Particle> particles_;
  bool emitted_ = false;
};

// A text placed in the world, always upright and facing the screen.
class TextMesh : public Drawable {
 public:
  std::string text;
  float size = 0.6f;  // world units of the font size
  bool bold = true;
  Color color{};
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0;  // pixels at a screen 1080 wide
  TextAlign align = TextAlign::Center;
  int sortingOrder = 20;
  int SortingOrder() const override { return sortingOrder; }
  void Draw(WorldPainter& painter) const override;
};

// The orthographic camera. The first active camera tagged "MainCamera" is the main camera.
class Camera : public Component {
 public:
  static constexpr uint32_t kRoles = kRoleCamera;
  float orthographicSize = 10;  // half the visible height, world units
  Color backgroundBottom = Color::Hex(0x000000);
  Color backgroundTop = Color::Hex(0x000000);
  // Screen pixels per world unit on a screen `screenHeight` pixels high.
  float PixelsPerUnit(int screenHeight) const {
    return static_cast<float>(screenHeight) / (2 * orthographicSize);
  }
  // World point to screen pixels (origin top left, y down).
  Vec2 WorldToScreen(Vec3 world, int screenWidth, int screenHeight) const;
  // Screen pixels (origin bottom left, y up, as input gives them) to a world point at z 0.
  Vec3 ScreenToWorld(Vec2 screen, int screenWidth, int screenHeight) const;
};

}  // namespace cw
