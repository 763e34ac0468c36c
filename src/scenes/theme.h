// The game's colours and type sizes, in one place. The seven piece colours come from a palette
// that colour-blind players can tell apart and that also differs in lightness.
#pragma once

#include "platform/math.h"

namespace cw::theme {

inline Color Hex(uint32_t rgb, float a = 1) {
  return Color::Hex(rgb, a);
}

inline const Color kBackgroundBottom = Hex(0x0E1526);
inline const Color kBackgroundTop = Hex(0x1B2440);
inline const Color kText = Hex(0xF4F6FB);
inline const Color kTextDim = Hex(0xF4F6FB, 0.6f);
inline const Color kAccent = Hex(0x56B4E9);
inline const Color kCard = Hex(0x1E2A47, 0.92f);
inline const Color kOutline = Hex(0x0B1020, 0.9f);

// Piece colours, by template: I O T S Z J L.
inline const Color kPieceI = Hex(0x56B4E9);  // sky blue
inline const Color kPieceO = Hex(0xF0E442);  // yellow
inline const Color kPieceT = Hex(0xCC79A7);  // purple
inline const Color kPieceS = Hex(0x009E73);  // green
inline const Color kPieceZ = Hex(0xD55E00);  // vermillion
inline const Color kPieceJ = Hex(0x0072B2);  // blue
inline const Color kPieceL = Hex(0xE69F00);  // orange

// World draw order.
inline constexpr int kOrderWell = 0;
inline constexpr int kOrderGrid = 1;
inline constexpr int kOrderIndicator = 2;
inline constexpr int kOrderGuide = 3;
inline constexpr int kOrderTrail = 4;
inline constexpr int kOrderBlock = 5;
inline constexpr int kOrderFrame = 6;
inline constexpr int kOrderFlash = 8;
inline constexpr int kOrderParticles = 9;
inline constexpr int kOrderWorldText = 20;

}  // namespace cw::theme
