#include "scenes/pieces.h"

#include <array>

#include "core/tetris_block.h"
#include "fx/explosion_flash.h"
#include "platform/render.h"
#include "scenes/theme.h"

namespace cw {

namespace {

struct Shape {
  const char* name;
  Color color;
  std::array<Vec2, 4> blocks;
};

const Shape kShapes[] = {
    {"I", theme::kPieceI, {{{-1, 0}, {0, 0}, {1, 0}, {2, 0}}}},
    {"O", theme::kPieceO, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
    {"T", theme::kPieceT, {{{-1, 0}, {0, 0}, {1, 0}, {0, 1}}}},
    {"S", theme::kPieceS, {{{-1, 0}, {0, 0}, {0, 1}, {1, 1}}}},
    {"Z", theme::kPieceZ, {{{-1, 1}, {0, 1}, {0, 0}, {1, 0}}}},
    {"J", theme::kPieceJ, {{{-1, 1}, {-1, 0}, {0, 0}, {1, 0}}}},
    {"L", theme::kPieceL, {{{1, 1}, {-1, 0}, {0, 0}, {1, 0}}}},
};

}  // namespace

GameObject& MakeBlock(Engine& engine, Transform* parent, Vec3 localPosition, Color color) {
  GameObject& block = engine.Create("Block", parent);
  block.transform().localPosition = localPosition;
  auto& sprite = block.AddComponent<SpriteRenderer>();
  sprite.sprite = Sprite::Block;
  sprite.size = {1, 1};
  sprite.color = color;
  sprite.sortingOrder = theme::kOrderBlock;
  auto& trail = block.AddComponent<TrailRenderer>();
  trail.enabled = false;
  trail.time = 0.1f;
  trail.width = 0.85f;
  trail.color = color.WithAlpha(0.45f);
  trail.sortingOrder = theme::kOrderTrail;
  return block;
}

std::vector<Prefab> PieceTemplates() {
  std::vector<Prefab> out;
  for (const Shape& shape : kShapes) {
    out.push_back(Prefab{shape.name, [shape](Engine& engine) -> GameObject& {
                           GameObject& piece = engine.Create(shape.name);
                           auto& tb = piece.AddComponent<TetrisBlock>();
                           tb.fallTime = 0.4f;
                           tb.lockDelay = 0.5f;
                           tb.particleSystemObj = ParticleBurstTemplate();
                           tb.blockLightObj = LightFlashTemplate();
                           for (Vec2 b : shape.blocks)
                             MakeBlock(engine, &piece.transform(), {b.x, b.y, 0}, shape.color);
                           return piece;
                         }});
  }
  return out;
}

Prefab ParticleBurstTemplate() {
  return Prefab{"ClearBurst", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("ClearBurst");
                  auto& ps = o.AddComponent<ParticleSystem>();
                  ps.def = ParticleDef{.count = 10,
                                       .lifetime = 0.55f,
                                       .speedMin = 1.5f,
                                       .speedMax = 4.5f,
                                       .sizeStart = 0.32f,
                                       .sizeEnd = 0.04f,
                                       .gravity = 6,
                                       .color = theme::kText,
                                       .endColor = theme::kText.WithAlpha(0),
                                       .sprite = Sprite::SoftCircle,
                                       .sortingOrder = theme::kOrderParticles};
                  return o;
                }};
}

Prefab LightFlashTemplate() {
  return Prefab{"ClearFlash", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("ClearFlash");
                  auto& r = o.AddComponent<Renderer>();
                  r.sprite = Sprite::RoundRect;
                  r.size = {1.1f, 1.1f};
                  r.cornerRadius = 0.18f;
                  r.material.color = Color{1, 1, 1, 1};
                  r.sortingOrder = theme::kOrderFlash;
                  return o;
                }};
}

Prefab ExplosionTemplate() {
  return Prefab{"BoomEffect", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("BoomEffect");
                  auto& ps = o.AddComponent<ParticleSystem>();
                  ps.def = ParticleDef{.count = 28,
                                       .lifetime = 0.7f,
                                       .speedMin = 3,
                                       .speedMax = 9,
                                       .sizeStart = 0.7f,
                                       .sizeEnd = 0.05f,
                                       .gravity = 4,
                                       .color = theme::kPieceO,
                                       .endColor = theme::kPieceZ.WithAlpha(0),
                                       .sprite = Sprite::SoftCircle,
                                       .sortingOrder = theme::kOrderParticles};
                  GameObject& flash = engine.Create("BoomFlash", &o.transform());
                  auto& s = flash.AddComponent<SpriteRenderer>();
                  s.sprite = Sprite::SoftCircle;
                  s.size = {4.5f, 4.5f};
                  s.color = theme::Hex(0xFFD27A, 0.95f);
                  s.sortingOrder = theme::kOrderFlash;
                  flash.AddComponent<ExplosionFlash>();
                  GameObject& ring = engine.Create("BoomRing", &o.transform());
                  auto& r = ring.AddComponent<SpriteRenderer>();
                  r.sprite = Sprite::Ring;
                  r.size = {3.0f, 3.0f};
                  r.color = theme::Hex(0xFFFFFF, 0.8f);
                  r.sortingOrder = theme::kOrderFlash;
                  auto& rf = ring.AddComponent<ExplosionFlash>();
                  rf.growth = 2.6f;
                  rf.seconds = 0.4f;
                  return o;
                }};
}

}  // namespace cw
