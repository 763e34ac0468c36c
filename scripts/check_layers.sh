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
  done < <(grep -HnE '^\s*#\s*include\s*[<"](SDL|emscripten)' "src/$dir"/*.h "src/$dir"/*.cpp \
           2>/dev/null || true)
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
  fail "$hit: includes name a path from a library's root, never with ../"
done < <(grep -rHnE --exclude-dir=node_modules '^\s*#\s*include\s*".*\.\./' src tests bench tools || true)

[ "$status" -eq 0 ] && echo "layers: the engine, the backends, the game and the bot keep to their own" >&2
exit "$status"
