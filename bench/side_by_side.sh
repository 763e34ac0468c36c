#!/usr/bin/env bash
# Runs the desktop build and ltris (Debian's SDL falling-block game) side by side under one
# virtual X display (Xvfb, software GL) and prints, for each, the time to its first frame, and
# the CPU seconds, CPU per wall second and peak memory (/usr/bin/time) of a fixed stretch on the
# start scene (ltris: its menu) and while playing (ltris: its demo game; Crosswell: level 2, the
# piece falling by itself). Figures are medians over the runs; the two programs run at the same
# time in each run, so a noisy machine weighs on both alike.
#
#   bench/side_by_side.sh [--seconds N] [--runs N] [--starts N] [--crosswell PATH]
#                         [--only start|play]
#
#   --seconds N      length of each side-by-side run (default 20)
#   --runs N         side-by-side runs of each kind; medians are printed (default 3)
#   --starts N       start-ups timed of each program (default 7)
#   --crosswell PATH the binary to measure (default: the release build, built first)
#   --only KIND      only the start-scene or only the playing runs (start-up is always timed)
#
# Installs what it needs first (scripts/deps.sh window, Debian's ltris, the X Damage headers for
# bench/window/first_frame.cpp, which times the first frame). Needs nothing on the screen:
# Xvfb runs on a display of its own and stops with the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
runs=3
starts=7
crosswell=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --starts) starts="$2"; shift 2 ;;
    --crosswell) crosswell="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "side_by_side.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case "$only" in ""|start|play) ;; *) echo "side_by_side.sh: --only start or play" >&2; exit 2 ;; esac
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 3 ]] || { echo "--seconds: 3 or more" >&2; exit 2; }
[[ "$runs" =~ ^[0-9]+$ && "$runs" -ge 1 ]] || { echo "--runs: 1 or more" >&2; exit 2; }
[[ "$starts" =~ ^[0-9]+$ && "$starts" -ge 1 ]] || { echo "--starts: 1 or more" >&2; exit 2; }

# ---- What it needs
scripts/deps.sh window
need=()
[ -x /usr/games/ltris ] || need+=(ltris)
[ -f /usr/include/X11/extensions/Xdamage.h ] || need+=(libxdamage-dev)
[ -f /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >&2
fi
if [ -z "$crosswell" ]; then
  [ -f build/release/CMakeCache.txt ] || cmake --preset release >&2
  cmake --build --preset release >&2
  crosswell=build/release/src/crosswell
fi
[ -x "$crosswell" ] || { echo "side_by_side.sh: no program at $crosswell" >&2; exit 2; }
crosswell=$(realpath "$crosswell")
mkdir -p build/side_by_side
watch=build/side_by_side/first_frame
if [ ! -x "$watch" ] || [ bench/window/first_frame.cpp -nt "$watch" ]; then
  g++ -O2 -o "$watch" bench/window/first_frame.cpp -lX11 -lXdamage
fi

# ---- A display of its own, and homes of their own (ltris keeps its settings in ~/.lgames)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "side_by_side.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"

fresh_data() {  # a data folder; with an argument, progress at that level
  local dir
  dir=$(mktemp -d "$work/data.XXXX")
  if [ -n "${1:-}" ]; then
    echo "{\"op\":\"progress\",\"levelNum\":$1}" | "$crosswell" run - --data-dir "$dir" >/dev/null
  fi
  echo "$dir"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# ---- Start-up: from the start of the program to its first picture on the screen
declare -A first=()
for i in $(seq "$starts"); do
  first[ltris]+="$("$watch" /usr/games/ltris 2>/dev/null | awk '{print $2}') "
  first[crosswell]+="$("$watch" "$crosswell" --data-dir "$(fresh_data)" 2>/dev/null |
    awk '{print $2}') "
done

# ---- Side by side: both started together, stopped together after $seconds
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }
side_by_side() {  # kind run -> "$work/<program>.<kind>.<run>" holding "user sys wall maxKB"
  local kind=$1 run=$2 args=()
  if [ "$kind" = play ]; then args=(--scene 1 --data-dir "$(fresh_data 2)" --seed 1); else
    args=(--data-dir "$(fresh_data)"); fi
  /usr/bin/time -f "%U %S %e %M" -o "$work/ltris.$kind.$run" \
    timeout -s TERM -k 3 "$seconds" /usr/games/ltris >/dev/null 2>&1 &
  local ltris_pid=$!
  /usr/bin/time -f "%U %S %e %M" -o "$work/crosswell.$kind.$run" \
    timeout -s TERM -k 3 "$seconds" "$crosswell" "${args[@]}" >/dev/null 2>&1 &
  local crosswell_pid=$!
  sleep 1.5
  if [ "$kind" = play ]; then
    click 160 267  # ltris, at the top left: New Game
    click 160 226  # Start Game (its default is the demo, which plays by itself)
  fi
  # The pointer rests in Crosswell's window (centred), which so keeps the keyboard focus.
  xdotool mousemove 1200 1000
  wait "$ltris_pid" "$crosswell_pid" || true
}
for kind in start play; do
  [ -n "$only" ] && [ "$only" != "$kind" ] && continue
  for i in $(seq "$runs"); do side_by_side "$kind" "$i"; done
done

# ---- Report: the median of each figure, the runs, and Crosswell's over ltris's
declare -A value=()
row() {  # label unit crosswell-runs ltris-runs
  local label=$1 unit=$2 c l
  c=$(tr ' ' '\n' <<<"$3" | grep . | median)
  l=$(tr ' ' '\n' <<<"$4" | grep . | median)
  printf '%-34s %9s %9s %7s   %-5s crosswell: %s; ltris: %s\n' "$label" "$c" "$l" \
    "$(awk -v c="$c" -v l="$l" 'BEGIN {if (l > 0) printf "%.2f", c / l; else print "-"}')" \
    "$unit" "${3% }" "${4% }"
}
figures() {  # program kind -> "cpu rate peak" lists
  local p=$1 kind=$2 cpu="" rate="" peak="" user sys wall kb
  for i in $(seq "$runs"); do
    # The last line: /usr/bin/time says first that timeout ended its program (status 124).
    read -r user sys wall kb < <(tail -n 1 "$work/$p.$kind.$i")
    cpu+="$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}') "
    rate+="$(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {printf "%.3f", (u + s) / w}') "
    peak+="$(awk -v k="$kb" 'BEGIN {printf "%.1f", k / 1024}') "
  done
  value[$p.$kind.cpu]=$cpu value[$p.$kind.rate]=$rate value[$p.$kind.peak]=$peak
}
echo
printf '%-34s %9s %9s %7s\n' "median of the runs" crosswell ltris ratio
row "start-up to first frame" ms "${first[crosswell]}" "${first[ltris]}"
for kind in start play; do
  [ -n "$only" ] && [ "$only" != "$kind" ] && continue
  label=$([ "$kind" = start ] && echo "start scene" || echo "playing")
  figures crosswell "$kind"
  figures ltris "$kind"
  row "$label: CPU seconds" s "${value[crosswell.$kind.cpu]}" "${value[ltris.$kind.cpu]}"
  row "$label: CPU per wall second" "" "${value[crosswell.$kind.rate]}" "${value[ltris.$kind.rate]}"
  row "$label: peak memory" MiB "${value[crosswell.$kind.peak]}" "${value[ltris.$kind.peak]}"
done
echo "(${seconds} s per run, ${runs} runs of each kind, ${starts} start-ups; Xvfb 1920x1080x24,"
echo " software GL, SDL_AUDIODRIVER=dummy; the two programs run at the same time)"
