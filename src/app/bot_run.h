// The bot at work: a frame tap that lets it play any engine's game through the frame's input
// (the window's `--bot`), and `crosswell bot`, which plays a headless game of a given number
// of pieces and prints a line per level and a summary: levels won, pieces, score, rows per
// well, game overs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "bot/player.h"
#include "platform/backend.h"

namespace cw {

// Looks at the game before every frame and adds the bot's input to it.
class BotTap : public FrameTap {
 public:
  explicit BotTap(bot::PlayerOptions options) : player_(options) {}
  void BeforeFrame(Engine& engine, double& realSeconds, InputFrame& input) override;
  bot::Player& player() { return player_; }

 private:
  bot::Player player_;
};

struct BotRunOptions {
  uint64_t seed = 1;
  long pieces = 1000;  // pieces to lock
  bool bombs = true;
  bool touch = false;  // play by touch instead of keys
  int depth = 3;
  std::optional<std::string> dataDir;  // kept, with replays of every game; else a fresh one
  std::string assetsDir;
  bool quiet = false;  // the summary only
  bool model = false;  // the bot's own model of the rules instead of the game (for tuning)
};

// Returns the exit status: 0 when the pieces were played, 1 when the bot got stuck.
int RunBot(const BotRunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cw
