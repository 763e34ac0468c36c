// The start scene (scene 0): the logo, the Play control, the store account login with its
// prompt, indicator and logout control, and the under-age panel.
#pragma once

namespace cw {

class Engine;

void BuildStartScene(Engine& engine);

}  // namespace cw
