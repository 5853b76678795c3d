# Shared by the bench scripts: sourced, not run.
#   ZAM       the zam binary (default build/cli/zam)
#   BASELINE  the copy baseline (built here when missing)
#   WORK      a scratch folder, on tmpfs where there is one; removed on exit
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

# median_seconds CMD...: the median wall time of RUNS runs of a command (hyperfine when there).
median_seconds() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --runs "$RUNS" --warmup 1 --export-json "$WORK/h.json" "$(printf '%s ' "$@")" \
      >/dev/null 2>&1
    python3 -c "import json; print('%.4f' % json.load(open('$WORK/h.json'))['results'][0]['median'])"
  else
    for _ in $(seq "$RUNS"); do
      /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1
    done | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  fi
}

# peak_mib CMD...: the peak resident memory of one run, in MiB
peak_mib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {printf "%.1f\n", $2/1024}'
}

# ratio A B: A / B with two decimals
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }

# compare LABEL OUT_FILE ZAM_CMD... -- PEER_CMD...: times zam against a peer and the copy baseline
# for the same source ($SRC) and output size, and prints one report block.
compare() {
  label=$1; out=$2; shift 2
  # The zam command, quoted for eval; what follows the -- is the peer's.
  z=""; while [ "$1" != "--" ]; do z="$z '$1'"; shift; done; shift
  eval "zam_s=\$(median_seconds $z)"
  peer_s=$(median_seconds "$@")
  eval "$z" >/dev/null 2>&1
  size=$(stat -c %s "$out")
  base_s=$(median_seconds "$BASELINE" "$SRC" "$WORK/baseline.out" "$size")
  eval "mem=\$(peak_mib $z)"
  printf '%s\n' "$label"
  printf '  zam      %8ss   peak %s MiB\n' "$zam_s" "$mem"
  printf '  peer     %8ss   (%s)\n' "$peer_s" "$1"
  printf '  baseline %8ss   (read source, write %s bytes)\n' "$base_s" "$size"
  printf '  peer/zam %sx   zam/baseline %sx\n' "$(ratio "$peer_s" "$zam_s")" "$(ratio "$zam_s" "$base_s")"
}
