// What both scenes have: the main camera over the navy background, the progress record with its
// defaults before any save and its save manager, the sound manager, and the game manager.
#pragma once

namespace cw {

class Engine;
class Camera;
class Level;
class GameSaveManager;
class GameManager;

struct SceneBase {
  Camera& camera;
  Level& level;
  GameSaveManager& save;
  GameManager& manager;
};

SceneBase BuildSceneBase(Engine& engine);

}  // namespace cw
