#!/usr/bin/env bash
# Start-up of the programs: how long `crosswell --version` and a one-frame headless run take
# from exec to exit (hyperfine), how many shared libraries each program loads (ldd) and what
# the dynamic loader spends on them (LD_DEBUG=statistics). The goal: the headless program
# under 3 ms for both, loading no window library; the window program is measured beside it to
# show what those libraries cost. A measurement, never a test.
#   bench/startup.sh [PROGRAM]     (default: build/release/src/crosswell, built if missing)
#   RUNS=500 bench/startup.sh      more runs per command (default 200)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh bench

program=${1:-}
if [ -z "$program" ]; then
  scripts/build_release.sh
  program=build/release/src/crosswell
fi
[ -x "$program" ] || { echo "startup.sh: no program at $program" >&2; exit 2; }
program=$(realpath "$program")
window="$(dirname "$program")/crosswell-window"
runs=${RUNS:-200}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"op":"step","frames":1}' >"$work/one_frame.jsonl"

libraries() { ldd "$1" | grep -c '=>\|ld-linux' || true; }
loader() {
  LD_DEBUG=statistics "$@" 2>&1 >/dev/null |
    sed -nE 's/.*total startup time in dynamic loader: *([0-9]+) cycles.*/\1/p' | head -1
}

echo "== Shared libraries loaded, and the dynamic loader's start-up (cycles)"
printf '%-18s %9s %14s\n' program libraries loader_cycles
printf '%-18s %9s %14s\n' crosswell "$(libraries "$program")" "$(loader "$program" --version)"
if [ -x "$window" ]; then
  printf '%-18s %9s %14s\n' crosswell-window "$(libraries "$window")" \
    "$(loader "$window" --version)"
fi

echo
echo "== Start to exit ($runs runs each; the goal for crosswell: under 3 ms)"
commands=("$program --version" "$program run $work/one_frame.jsonl")
[ -x "$window" ] && commands+=("$window --version" "$window run $work/one_frame.jsonl")
(cd "$work" && hyperfine -N --warmup 20 --runs "$runs" --export-markdown "$work/times.md" \
  "${commands[@]}" >/dev/null)
sed -e "s|$work/||g" -e "s|$(dirname "$program")/||g" "$work/times.md"
