// The game scene (scene 1) and its HUD.
#pragma once

#include "platform/math.h"

namespace cw {

class Engine;
class GameManager;
class Level;

void BuildGameScene(Engine& engine);
// Where cell [column, row] of a well lies in the hub's own space (the hub turns; its children
// turn with it).
Vec3 WellCellInHub(int plane, float column, float row);
// The HUD and the panels of the game scene, wired to the game manager.
void BuildHud(Engine& engine, GameManager& gameManager, Level& level);

}  // namespace cw
