/*
 * Describes the game's falling pieces, ghost cells and visual effects as prefabs, each a name
 * paired with a function that builds the object in a given engine. Making a template creates
 * nothing in the scene; objects appear when its function runs. The piece templates come from one
 * table of shapes, and each piece they build carries the burst and flash templates for its
 * TetrisBlock to use. The remaining templates stand alone. Sizes and offsets are in world units,
 * where one unit is one cell, and the sorting orders from the theme decide which layer covers
 * which.
 */
#include "scenes/pieces.h"

#include <array>

#include "core/tetris_block.h"
#include "fx/explosion_flash.h"
#include "fx/feedback.h"
#include "platform/render.h"
#include "scenes/theme.h"

namespace cw {

namespace {

// One row of the piece table. The name points to a string literal, so copies of a shape can keep
// the pointer.
struct Shape {
  const char* name;
  Color color;
  // Cell offsets from the piece's own origin, with y pointing up.
  std::array<Vec2, 4> blocks;
};

// Every shape includes the cell {0, 0}, so a piece's origin lies on one of its blocks. The T, for
// example, is a row from -1 to 1 with a fourth block above the origin. The order here is also the
// order of the vector that PieceTemplates returns.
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

// Builds one cell-sized block under the parent, so a piece's blocks move along with the piece. The
// position is relative to that parent, and the same colour goes to the sprite and, more
// transparent, to the trail.
GameObject& MakeBlock(Engine& engine, Transform* parent, Vec3 localPosition, Color color) {
  GameObject& block = engine.Create("Block", parent);
  block.transform().localPosition = localPosition;
  auto& sprite = block.AddComponent<SpriteRenderer>();
  sprite.sprite = Sprite::Block;
  sprite.size = {1, 1};
  sprite.color = color;
  sprite.sortingOrder = theme::kOrderBlock;
  auto& trail = block.AddComponent<TrailRenderer>();
  // The trail is prepared but switched off, so a block leaves no streak until other code enables
  // it.
  trail.enabled = false;
  trail.time = 0.1f;
  // Slightly narrower than the block's width of 1, which keeps the streak within the block's own
  // column.
  trail.width = 0.85f;
  trail.color = color.WithAlpha(0.45f);
  trail.sortingOrder = theme::kOrderTrail;
  return block;
}

std::vector<Prefab> PieceTemplates() {
  std::vector<Prefab> out;
  for (const Shape& shape : kShapes) {
    // The shape is captured by value, so each builder keeps its own copy and does not depend on
    // the loop variable, which is gone by the time the builder runs.
    out.push_back(Prefab{shape.name, [shape](Engine& engine) -> GameObject& {
                           GameObject& piece = engine.Create(shape.name);
                           auto& tb = piece.AddComponent<TetrisBlock>();
                           tb.fallTime = 0.4f;
                           tb.lockDelay = 0.5f;
                           // These calls only hand over builders; no particles or flashes are
                           // created together with the piece.
                           tb.particleSystemObj = ParticleBurstTemplate();
                           tb.blockLightObj = LightFlashTemplate();
                           for (Vec2 b : shape.blocks)
                             MakeBlock(engine, &piece.transform(), {b.x, b.y, 0}, shape.color);
                           return piece;
                         }});
  }
  return out;
}

// Builds a burst of 14 small sparks that shrink and fade as they fly. The colour given here is a
// neutral start, the theme's text colour, because the builder does not know which block it will be
// used for.
Prefab ParticleBurstTemplate() {
  return Prefab{"ClearBurst", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("ClearBurst");
                  // Sparks in the block's colour (set when the block goes), flying out and
                  // falling, with a soft glow of the same colour under them.
                  auto& ps = o.AddComponent<ParticleSystem>();
                  ps.def = ParticleDef{.count = 14,
                                       .lifetime = 0.65f,
                                       .speedMin = 2.5f,
                                       .speedMax = 7.5f,
                                       .sizeStart = 0.34f,
                                       .sizeEnd = 0.06f,
                                       .gravity = 9,
                                       .color = theme::kText,
                                       .endColor = theme::kText.WithAlpha(0),
                                       .sprite = Sprite::Circle,
                                       .sortingOrder = theme::kOrderParticles};
                  return o;
                }};
}

Prefab LightFlashTemplate() {
  return Prefab{"ClearFlash", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("ClearFlash");
                  // The tint of this component is set through its material, unlike the sprite
                  // renderers elsewhere in these templates, which have a colour of their own.
                  auto& r = o.AddComponent<Renderer>();
                  r.sprite = Sprite::RoundRect;
                  // A tenth larger than a block, so the flash reaches 0.05 beyond the cell on each
                  // side and covers the block's edges. No fading component is added here, which
                  // leaves its fading and end to the code that spawns it.
                  r.size = {1.1f, 1.1f};
                  r.cornerRadius = 0.18f;
                  r.material.color = Color{1, 1, 1, 1};
                  r.sortingOrder = theme::kOrderFlash;
                  return o;
                }};
}

// Builds three layers under one root: sparks on the root itself, and a glowing disc and a ring as
// children. Moving the root therefore moves the whole explosion.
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
                  // Keeps the component's default growth and duration, while the ring below sets
                  // its own.
                  flash.AddComponent<ExplosionFlash>();
                  GameObject& ring = engine.Create("BoomRing", &o.transform());
                  auto& r = ring.AddComponent<SpriteRenderer>();
                  r.sprite = Sprite::Ring;
                  r.size = {3.0f, 3.0f};
                  r.color = theme::Hex(0xFFFFFF, 0.8f);
                  r.sortingOrder = theme::kOrderFlash;
                  auto& rf = ring.AddComponent<ExplosionFlash>();
                  rf.growth = 2.6f;
                  // Shorter than the sparks' lifetime of 0.7, so the ring is over while sparks are
                  // still flying.
                  rf.seconds = 0.4f;
                  return o;
                }};
}

