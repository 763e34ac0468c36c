// Where the game's assets (sound clips, the window's icon) are found: in share/crosswell beside
// the program's own folder, wherever it is installed (bin/crosswell and share/crosswell/ under
// one prefix), and in the build tree, which lays them out the same way (src/crosswell and
// share/crosswell, a link to the source's assets/). No path of the checkout is built in.
#pragma once

#include <string>

namespace cw {

// The assets folder of the program at `executable`: `<its folder>/../share/crosswell` (as the
// build's install folders place them), or
// else `<its folder>/assets` (a folder that holds the program and its assets side by side).
// A folder counts when it holds Music/. Empty when neither does.
std::string AssetsDirFor(const std::string& executable);

// The assets folder of this program (found from /proc/self/exe). When there is none, says so
// on standard error and returns where an installed program looks, so that the game runs
// without its sounds.
std::string FindAssetsDir();

}  // namespace cw
