# Shared by the bench scripts: sourced, not run.
#   ZAM       the zam binary (default build/cli/zam)
#   BASELINE  the copy baseline (built here when missing)
#   WORK      a scratch folder, on tmpfs where there is one; removed on exit
#   RUNS      how many timed runs of each command (default 7); the median counts
#   BENCH_CPUS the processors to run on, for example 0-3 (default: any)
#   BENCH_PINNED the processors of compare()'s second pass (default 0-3; empty for none)
#   BENCH_NEW  1 adds a pass of compare() in which the outputs do not exist beforehand
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZAM=${ZAM:-$ROOT/build/cli/zam}
RUNS=${RUNS:-7}
[ -x "$ZAM" ] || { echo "build zam first (make build)" >&2; exit 1; }

if [ -d /dev/shm ] && [ -w /dev/shm ]; then BASE=/dev/shm; else BASE=${TMPDIR:-/tmp}; fi
WORK=$(mktemp -d "$BASE/zambench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

BASELINE=$WORK/copy_baseline
c++ -O2 -o "$BASELINE" "$ROOT/bench/copy_baseline.cpp"

# random_image FILE BYTES: reproducible random bytes
random_image() {
  python3 -c "import random,sys; random.seed(1); sys.stdout.buffer.write(random.randbytes($2))" >"$1"
}

# random_large_image FILE BYTES: reproducible random bytes made 16 MiB at a time, for images of
# gigabytes
random_large_image() {
  python3 -c "
import random, sys
r, out, left = random.Random(1), sys.stdout.buffer, $2
while left > 0:
    n = min(left, 16 << 20)
    out.write(r.randbytes(n))
    left -= n" >"$1"
}

# median_seconds CMD... [-- CMD...]...: the median wall time of RUNS runs of each command.
# With --spread first, each line also holds the first and third quartiles.
median_seconds() {
  if [ "${1:-}" = --spread ]; then shift; python3 "$ROOT/bench/timing.py" --spread "$RUNS" "$@"
  else python3 "$ROOT/bench/timing.py" "$RUNS" "$@"; fi
}

# peak_mib CMD...: the peak resident memory of one run, in MiB
peak_mib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {printf "%.1f\n", $2/1024}'
}

# ratio A B: A / B with two decimals
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }

# The processors of compare()'s second, pinned pass: BENCH_PINNED, by default 0-3 where the
# machine has four or more and the first pass is not pinned itself; empty for no pinned pass.
if [ -z "${BENCH_PINNED+set}" ]; then
  if [ -z "${BENCH_CPUS:-}" ] && [ "$(nproc)" -ge 4 ]; then BENCH_PINNED=0-3; else BENCH_PINNED=; fi
fi

# seconds_of "MEDIAN Q1 Q3": the median; spread_of: "Q1-Q3"
seconds_of() { echo "$1" | cut -d' ' -f1; }
spread_of() { echo "$1" | awk '{printf "%s-%s", $2, $3}'; }