Prefab RowFlashTemplate() {
  return Prefab{"RowFlash", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("RowFlash");
                  auto& s = o.AddComponent<SpriteRenderer>();
                  s.sprite = Sprite::SoftCircle;
                  // Wider and higher than a row of five cells: 7.5 leaves 1.25 on each side, so
                  // the soft ends of the sprite fall outside the row and its cells stay brightly
                  // covered.
                  s.size = {7.5f, 1.9f};
                  s.color = Color{1, 1, 1, 0.85f};
                  s.sortingOrder = theme::kOrderFlash;
                  auto& f = o.AddComponent<RiseAndFade>();
                  f.seconds = 0.4f;
                  // Zero keeps the flash on its row, whereas the points below use the same
                  // component to move upward.
                  f.rise = 0;
                  f.growth = 1.35f;
                  f.hold = 0;
                  f.flash = true;
                  return o;
                }};
}

Prefab RowPointsTemplate() {
  return Prefab{"RowPoints", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("RowPoints");
                  auto& t = o.AddComponent<TextMesh>();
                  // The builder knows no score, so the text begins at zero.
                  t.text = "+0";
                  t.size = 1.25f;
                  t.bold = true;
                  t.color = theme::Hex(0xFFE27A);
                  t.outline = theme::kOutline;
                  t.outlineWidth = 4;
                  // One above the ordinary world text, so the points stay readable where the two
                  // overlap.
                  t.sortingOrder = theme::kOrderWorldText + 1;
                  auto& f = o.AddComponent<RiseAndFade>();
                  f.seconds = 0.95f;
                  f.rise = 2.2f;
                  f.hold = 0.55f;
                  return o;
                }};
}

// Builds the effect around the well's centre, so the root has to be placed there: the column
// extends equally up and down from it, and the sparks and the ring are offset from the same point.
Prefab WellBlastTemplate() {
  return Prefab{"WellBlast", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("WellBlast");
                  // A column of light over the whole well, and a shock ring from its floor.
                  auto& s = o.AddComponent<SpriteRenderer>();
                  s.sprite = Sprite::RoundRect;
                  s.cornerRadius = 0.6f;
                  // A well of 5 x 20 cells plus 0.2 on every side, so the light also covers the
                  // well's edges.
                  s.size = {5.4f, 20.4f};
                  s.color = theme::Hex(0xFFD27A, 0.75f);
                  s.sortingOrder = theme::kOrderFlash;
                  auto& f = o.AddComponent<RiseAndFade>();
                  f.seconds = 0.8f;
                  f.rise = 0;
                  f.hold = 0.1f;
                  // Three sources six cells apart spread the sparks along the column, 3 * 22 = 66
                  // in all, where a single source would leave the ends bare.
                  for (float y : {-7.0f, -1.0f, 5.0f}) {
                    GameObject& sparks = engine.Create("WellBlastSparks", &o.transform());
                    sparks.transform().localPosition = {0, y, 0};
                    auto& ps = sparks.AddComponent<ParticleSystem>();
                    // Runs on real time, as the ring below does with its own flag, so these parts
                    // keep moving while game time is slowed or stopped.
                    ps.useUnscaledTime = true;
                    ps.def = ParticleDef{.count = 22,
                                         .lifetime = 0.75f,
                                         .speedMin = 3,
                                         .speedMax = 9,
                                         .sizeStart = 0.6f,
                                         .sizeEnd = 0.05f,
                                         .gravity = 4,
                                         .color = theme::kFlame,
                                         .endColor = theme::kEmber.WithAlpha(0),
                                         .sprite = Sprite::SoftCircle,
                                         .sortingOrder = theme::kOrderParticles};
                  }
                  GameObject& ring = engine.Create("WellBlastRing", &o.transform());
                  // The floor lies 10 below the centre of a 20-cell well, so the ring starts 1.5
                  // above it.
                  ring.transform().localPosition = {0, -8.5f, 0};
                  auto& r = ring.AddComponent<SpriteRenderer>();
                  r.sprite = Sprite::Ring;
                  r.size = {4.0f, 4.0f};
                  r.color = theme::Hex(0xFFFFFF, 0.85f);
                  r.sortingOrder = theme::kOrderFlash;
                  auto& rf = ring.AddComponent<ExplosionFlash>();
                  rf.growth = 3.2f;
                  rf.seconds = 0.5f;
                  rf.realTime = true;
                  return o;
                }};
}

// Builds a single cell, the same size as a block, so a ghost piece needs one of these for each of
// its blocks. No colour is set, so the renderer's default stays until other code changes it.
Prefab GhostCellTemplate() {
  return Prefab{"GhostCell", [](Engine& engine) -> GameObject& {
                  GameObject& o = engine.Create("GhostCell");
                  auto& s = o.AddComponent<SpriteRenderer>();
                  s.sprite = Sprite::GhostBlock;
                  s.size = {1, 1};
                  s.sortingOrder = theme::kOrderGhost;
                  return o;
                }};
}

}  // namespace cw
