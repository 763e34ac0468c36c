/*
 * Plays a headless game with the bot until enough pieces have locked, or runs the bot's own model
 * instead. Each pass of the main loop advances one frame, in which BotTap turns the current view
 * into input. The loop then reads GameStats: a finished game is added to the totals once, and a
 * running one is counted on top. Storage, engine, store and taps live in an inner block, so they
 * are gone before a temporary data folder is deleted.
 */
#include "app/bot_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "account/local_store.h"
#include "app/bot_eyes.h"
#include "app/replay_recorder.h"
#include "backend/headless.h"
#include "bot/simulation.h"
#include "core/tetris_block.h"
#include "flow/game_stats.h"
#include "flow/scene_ids.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/scenes.h"

namespace cw {

namespace {

namespace fs = std::filesystem;

// Frames of game without a piece locking after which the bot counts as stuck.
constexpr long kStuckFrames = 60 * 180;

std::string Clock(double seconds) {
  // Fractions of a second are cut off, not rounded: 65.9 gives "1:05" and 3725 gives "1:02:05".
  auto s = static_cast<long>(seconds);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

struct Totals {
  int levelsWon = 0, gameOvers = 0;
  long pieces = 0, score = 0, bombs = 0;
  // Indexed by well number, 1 to 4 for E, S, W and N; slot 0 stays zero.
  long rows[5] = {};
  int bestCombo = 0;
  // Sums every figure except the combo, where the longest of all the games is kept. Call it once
  // per game, or its pieces and rows count double.
  void Add(const GameStats::Figures& f) {
    pieces += f.pieces;
    score += f.score;
    bombs += f.bombs;
    for (int p = 1; p <= 4; ++p) rows[p] += f.rowsByWell[p];
    bestCombo = std::max(bestCombo, f.bestCombo);
  }
};

std::string Rows(const long (&rows)[5]) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "rows E %ld S %ld W %ld N %ld", rows[1], rows[2], rows[3],
                rows[4]);
  return buf;
}

void PrintSummary(std::ostream& out, const Totals& t, int level, double gameSeconds,
                  double wallSeconds, bool bombsAllowed) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "summary: %d levels won, playing level %d; %ld pieces, %ld points; %s; "
                "longest combo %d; %d game overs; %ld bombs%s; %s of game time in %.0f s\n",
                t.levelsWon, level, t.pieces, t.score, Rows(t.rows).c_str(), t.bestCombo,
                t.gameOvers, t.bombs, bombsAllowed ? "" : " (not allowed)",
                Clock(gameSeconds).c_str(), wallSeconds);
  out << buf;
}

int RunModel(const BotRunOptions& options, std::ostream& out) {
  bot::Planner planner;
  planner.depth = options.depth;
  // The planner is shown every shape before the simulation starts, so it need not meet them in
  // play first.
  for (const bot::Shape& s : bot::GameShapes()) planner.See(s);
  bot::SimulationResult r = bot::Simulate(planner, options.seed, options.pieces);
  out << "model: " << r.levelsWon << " levels won, playing level " << r.level << "; " << r.pieces
      << " pieces, " << r.score << " points, " << r.rows << " rows; " << r.gameOvers
      << " game overs\n";
  return 0;
}

}  // namespace

void BotTap::BeforeFrame(Engine& engine, double&, InputFrame& input) {
  // The view is taken before the frame runs, so the bot decides on the state the previous frame
  // left.
  player_.Act(LookAtGame(engine), input);
}

