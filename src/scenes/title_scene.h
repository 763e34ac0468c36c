// The title scene (scene 0): the logo and a Play button that enters the game.
#pragma once

namespace cw {

class Engine;

void BuildTitleScene(Engine& engine);

}  // namespace cw
