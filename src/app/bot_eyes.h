// The bot's eyes: fills the bot's view (bot/view.h) with what the screen shows now, read from
// the game's objects: the settled blocks of the wells, the falling piece's blocks, the preview's
// blocks, the labels (multipliers, combo, points to go, bomb counts), the panels that are up and
// where the shown buttons are. Nothing the player cannot see goes in.
#pragma once

#include "bot/view.h"

namespace cw {

class Engine;

bot::View LookAtGame(Engine& engine);

}  // namespace cw
