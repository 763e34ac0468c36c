#!/usr/bin/env bash
# Checks the layer rules that the include roots of the build (src/CMakeLists.txt) cannot:
#   - the engine layer (src/platform) and the game folders name no SDL or emscripten header;
#   - the backends (src/backend) include only engine and backend headers of the project (the
#     web build compiles them beside the game, so its include root alone would not tell);
#   - scene content sits on top of the game: no other game folder includes scenes/ (what a rule
#     needs of a scene is handed down as a callback, wired in src/app);
#   - the bot (src/bot) includes only engine and bot headers, and names no SDL or emscripten
#     header: it sees what a player sees through the program, never the game's code; and
#     nothing but the program (src/app) and the tests includes the bot;
#   - one assembly of a game: only the game host (src/app/game_host.cpp) starts the game's
#     storage, registers the scenes, sets the process-wide store platform and empties the
#     static wells, in the program, the tests, the benchmarks, the tools and the fuzzers;
#   - the headless program links no window library: the program's files outside the window's
#     part (src/app/desktop.*, src/app/replay_window.*) include no SDL header and no SDL
#     backend, and src/CMakeLists.txt gives the headless targets no SDL library;
#   - the mix's loudness rules have one home, src/backend/loudness.json: neither the desktop's
#     mixer nor the page's limiter and sound library write a number of their own for them;
#   - the rasteriser's parts (src/platform/raster/: pixels, primitives, text, change tracking)
#     are its own: only they include each other's headers; everyone else uses platform/raster.h;
#   - no project include climbs out of its folder with "../".
set -euo pipefail
cd "$(dirname "$0")/.."

game_dirs=(core rules spawn flow save audio fx account scenes)
status=0
fail() {
  echo "layers: $1" >&2
  status=1
}

for dir in platform bot "${game_dirs[@]}"; do
  while IFS= read -r hit; do
    fail "$hit: the engine layer and the game see no SDL or browser header"
  done < <(grep -rHnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s*[<"](SDL|emscripten)' \
           "src/$dir" 2>/dev/null || true)
done
while IFS= read -r hit; do
  fail "$hit: a backend includes only platform/ and backend/ headers of the project"
done < <(grep -HnE '^\s*#\s*include\s*"' src/backend/*.h src/backend/*.cpp |
         grep -vE '#\s*include\s*"(platform|backend)/' || true)
for dir in "${game_dirs[@]}"; do
  [ "$dir" = scenes ] && continue
  while IFS= read -r hit; do
    fail "$hit: game rules never reach up into scene content (scenes/)"
  done < <(grep -HnE '^\s*#\s*include\s*"scenes/' "src/$dir"/*.h "src/$dir"/*.cpp 2>/dev/null || true)
done
while IFS= read -r hit; do
  fail "$hit: the bot includes only platform/ and bot/ headers of the project"
done < <(grep -HnE '^\s*#\s*include\s*"' src/bot/*.h src/bot/*.cpp 2>/dev/null |
         grep -vE '#\s*include\s*"(platform|bot)/' || true)
for dir in platform backend "${game_dirs[@]}"; do
  while IFS= read -r hit; do
    fail "$hit: only the program wires the bot in"
  done < <(grep -HnE '^\s*#\s*include\s*"bot/' "src/$dir"/*.h "src/$dir"/*.cpp 2>/dev/null || true)
done
# Calls only: the files that declare and define these functions are left out.
while IFS= read -r hit; do
  fail "$hit: only the game host (src/app/game_host.cpp) assembles a game"
done < <(grep -rHnE '\b(RegisterScenes|SetStorePlatform|ResetGrids|StartGameStorage)\s*\(' src tests bench tools fuzz |
         grep -vE '^src/(app/game_host\.cpp|scenes/scenes\.(h|cpp)|account/store_platform\.(h|cpp)|core/tetris_block\.(h|cpp)|save/game_save_manager\.(h|cpp)):' ||
         true)
window_files='^src/app/(desktop|replay_window)\.(h|cpp):'
while IFS= read -r hit; do
  fail "$hit: the headless program's files include no SDL header and no SDL backend"
done < <(grep -HnE '^\s*#\s*include\s*[<"](SDL|backend/sdl_)' src/app/*.h src/app/*.cpp |
         grep -vE "$window_files" || true)
for target in cw_app_headless crosswell; do
  if ! grep -qE "^\s*target_link_libraries\(${target}\b" src/CMakeLists.txt; then
    fail "src/CMakeLists.txt: no target_link_libraries(${target} ...) to check"
  elif sed -nE "/^\s*target_link_libraries\(${target}\b/,/\)/p" src/CMakeLists.txt |
       grep -E 'SDL|cw_sdl|cw_app\b|FONTCONFIG|PNG' >/dev/null; then
    fail "src/CMakeLists.txt: ${target} links a window library; the headless program must not"
  fi
done
while IFS= read -r hit; do
  fail "$hit: the loudness rules come from src/backend/loudness.json, not a number here"
done < <({ grep -HnE '\b(kLookaheadSeconds|kReleaseSeconds|kRepeatWindow|kCeiling)\s*=\s*[0-9.]' \
             src/backend/audio_mixer.h src/backend/audio_mixer.cpp
           grep -HnE '\b(CEILING|LOOKAHEAD|RELEASE|REPEAT[A-Z_]*)\s*=\s*[0-9.]|(attack|release)\.value\s*=\s*[0-9.]|(ceiling|lookaheadSeconds|releaseSeconds|repeatWindowSeconds)\s*:\s*[0-9.]' \
             src/backend/web_limiter.js src/backend/web_audio.js; } || true)
# The touch thresholds and the end-of-tap test have one home, platform/gesture.h: no other
# file divides the screen into swipe steps, or compares a touch's length with a tap's.
while IFS= read -r hit; do
  fail "$hit: swipe steps come from platform/gesture.h (PieceStep, HubStep)"
done < <(grep -rHnE '(screenWidth|screenHeight|screenPixels)(\(\))?\s*/\s*[0-9]' src \
         --include=*.h --include=*.cpp | grep -v '^src/platform/gesture\.h:' || true)
while IFS= read -r hit; do
  fail "$hit: whether a touch was a tap is gesture::EndsAsTap's to say"
done < <(grep -rHnE '(touchDuration|Duration|kLongestTap)\s*<|TouchPhase::Canceled\)\s*break' \
         src --include=*.h --include=*.cpp | grep -v '^src/platform/gesture\.h:' || true)
while IFS= read -r hit; do
  fail "$hit: only the rasteriser's own parts include platform/raster/ (use platform/raster.h)"
done < <(grep -rHnE '^\s*#\s*include\s*"platform/raster/' src tests bench tools |
         grep -v '^src/platform/raster/' || true)
while IFS= read -r hit; do
  fail "$hit: includes name a path from a library's root, never with ../"
done < <(grep -rHnE --exclude-dir=node_modules '^\s*#\s*include\s*".*\.\./' src tests bench tools || true)

[ "$status" -eq 0 ] && echo "layers: the engine, the backends, the game, the bot and the headless program keep to their own; one host assembles the game" >&2
exit "$status"