int RunBot(const BotRunOptions& options, std::ostream& out, std::ostream& err) {
  if (options.model) return RunModel(options, out);
  auto started = std::chrono::steady_clock::now();

  std::string dataDir;
  bool temporary = !options.dataDir;
  if (temporary) {
    std::string pattern = fs::temp_directory_path().string() + "/crosswell-bot-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer that ends in a null
    // character.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
      err << "crosswell: cannot create a temporary data folder\n";
      return 1;
    }
    dataDir = buf.data();
  } else {
    dataDir = *options.dataDir;
  }

  int status = 0;
  {
    Log log;
    log.echo = false;
    HeadlessBackend backend(1080, 1920);
    Audio audio(options.assetsDir, backend.audio());
    Storage storage(dataDir);
    StartGameStorage(storage, log);
    Prefs prefs(storage, &log);
    Engine engine(EngineDef{
        .seed = options.seed, .log = &log, .audio = &audio, .storage = &storage, .prefs = &prefs});
    TetrisBlock::ResetGrids();
    LocalStore store;
    store.Attach(engine);
    SetStorePlatform(&store);
    RegisterScenes(engine);
    BotTap bot(
        bot::PlayerOptions{.touch = options.touch, .bombs = options.bombs, .depth = options.depth});
    backend.taps.push_back(&bot);
    std::unique_ptr<ReplayRecorder> recorder;
    // Replays are written only to a folder the caller named; a temporary one is deleted at the
    // end. The recorder's tap comes after the bot's, so that it sees the bot's input.
    if (!temporary) {
      recorder = std::make_unique<ReplayRecorder>(
          ReplayRecorderDef{.storage = &storage, .recordedBy = "bot"});
      backend.taps.push_back(recorder.get());
    }
    // The scene loads before RunFrames has delivered any input, so the input state is begun with
    // an empty frame.
    InputFrame first;
    engine.input().Begin(first);
    engine.LoadSceneNow(kGameScene);

    Totals totals;
    int lastSerial = 0;
    // Starting at -1 makes even a first count of 0 differ, so the stuck counter begins from a
    // clean reset.
    long lastPieces = -1, stillFrames = 0;
    for (;;) {
      RunFrames(engine, backend, 1);
      // What the headless instruments keep for a reader (sound events, log lines) has none
      // here: let it go, so that a long game's memory is the game's own.
      backend.recording().events.clear();
      engine.audio().TakeRequests();
      log.TakeCaptured();
      GameStats* stats = GameStats::current.Get();
      if (!stats) continue;
      const GameStats::Summary* s = stats->summary();
      // A summary can stay up for many frames; its serial tells a new one from one already added.
      if (s && s->serial != lastSerial) {
        lastSerial = s->serial;
        totals.Add(s->game);
        (s->won ? totals.levelsWon : totals.gameOvers) += 1;
        if (!options.quiet) {
          long rows[5] = {0, s->game.rowsByWell[1], s->game.rowsByWell[2], s->game.rowsByWell[3],
                          s->game.rowsByWell[4]};
          char line[256];
          std::snprintf(line, sizeof line,
                        "level %3d %-4s %6d points %5d pieces  %s  longest combo %d  %s\n",
                        s->game.level, s->won ? "won" : "lost", s->game.score, s->game.pieces,
                        Rows(rows).c_str(), s->game.bestCombo,
                        Clock(engine.time().realtimeAsDouble()).c_str());
          out << line << std::flush;
        }
      }
      // Pieces of finished games plus those of the running one. With 120 in the totals and 30 in
      // play this is 150; once the summary is up, the 30 are in the totals and nothing is added,
      // so it is still 150.
      long placed = totals.pieces + (s ? 0 : stats->figures().pieces);
      if (placed >= options.pieces) break;
      if (placed != lastPieces) {
        lastPieces = placed;
        stillFrames = 0;
      } else if (++stillFrames > kStuckFrames) {
        // The frame limit of 10800 is reported as 180 s, at 60 frames to the second. The summary
        // is still printed after this, and the exit status is 1.
        err << "crosswell: the bot placed no piece for " << kStuckFrames / 60
            << " s of game time; stopping\n";
        status = 1;
        break;
      }
    }
    GameStats* stats = GameStats::current.Get();
    // The game cut short by the piece limit has no summary yet, so its figures are added here. One
    // with a summary was already added in the loop.
    if (stats && !stats->summary()) totals.Add(stats->figures());
    if (recorder) recorder->Finish();
    int level = 1;
    if (GameObject* o = engine.Find("Level"))
      if (auto* l = o->GetComponent<Level>()) level = l->levelNum;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    PrintSummary(out, totals, level, engine.time().realtimeAsDouble(), wall, options.bombs);
    const bot::Player::Counts& c = bot.player().counts();
    if (!options.quiet)
      out << "moves: " << c.slides << " slid, " << c.turns << " turned while resting, "
          << c.surprises << " not where the bot expected\n";
    // The store is a local of this block, so the global pointer to it is cleared before it is
    // destroyed.
    SetStorePlatform(nullptr);
  }
  if (temporary) {
    // A failed removal is ignored: it does not change the exit status.
    std::error_code ec;
    fs::remove_all(dataDir, ec);
  }
  return status;
}

}  // namespace cw
