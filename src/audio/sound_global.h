// The sound catalogue: the resource path of every sound of the game. Every sound request
// passes one of these; the clips live under assets/ with a .wav extension.
#pragma once

namespace cw {

struct SoundGlobal {
  static constexpr const char* BGM = "Music/BGM2";             // background music
  static constexpr const char* XuanZhuan = "Music/XuanZhuan";  // the spin reaction
  static constexpr const char* LuoDi = "Music/LuoDi";          // a piece lands
  static constexpr const char* ShiBai = "Music/ShiBai";        // the game is lost
  static constexpr const char* XiaoChu = "Music/XiaoChu";      // a row is cleared
  static constexpr const char* Win = "Music/XiaYiGuan";        // the level is won
  static constexpr const char* AnNiu = "Music/AnNiu";          // a menu button
  static constexpr const char* Fa = "Music/Fa";                // sideways into column 0
  static constexpr const char* So = "Music/So";                // column 1
  static constexpr const char* La = "Music/La";                // column 2
  static constexpr const char* Xi = "Music/Xi";                // column 3
  static constexpr const char* Do = "Music/Do";                // column 4
  static constexpr const char* Boom = "Music/Boom";            // the first bomb
  static constexpr const char* Boom2 = "Music/Boom2";          // the second bomb
};

}  // namespace cw
