#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer; fuzz/) and runs them: every reader of a file from outside the
# program (save file, records, preferences, store profile, replay, WAV).
#   scripts/fuzz.sh --smoke                 each target over its seeds and for 2 seconds more,
#                                           the targets side by side
#   scripts/fuzz.sh [--seconds N] [--jobs J] [TARGET...]
#                                           each target (all by default) for N seconds (600) in
#                                           J processes (2)
# Seeds come from fuzz/corpus/TARGET (committed, read only); what a run finds to be new goes to
# build/fuzz/corpus/TARGET, a crashing input to build/fuzz/findings/TARGET/ (and the script
# fails), each run's output to build/fuzz/logs/TARGET.log (TARGET.smoke.log for --smoke). The
# line printed per target gives the inputs run and, at length, the time.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0 seconds=600 jobs=2 targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --seconds) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
# Every target by default: one source each, fuzz/NAME.cpp (each a target of fuzz/CMakeLists.txt).
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

scripts/deps.sh fuzz
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >&2

# The longest input worth trying, per target: past what the reader accepts, not much more.
max_len() {
  case "$1" in
    records_file_fuzz|replay_file_fuzz) echo 4096 ;;
    wav_file_fuzz) echo 8192 ;;
    *) echo 1024 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz_one TARGET: runs one target, says what it ran, and fails if it found a fault.
fuzz_one() {
  local t=$1
  local corpus=build/fuzz/corpus/$t findings=build/fuzz/findings/$t log=build/fuzz/logs/$t.log
  [ "$smoke" = 1 ] && log=build/fuzz/logs/$t.smoke.log
  mkdir -p "$corpus" "$findings" build/fuzz/logs
  local common=(-timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")"
                -artifact_prefix="$findings/" -print_final_stats=1)
  local run
  if [ "$smoke" = 1 ]; then
    # The seeds first (every one must pass), then a little of the fuzzer's own search.
    run=(build/fuzz/fuzz/"$t" "${common[@]}" -max_total_time=2 "$corpus" "fuzz/corpus/$t")
  else
    run=(build/fuzz/fuzz/"$t" "${common[@]}" -max_total_time="$seconds" -fork="$jobs"
         -ignore_crashes=0 "$corpus" "fuzz/corpus/$t")
  fi
  if "${run[@]}" >"$log" 2>&1; then
    local summary
    summary=$(grep -aE '^stat::number_of_executed_units|^#[0-9]+: cov:' "$log" |
              tail -1 || true)
    echo "fuzz: $t: ${summary:-ran} (log: $log)" >&2
  else
    echo "fuzz: $t FOUND A FAULT: see $log and $findings/" >&2
    tail -30 "$log" >&2
    return 1
  fi
}

# A smoke run is short and single-threaded per target: the targets run side by side. At length
# each target has its -fork processes, so they run one after another.
failed=0
if [ "$smoke" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    fuzz_one "$t" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for t in "${targets[@]}"; do fuzz_one "$t" || failed=1; done
fi
exit $failed
