// The game scene (scene 1) and its HUD.
#pragma once

#include "platform/math.h"

namespace cw {

class Engine;
class GameManager;
class Level;
class SpawnTetromino;
class GameSaveManager;

void BuildGameScene(Engine& engine);
// Where cell [column, row] of a well lies in the hub's own space (the hub turns; its children
// turn with it).
Vec3 WellCellInHub(int plane, float column, float row);
// The HUD and the panels of the game scene, wired to the game manager; the bomb buttons act on
// the spawner's well and save through the save manager.
void BuildHud(Engine& engine, GameManager& gameManager, Level& level, SpawnTetromino& spawner,
              GameSaveManager& save);

}  // namespace cw
