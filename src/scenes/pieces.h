// The piece templates (I O T S Z J L) and the clear-effect templates. Each piece is a root
// with TetrisBlock and one child per block, every block at a whole-unit offset from the
// origin, all within columns 0 to 4 when the origin stands at column 2, row 15.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace cw {

// The seven piece templates, in the order I O T S Z J L.
std::vector<Prefab> PieceTemplates();
// One block as pieces and scripted set-ups make it.
GameObject& MakeBlock(Engine& engine, Transform* parent, Vec3 localPosition, Color color);
// The clear effect: a burst of particles and a flash of light where a block was.
Prefab ParticleBurstTemplate();
Prefab LightFlashTemplate();
// The first bomb's explosion: a burst of sparks and a flash, on game time.
Prefab ExplosionTemplate();
// What a cleared row leaves besides its blocks' effects, on real time: a flash along the row
// and its points rising from it ("+16", written in when made).
Prefab RowFlashTemplate();
Prefab RowPointsTemplate();
// The second bomb's blast over the well it empties, on real time.
Prefab WellBlastTemplate();
// One cell of the ghost, the outline where the falling piece would land.
Prefab GhostCellTemplate();

}  // namespace cw
