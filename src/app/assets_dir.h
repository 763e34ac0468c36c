// Where the game's assets (sound clips) are found: beside the executable when installed,
// else in the source tree it was built from.
#pragma once

#include <string>

namespace cw {

std::string FindAssetsDir();

}  // namespace cw
