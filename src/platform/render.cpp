#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/random.h"

namespace cw {

Color SpriteRenderer::DrawColor() const {
  return {color.r * material.color.r, color.g * material.color.g, color.b * material.color.b,
          color.a * material.color.a};
}

void TrailRenderer::Sample(double now, bool on) {
  if (!on) {
    path_.clear();
    return;
  }
  Vec3 p = transform().Position();
  if (path_.empty() || SqrMagnitude(path_.back().position - p) > 1e-6f)
    path_.push_back({p, now});
  else
    path_.back().born = now;  // standing still: the head stays fresh
  std::erase_if(path_, [&](const Point& q) { return now - q.born > time; });
}

void ParticleSystem::Advance(float gameSeconds, float realSeconds) {
  float dt = useUnscaledTime ? realSeconds : gameSeconds;
  if (!emitted_) {
    emitted_ = true;
    // Each burst has its own generator, so effects never disturb the game's random choices.
    Random random(0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(gameObject().id().index) << 20) ^
                  static_cast<uint64_t>(engine().time().frameCount()));
    Vec3 origin = transform().Position();
    for (int i = 0; i < def.count; ++i) {
      float angle = random.Range(0.0f, 2 * kPi);
      float speed = random.Range(def.speedMin, def.speedMax);
      Particle p;
      p.position = origin;
      p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
      p.age = 0;
      p.life = def.lifetime * random.Range(0.7f, 1.0f);
      particles_.push_back(p);
    }
    return;  // the burst shows where it was made in its first frame
  }
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= def.gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

Vec2 Camera::WorldToScreen(Vec3 world, int screenWidth, int screenHeight) const {
  Vec3 c = transform().Position();
  float ppu = PixelsPerUnit(screenHeight);
  return {static_cast<float>(screenWidth) * 0.5f + (world.x - c.x) * ppu,
          static_cast<float>(screenHeight) * 0.5f - (world.y - c.y) * ppu};
}

Vec3 Camera::ScreenToWorld(Vec2 screen, int screenWidth, int screenHeight) const {
  Vec3 c = transform().Position();
  float ppu = PixelsPerUnit(screenHeight);
  return {c.x + (screen.x - static_cast<float>(screenWidth) * 0.5f) / ppu,
          c.y + (screen.y - static_cast<float>(screenHeight) * 0.5f) / ppu, 0};
}

}  // namespace cw
