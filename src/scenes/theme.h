// The game's colours, type sizes and control sizes, in one place. The seven piece colours are
// told apart at a glance also by players with the common forms of colour blindness (red-green
// either way, and blue-yellow), and they differ in lightness too.
#pragma once

#include "platform/math.h"

namespace cw::theme {

inline Color Hex(uint32_t rgb, float a = 1) {
  return Color::Hex(rgb, a);
}

inline const Color kBackgroundBottom = Hex(0x0E1526);
inline const Color kBackgroundTop = Hex(0x1B2440);
inline const Color kText = Hex(0xF4F6FB);
inline const Color kTextDim = Hex(0xC9D0E0);  // secondary text, opaque so it reads on blocks
inline const Color kAccent = Hex(0x56B4E9);
inline const Color kCard = Hex(0x1E2A47);  // opaque: only a card's own content reads on it
inline const Color kOutline = Hex(0x0B1020, 0.9f);
inline const Color kBetter = Hex(0x7EE2A8);        // a multiplier above 1
inline const Color kWorse = Hex(0xFF9486);         // a multiplier below 1
inline const Color kBadge = Hex(0x0B1020, 0.82f);  // the pill behind a multiplier, over blocks

// Piece colours, by template: I O T S Z J L.
inline const Color kPieceI = Hex(0x3BCDFC);  // sky blue
inline const Color kPieceO = Hex(0xFDD85F);  // yellow
inline const Color kPieceT = Hex(0xFF83A3);  // pink
inline const Color kPieceS = Hex(0x0F926C);  // green
inline const Color kPieceZ = Hex(0xEA3700);  // vermillion
inline const Color kPieceJ = Hex(0x5B51D0);  // indigo
inline const Color kPieceL = Hex(0xEEEEF2);  // white

// Colours of the bomb icons (not pieces).
inline const Color kFlame = Hex(0xF0A020);
inline const Color kEmber = Hex(0xE0561A);

// Type sizes in canvas units (a 1080-unit-wide screen; at 390 CSS px wide, 36 units are 13 px).
inline constexpr float kTextSmall = 36;   // captions, the smallest text anywhere
inline constexpr float kTextBody = 40;    // card text
inline constexpr float kTextButton = 46;  // button labels
inline constexpr float kTextTitle = 72;   // card titles

// Controls: every button is at least kTarget canvas units in both directions, and a canvas
// unit is never smaller than kMinUnitPoints points, so every control is at least 44 points
// (CSS px) on any screen, also on a small phone or one held sideways.
inline constexpr float kTarget = 140;
inline constexpr float kMinUnitPoints = 44.5f / kTarget;  // a little over, for rounding
inline constexpr float kCardMargin = 48;                  // text keeps this far from a card's edges
inline constexpr float kCardWidth = 840;

// World draw order.
inline constexpr int kOrderWell = 0;
inline constexpr int kOrderGrid = 1;
inline constexpr int kOrderIndicator = 2;
inline constexpr int kOrderGuide = 3;
inline constexpr int kOrderGhost = 4;
inline constexpr int kOrderTrail = 4;
inline constexpr int kOrderBlock = 5;
inline constexpr int kOrderFrame = 6;
inline constexpr int kOrderFlash = 8;
inline constexpr int kOrderParticles = 9;
inline constexpr int kOrderBadge = 19;  // under the world texts, over blocks and effects
inline constexpr int kOrderWorldText = 20;

}  // namespace cw::theme
