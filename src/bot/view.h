// What the bot sees: what a player sees on the screen, and nothing more. The four wells'
// settled blocks, the falling piece and the next piece's shape, the multipliers and the combo
// as the labels show them, the points still needed, the bomb counts on their badges, which
// panel is up and where the shown buttons are. No seed, no hidden queue of pieces, no timers.
// The program fills it from the game each frame (app/bot_eyes.h); the bot only reads it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cw::bot {

// Plane numbers of the wells, as the game names them: 1 E, 2 S, 3 W, 4 N. A turn of the hub
// makes the next well of the cycle N, W, S, E the active one (4 -> 3 -> 2 -> 1 -> 4).
inline constexpr int kWells = 4;
inline constexpr int kColumns = 5;
inline constexpr int kRows = 20;
inline constexpr int kTopRow = 10;  // a lock that leaves a block above this row loses the game

struct Cell {
  int column = 0, row = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct View {
  int screenWidth = 1080, screenHeight = 1920;  // pixels
  bool startScene = false;                      // the title screen is up
  bool gameScene = false;                       // the game is up

  // ---- The board -------------------------------------------------------------------------
  // Occupied cells of each well by plane (index 1 to 4), a bit per column (bit c: column c),
  // row 0 at the bottom.
  std::array<std::array<uint8_t, kRows>, kWells + 1> wells{};
  int plane = 4;         // the active well, whose centre line is shown
  bool turning = false;  // the hub is turning
  bool pieceFalling = false;
  uint64_t pieceId = 0;        // changes with every new falling piece
  std::vector<Cell> piece;     // its blocks: nearest whole column and row in the active well
  bool pieceDropping = false;  // it falls in drop mode (its trails show)
  std::vector<Cell> preview;   // the next piece's blocks, relative to one another

  // ---- The numbers shown -------------------------------------------------------------------
  float coefficients[kWells + 1] = {0, 1, 1, 1, 1};  // by plane, as the labels read ("X1.3")
  int combo = 1;                                     // 1 when no combo label is shown
  int level = 1;
  int pointsToGo = 0;
  int bombs = 0, bombs2 = 0;  // the counts on the two bomb buttons

  // ---- Panels and buttons ----------------------------------------------------------------
  bool instructions = false, instructions2 = false, paused = false, settings = false;
  bool won = false, lost = false;
  bool signIn = false;  // the store's sign-in sheet is up
  bool underAge = false;
  // The shown buttons that a finger can reach, by name, at their centre in input points
  // (origin bottom left, y up).
  std::map<std::string, Vec2> buttons;
  // A point of the game area that no button or panel covers: where a tap turns the hub.
  Vec2 freePoint{540, 900};
};

}  // namespace cw::bot
