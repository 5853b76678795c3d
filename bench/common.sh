# Shared by the bench scripts: sourced, not run.
#   ZAM       the zam binary (default build/cli/zam)
#   BASELINE  the copy baseline (built here when missing)
#   WORK      a scratch folder, on tmpfs where there is one; removed on exit
#   RUNS      how many timed runs of each command (default 7); the median counts
#   BENCH_CPUS the processors to run on, for example 0-3 (default: any)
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

# median_seconds CMD...: the median wall time of RUNS runs of a command.
median_seconds() { python3 "$ROOT/bench/timing.py" "$RUNS" "$@"; }

# peak_mib CMD...: the peak resident memory of one run, in MiB
peak_mib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {printf "%.1f\n", $2/1024}'
}

# ratio A B: A / B with two decimals
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }

# compare LABEL OUT_FILE ZAM_CMD... -- PEER_CMD...: times zam against a peer and the copy baseline
# for the same source ($SRC) and output size, and prints one report block. The three run in
# turn, round after round, so that the machine's load falls on them alike. Leaves the ratios in
# PEER_RATIO (peer / zam) and BASE_RATIO (zam / baseline) for goal().
compare() {
  label=$1; out=$2; shift 2
  # The zam command, quoted for eval; what follows the -- is the peer's.
  z=""; while [ "$1" != "--" ]; do z="$z '$1'"; shift; done; shift
  peer_name=$1
  eval "$z" >/dev/null 2>&1
  size=$(stat -c %s "$out")
  eval "set -- $z -- \"\$@\" -- \"\$BASELINE\" \"\$SRC\" \"\$WORK/baseline.out\" $size"
  times=$(median_seconds "$@")
  zam_s=$(echo "$times" | sed -n 1p)
  peer_s=$(echo "$times" | sed -n 2p)
  base_s=$(echo "$times" | sed -n 3p)
  eval "mem=\$(peak_mib $z)"
  PEER_RATIO=$(ratio "$peer_s" "$zam_s")
  BASE_RATIO=$(ratio "$zam_s" "$base_s")
  printf '%s\n' "$label"
  printf '  zam      %8ss   peak %s MiB\n' "$zam_s" "$mem"
  printf '  peer     %8ss   (%s)\n' "$peer_s" "$peer_name"
  printf '  baseline %8ss   (read source, write %s bytes)\n' "$base_s" "$size"
  printf '  peer/zam %sx   zam/baseline %sx\n' "$PEER_RATIO" "$BASE_RATIO"
}

# goal TEXT VALUE OP LIMIT: one line saying whether VALUE OP LIMIT (OP is >= or <=) holds.
goal() {
  if python3 -c "import sys; v, l = $2, $4; sys.exit(0 if (v >= l if '$3' == '>=' else v <= l) else 1)"
  then verdict=holds; else verdict="does not hold"; fi
  printf '  goal: %s: %sx %s %sx: %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
