/*
 * Turns world components into screen shapes and moves the effects on frame by frame. The Draw
 * methods are const: they project positions, scale world lengths by pixelsPerUnit and hand the
 * result to the painter. Trails and particles change only through Advance and Sample, so drawing
 * shows the state the last advance left. Camera converts points both ways, with a different y
 * direction for each.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/time.h"

namespace cw {

namespace {

// Clamping means a t outside 0 to 1 gives one of the end colours rather than overshooting.
Color Mix(Color a, Color b, float t) {
  return Lerp(a, b, Clamp01(t));
}

}  // namespace

void Renderer::Draw(WorldPainter& painter) const {
  // DrawColor is virtual, so SpriteRenderer gets its combined colour here without a Draw of its
  // own.
  painter.DrawSprite(painter.ObjectToScreen(transform()), size.x, size.y, sprite, DrawColor(),
                     cornerRadius);
}

Color SpriteRenderer::DrawColor() const {
  return {color.r * material.color.r, color.g * material.color.g, color.b * material.color.b,
          color.a * material.color.a};
}

void LineRenderer::Draw(WorldPainter& painter) const {
  Vec2 a = painter.Project(points[0]), b = painter.Project(points[1]);
  Color cb = fadeToEnd ? endColor : color;
  float w = width * painter.pixelsPerUnit();
  if (dashLength <= 0) {
    painter.DrawSegment(a, b, w, w, color, cb);
    return;
  }
  // Measured between projected points, so total and dash are both in pixels. A zero total must
  // leave before the divisions below.
  float total = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
  float dash = dashLength * painter.pixelsPerUnit();
  if (total <= 0 || dash <= 0) return;
  // Each turn covers a dash and its gap, and the last dash is cut at the end: total 8 and dash 3
  // give 0 to 3 and 6 to 8. Colours are taken at s / total, so the blend runs over the whole line
  // instead of restarting per dash.
  for (float s = 0; s < total; s += 2 * dash) {
    float e = std::min(total, s + dash);
    Vec2 p{a.x + (b.x - a.x) * s / total, a.y + (b.y - a.y) * s / total};
    Vec2 q{a.x + (b.x - a.x) * e / total, a.y + (b.y - a.y) * e / total};
    painter.DrawSegment(p, q, w, w, Mix(color, cb, s / total), Mix(color, cb, e / total));
  }
}

void TrailRenderer::Draw(WorldPainter& painter) const {
  // Two points make at least one segment, and keep n from being 0 in the divisions.
  if (path_.size() < 2) return;
  auto n = static_cast<float>(path_.size() - 1);
  const float ppu = painter.pixelsPerUnit();
  for (size_t i = 0; i + 1 < path_.size(); ++i) {
    // The oldest point comes first, at 0. With five points n is 4, so the second segment grows
    // from 0.25 to 0.5 of the full width and alpha.
    float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
    Color c0 = color.WithAlpha(color.a * t0);
    Color c1 = color.WithAlpha(color.a * t1);
    painter.DrawSegment(painter.Project(path_[i].position), painter.Project(path_[i + 1].position),
                        width * ppu * t0, width * ppu * t1, c0, c1);
  }
}

bool TrailRenderer::Advance(const Time& clock, bool on) {
  Sample(clock.timeAsDouble(), on);
  return enabled || !path_.empty();
}

void TrailRenderer::Sample(double now, bool on) {
  if (!on) {
    path_.clear();
    return;
  }
  Vec3 p = transform().Position();
  // The limit is on the squared distance, so a new point needs a move of more than 0.001 units.
  // Slower drift adds up, because the stored position stays put until then.
  if (path_.empty() || SqrMagnitude(path_.back().position - p) > 1e-6f)
    path_.push_back({p, now});
  else
    path_.back().born = now;  // standing still: the head stays fresh
  // Runs after the head was added or refreshed, so the head has age 0 and stays for any time of 0
  // or more. At rest the older points expire until one is left and nothing is drawn.
  std::erase_if(path_, [&](const Point& q) { return now - q.born > time; });
}

void ParticleSystem::Advance(float gameSeconds, float realSeconds) {
  float dt = useUnscaledTime ? realSeconds : gameSeconds;
  if (!emitted_) {
    emitted_ = true;
    // Each burst has its own generator, so effects never disturb the game's random choices.
    Random random(0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(gameObject().id().index) << 20) ^
                  static_cast<uint64_t>(engine().time().frameCount()));
    // Copied into each particle as a world position, so the burst does not follow its object
    // afterwards.
    Vec3 origin = transform().Position();
    for (int i = 0; i < def.count; ++i) {
      float angle = random.Range(0.0f, 2 * kPi);
      float speed = random.Range(def.speedMin, def.speedMax);
      Particle p;
      p.position = origin;
      p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed, 0};
      p.age = 0;
      // A lifetime of 0.6 gives lives from about 0.42 to 0.6, so the particles do not all vanish
      // together.
      p.life = def.lifetime * random.Range(0.7f, 1.0f);
      particles_.push_back(p);
    }
    return;  // the burst shows where it was made in its first frame
  }
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so gravity already counts in this step: from rest, gravity
    // 10 and dt 0.1 give a speed of -1 and a move of -0.1.
    p.velocity.y -= def.gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

bool ParticleSystem::Advance(const Time& clock, bool on) {
  // While off, the burst is neither emitted nor aged; it goes on from the same state later.
  if (on) Advance(clock.deltaTime(), clock.unscaledDeltaTime());
  // A burst that has played out has nothing more to do.
  return enabled && !(emitted_ && particles_.empty());
}

void ParticleSystem::Draw(WorldPainter& painter) const {
  const float ppu = painter.pixelsPerUnit();
  for (const auto& p : particles_) {
    // A life of 0 counts as fully played out, which avoids dividing by zero.
    float t = p.life > 0 ? p.age / p.life : 1;
    float s = Lerp(def.sizeStart, def.sizeEnd, Clamp01(t)) * ppu;
    Vec2 c = painter.Project(p.position);
    painter.DrawSprite(Affine2::Translate(c.x, c.y), s, s, def.sprite,
                       Mix(def.color, def.endColor, t), 0);
  }
}

void TextMesh::Draw(WorldPainter& painter) const {
  if (text.empty()) return;
  Vec2 c = painter.Project(transform().Position());
  // Only the outline follows the screen width: a width of 2 becomes 1 pixel at 540 wide. The font
  // size follows the camera's scale.
  float screenScale = static_cast<float>(painter.screenWidth()) / 1080.0f;
  painter.DrawTextRun(DrawText{.text = text,
                               .pixelSize = size * painter.pixelsPerUnit(),
                               .bold = bold,
                               .color = color,
                               .outline = outline,
                               .outlineWidth = outlineWidth * screenScale,
                               .align = align,
                               .transform = Affine2::Translate(c.x, c.y)});
}

Vec2 Camera::WorldToScreen(Vec3 world, int screenWidth, int screenHeight) const {
  Vec3 c = transform().Position();
  float ppu = PixelsPerUnit(screenHeight);
  // With orthographicSize 10 on a 1000 x 2000 screen, ppu is 100; a camera at the origin puts
  // world (1, 2) at (600, 800).
  return {static_cast<float>(screenWidth) * 0.5f + (world.x - c.x) * ppu,
          static_cast<float>(screenHeight) * 0.5f - (world.y - c.y) * ppu};
}

// Not a direct inverse of WorldToScreen, since y runs up here. For that same screen, (600, 1200)
// gives world (1, 2), so a y from WorldToScreen must first be taken from the screen height.
Vec3 Camera::ScreenToWorld(Vec2 screen, int screenWidth, int screenHeight) const {
  Vec3 c = transform().Position();
  float ppu = PixelsPerUnit(screenHeight);
  return {c.x + (screen.x - static_cast<float>(screenWidth) * 0.5f) / ppu,
          c.y + (screen.y - static_cast<float>(screenHeight) * 0.5f) / ppu, 0};
}

}  // namespace cw
