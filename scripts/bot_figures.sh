#!/usr/bin/env bash
# The bot's figures: it plays SEEDS seeds of PIECES pieces each, with the bombs and without,
# and prints the level each game reached (the release build; see docs/bot.md).
#   scripts/bot_figures.sh [SEEDS] [PIECES] [JOBS]     defaults: 10 seeds, 10000 pieces, 4 jobs
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-10} pieces=${2:-10000} jobs=${3:-4}

scripts/build_release.sh
bin=build/release/src/crosswell
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for bombs in with without; do
  for seed in $(seq 1 "$seeds"); do
    flag=""
    [ "$bombs" = without ] && flag=--no-bombs
    echo "$bin bot --seed $seed --pieces $pieces --quiet $flag > $out/$bombs-$seed.txt"
  done
done | xargs -P "$jobs" -I{} sh -c '{}'

for bombs in with without; do
  echo "bombs $bombs: seed, levels won, level reached, points, game overs, bombs"
  total=0
  for seed in $(seq 1 "$seeds"); do
    line=$(grep '^summary:' "$out/$bombs-$seed.txt")
    won=$(echo "$line" | sed -E 's/summary: ([0-9]+) levels won.*/\1/')
    level=$(echo "$line" | sed -E 's/.*playing level ([0-9]+);.*/\1/')
    points=$(echo "$line" | sed -E 's/.* pieces, ([0-9]+) points;.*/\1/')
    overs=$(echo "$line" | sed -E 's/.*; ([0-9]+) game overs;.*/\1/')
    used=$(echo "$line" | sed -E 's/.*game overs; ([0-9]+) bombs.*/\1/')
    printf '  %2d  %4d  %4d  %8d  %3d  %2d\n' "$seed" "$won" "$level" "$points" "$overs" "$used"
    total=$((total + level))
  done
  echo "  mean level reached: $(awk -v t="$total" -v n="$seeds" 'BEGIN { printf "%.1f", t / n }')"
done
