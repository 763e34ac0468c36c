// What the game flow shows, for the tests of the flow and its panels.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "flow/game_manager.h"

namespace cw::testing {

// The panels of the game manager that are shown, by short name.
inline std::set<std::string> ShownPanels(const GameManager& gm) {
  const std::pair<const char*, const Ref<GameObject>*> panels[] = {
      {"background", &gm.backGroundObj},     {"gameOver", &gm.gameOverObj},
      {"pause", &gm.gamePauseObj},           {"win", &gm.gameWinObj},
      {"settings", &gm.gameSettingObj},      {"instructions", &gm.shuoMingShuObj},
      {"instructions2", &gm.shuoMingShuObj2}};
  std::set<std::string> out;
  for (auto [name, panel] : panels)
    if (*panel && (*panel)->activeSelf()) out.insert(name);
  return out;
}

}  // namespace cw::testing
