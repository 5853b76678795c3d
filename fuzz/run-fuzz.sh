#!/bin/sh
# Builds the libFuzzer programs with clang under AddressSanitizer and UBSan and runs each for a
# bounded time, all at once. New interesting inputs go to a corpus in the build folder, never
# into the committed one; a crash or a broken invariant leaves its input in the artifacts folder
# and makes the script fail.
#   FUZZ_TIME   seconds per target (default 60)
#   FUZZ_JOBS   parallel fuzzing processes per target (default 1)
#   FUZZ_BUILD  build folder (default build-fuzz)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
TIME=${FUZZ_TIME:-60}
JOBS=${FUZZ_JOBS:-1}
TARGETS="hex_to_bin mot_to_bin detect round_trip"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DZAM_FUZZ=ON -DZAM_TESTS=OFF -DZAM_GUI=OFF -DZAM_WERROR=ON
cmake --build "$BUILD" --target $(for t in $TARGETS; do printf 'zam_fuzz_%s ' "$t"; done)

# libFuzzer ends its processes without running their exit handlers, so the scratch folders of
# the targets go into one folder of this run, removed when the run ends.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SCRATCH_BASE=/dev/shm; else SCRATCH_BASE=${TMPDIR:-/tmp}; fi
ZAM_FUZZ_TMP=$(mktemp -d "$SCRATCH_BASE/zamfuzz-run.XXXXXX")
export ZAM_FUZZ_TMP
trap 'rm -rf "$ZAM_FUZZ_TMP"' EXIT INT TERM

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=""
for t in $TARGETS; do
  run=$BUILD/fuzz-run/$t
  mkdir -p "$run/corpus" "$run/artifacts"
  (
    cd "$run"
    # -jobs runs that many fuzzing processes side by side, each for the whole time.
    "$BUILD/fuzz/zam_fuzz_$t" -max_total_time="$TIME" -max_len=65536 -timeout=20 \
      -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$run/artifacts/" \
      $( [ -f "$ROOT/fuzz/$t.dict" ] && echo "-dict=$ROOT/fuzz/$t.dict" ) \
      $( [ "$JOBS" -gt 1 ] && echo "-jobs=$JOBS -workers=$JOBS" ) \
      "$run/corpus" "$ROOT/fuzz/corpus/$t" >"$run/log" 2>&1
  ) &
  pids="$pids $!"
done

status=0
for p in $pids; do wait "$p" || status=1; done
for t in $TARGETS; do
  run=$BUILD/fuzz-run/$t
  execs=$(cat "$run"/log "$run"/fuzz-*.log 2>"$ZAM_FUZZ_TMP/discarded" | awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}')
  found=$(ls "$run/artifacts" | wc -l)
  printf 'fuzz %-10s %10s executions in %ss x %s, %s artifacts\n' "$t" "$execs" "$TIME" "$JOBS" "$found"
  if [ "$found" -gt 0 ]; then
    status=1
    ls "$run/artifacts" | sed "s|^|  $run/artifacts/|"
    grep -h -m3 -E 'invariant violated|ERROR: |runtime error' "$run"/log "$run"/fuzz-*.log 2>"$ZAM_FUZZ_TMP/discarded" || true
  fi
done
exit $status
