#!/usr/bin/env bash
# A long game for leaks and growth: the bot plays PIECES pieces headless (release build) while
# the process's resident memory is sampled every INTERVAL seconds. Fails when memory keeps
# growing: the highest sample of the last quarter more than 16 MiB and 20 % above the median
# of the second quarter (the first quarter warms up). See docs/bot.md.
#   scripts/soak.sh [PIECES] [INTERVAL] [SEED]      defaults: 30000 pieces, 5 s, seed 1
set -euo pipefail
cd "$(dirname "$0")/.."
pieces=${1:-30000} interval=${2:-5} seed=${3:-1}

scripts/build_release.sh

log=$(mktemp)
trap 'rm -f "$log"' EXIT
build/release/src/crosswell bot --pieces "$pieces" --seed "$seed" --quiet > "$log" &
pid=$!
samples=()
start=$(date +%s)
echo "soak: $pieces pieces, resident memory every $interval s" >&2
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  if [ -n "$rss" ]; then
    samples+=("$rss")
    awk -v t="$(($(date +%s) - start))" -v k="$rss" \
      'BEGIN { printf "soak: %5d s  %7.1f MiB\n", t, k / 1024 }' >&2
  fi
  sleep "$interval"
done
wait "$pid"
cat "$log"

n=${#samples[@]}
if [ "$n" -lt 8 ]; then
  echo "soak: too few samples ($n) to judge growth; play more pieces or sample more often" >&2
  exit 0
fi
q=$((n / 4))
early=$(printf '%s\n' "${samples[@]:q:q}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
late=$(printf '%s\n' "${samples[@]:n-q:q}" | sort -n | tail -1)
echo "soak: median of the second quarter $((early / 1024)) MiB, highest of the last $((late / 1024)) MiB" >&2
if [ "$late" -gt $((early + 16384)) ] && [ "$late" -gt $((early * 12 / 10)) ]; then
  echo "soak: memory grows over the game" >&2
  exit 1
fi
echo "soak: memory stays flat" >&2