# compare LABEL OUT_FILE ZAM_CMD... -- PEER_CMD...: times zam against a peer and the copy baseline
# for the same source ($SRC) and output size, and prints one report block. The three run as whole
# processes, round after round in a shuffled order (timing.py), so that the machine's load and
# the state one process leaves to the next fall on all three alike. Each replaces the output of
# its previous round, zam and the baseline alike by writing a new file and renaming it over the
# old one. The first pass runs on any processor (or on BENCH_CPUS), a second one pinned to
# BENCH_PINNED; BENCH_NEW=1 adds a pass in which every output is removed before each run, so
# that all three write a file that did not exist. Leaves the first pass's ratios in PEER_RATIO
# (peer / zam) and BASE_RATIO (zam / baseline) for goal(), the pinned pass's in PIN_PEER_RATIO and
# PIN_BASE_RATIO, and zam's time in zam_s.
compare() {
  label=$1; out=$2; shift 2
  # The zam command, quoted for eval; what follows the -- is the peer's.
  z=""; while [ "$1" != "--" ]; do z="$z '$1'"; shift; done; shift
  peer_name=$1
  eval "$z" >/dev/null 2>&1
  size=$(stat -c %s "$out")
  eval "set -- $z -- \"\$@\" -- \"\$BASELINE\" \"\$SRC\" \"\$WORK/baseline.out\" $size"
  times=$(median_seconds --spread "$@")
  zam_t=$(echo "$times" | sed -n 1p); zam_s=$(seconds_of "$zam_t")
  peer_t=$(echo "$times" | sed -n 2p); peer_s=$(seconds_of "$peer_t")
  base_t=$(echo "$times" | sed -n 3p); base_s=$(seconds_of "$base_t")
  eval "mem=\$(peak_mib $z)"
  PEER_RATIO=$(ratio "$peer_s" "$zam_s")
  BASE_RATIO=$(ratio "$zam_s" "$base_s")
  printf '%s\n' "$label"
  printf '  zam      %8ss (%s)   peak %s MiB\n' "$zam_s" "$(spread_of "$zam_t")" "$mem"
  printf '  peer     %8ss (%s)   (%s)\n' "$peer_s" "$(spread_of "$peer_t")" "$peer_name"
  printf '  baseline %8ss (%s)   (read source, write %s bytes)\n' "$base_s" \
    "$(spread_of "$base_t")" "$size"
  printf '  peer/zam %sx   zam/baseline %sx   (%s, median and quartiles of %s rounds)\n' \
    "$PEER_RATIO" "$BASE_RATIO" "${BENCH_CPUS:+pinned to $BENCH_CPUS}${BENCH_CPUS:-unpinned}" \
    "$RUNS"
  if [ -n "$BENCH_PINNED" ]; then
    other_pass "pinned to $BENCH_PINNED" env BENCH_CPUS="$BENCH_PINNED" \
      python3 "$ROOT/bench/timing.py" "$RUNS" "$@"
    PIN_PEER_RATIO=$PASS_PEER_RATIO
    PIN_BASE_RATIO=$PASS_BASE_RATIO
  fi
  if [ "${BENCH_NEW:-0}" = 1 ]; then
    # The zam command's -o names its output; the peer's output is its last word.
    peer_out=$(printf '%s\n' "$@" | sed -n '/^--$/,$p' | sed -n '2,/^--$/p' | grep -v '^--$' |
      tail -1)
    other_pass "new files" python3 "$ROOT/bench/timing.py" "$RUNS" "@rm=$out" \
      $(printf '%s\n' "$@" | sed -n '1,/^--$/p') "@rm=$peer_out" \
      $(printf '%s\n' "$@" | sed -n '/^--$/,$p' | sed -n '2,/^--$/p') \
      "@rm=$WORK/baseline.out" "$BASELINE" "$SRC" "$WORK/baseline.out" "$size"
  fi
}

# other_pass NAME TIMING_CMD...: one more pass of compare()'s three commands, one line; its ratios
# stay in PASS_PEER_RATIO and PASS_BASE_RATIO (the last pass's).
other_pass() {
  name=$1; shift
  t=$("$@")
  z=$(echo "$t" | sed -n 1p); p=$(echo "$t" | sed -n 2p); b=$(echo "$t" | sed -n 3p)
  PASS_PEER_RATIO=$(ratio "$p" "$z")
  PASS_BASE_RATIO=$(ratio "$z" "$b")
  printf '  %s: zam %ss, peer %ss, baseline %ss: peer/zam %sx   zam/baseline %sx\n' "$name" \
    "$z" "$p" "$b" "$PASS_PEER_RATIO" "$PASS_BASE_RATIO"
}

# goal TEXT VALUE OP LIMIT: one line saying whether VALUE OP LIMIT (OP is >= or <=) holds.
goal() {
  if python3 -c "import sys; v, l = $2, $4; sys.exit(0 if (v >= l if '$3' == '>=' else v <= l) else 1)"
  then verdict=holds; else verdict="does not hold"; fi
  printf '  goal: %s: %sx %s %sx: %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
