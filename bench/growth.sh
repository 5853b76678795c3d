#!/bin/sh
# How cost grows with the source: time and peak memory of zam, objcopy and srec_cat for random
# images of 1 MiB, 16 MiB, 256 MiB, 1 GiB and 4 GiB, in each direction that the format allows
# (zam's Motorola S is limited to 16 MiB: its binary sources to 16,777,215 bytes, its images to
# the 16 MiB address space). Prints a Markdown table; bench/README.md holds the last one.
#   SIZES        the image sizes in bytes (default the five above)
#   PEER_TIMEOUT seconds after which a peer's run is stopped and shown as not finished (300)
#   PEER_MAX     the largest image a peer runs on (default 1 GiB: objcopy and srec_cat hold the
#                whole image in memory, and beside 14 GB of files in tmpfs a 4 GiB one would put
#                the machine out of memory)
#   RUNS         rounds for the sizes up to 16 MiB, whose single runs are too short to trust
#                (default 5; the median counts); larger sizes run once
# The files stay in tmpfs while the machine has room for them there (the 4 GiB round needs
# about 14 GB, and 4 GB are kept spare); otherwise the round runs in LARGE_DIR (default /tmp), on
# disk. GROWTH_DIR names the folder for every round instead.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZAM=${ZAM:-$ROOT/build/cli/zam}
[ -x "$ZAM" ] || { echo "build zam first (make build)" >&2; exit 1; }
SIZES=${SIZES:-1048576 16777216 268435456 1073741824 4294967296}
PEER_TIMEOUT=${PEER_TIMEOUT:-300}
PEER_MAX=${PEER_MAX:-1073741824}
RUNS=${RUNS:-5}
MOT_MAX=16777215
BASELINE=$(mktemp "${TMPDIR:-/tmp}/copy_baseline.XXXXXX")
c++ -O2 -o "$BASELINE" "$ROOT/bench/copy_baseline.cpp"

# sum_of FILE: the 40-bit sum of a binary image's bytes, as zam info gives it
sum_of() { "$ZAM" info -f bin "$1" | awk '$1 == "sum:" {print $2}'; }

available_kib() { awk '/MemAvailable/ {print $2}' /proc/meminfo; }

# measure OUT CMD...: "SECONDS PEAK_MIB" of the command, which writes OUT: the peak resident
# memory of a first run, then its wall time (timing.py: the median of RUNS runs up to 16 MiB, a
# single run beyond); "- -" when it failed or ran out of time. OUT goes between the two, so that
# a large output is written as a new file, with no earlier one of gigabytes to free.
measure() {
  out=$1; shift
  runs=1
  [ "$size" -le 16777216 ] && runs=$RUNS
  timeout "$limit" /usr/bin/time -f '%M' -o "$WORK/mem.txt" "$@" >/dev/null 2>&1 ||
    { echo "- -"; return; }
  mem=$(awk '{printf "%.1f", $1 / 1024}' "$WORK/mem.txt")
  rm -f "$out"
  if [ "$runs" -gt 1 ]; then
    t=$(timeout "$limit" python3 "$ROOT/bench/timing.py" "$runs" "$@") || { echo "- -"; return; }
  else
    t=$(timeout "$limit" python3 -c "
import subprocess, sys, time
s = time.perf_counter()
sys.exit(subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
         or print('%.4f' % (time.perf_counter() - s)))" "$@") || { echo "- -"; return; }
  fi
  echo "$t $mem"
}

# row LABEL: runs zam and, up to PEER_MAX, the peers; $zam_cmd, $objcopy_cmd and $srec_cmd hold
# the commands (empty: that peer has no such conversion), $zam_out zam's output, which goes
# unless $keep is 1 (the next row reads it). Every output goes as soon as it is measured, so that
# the files of a round take little more than its source and one output at a time.
row() {
  limit=36000
  z=$(measure "$zam_out" $zam_cmd)
  # The copy baseline (bench/README.md) for the same source and output size: what the machine
  # and its file system take at least, which is what bends the line on disk.
  b=$(measure base.out "$BASELINE" "$(echo $zam_cmd | awk '{print $NF}')" base.out \
    "$(stat -c %s "$zam_out")")
  rm -f base.out
  [ "${keep:-0}" = 1 ] || rm -f "$zam_out"
  o="- -"; s="- -"
  if [ "$size" -le "$PEER_MAX" ]; then
    limit=$PEER_TIMEOUT
    [ -n "$objcopy_cmd" ] && o=$(measure peer.out $objcopy_cmd)
    rm -f peer.out
    [ -n "$srec_cmd" ] && s=$(measure peer.out $srec_cmd)
    rm -f "$WORK/peer.out"
  fi
  cell() { set -- $1; if [ "$1" = - ]; then echo "$2"; else printf '%s s, %s MiB' "$(secs "$1")" "$2"; fi; }
  oc=$(cell "$o"); sc=$(cell "$s")
  [ "$oc" = - ] && [ "$size" -gt "$PEER_MAX" ] && oc="not run"
  [ "$sc" = - ] && [ "$size" -gt "$PEER_MAX" ] && sc="not run"
  [ "$oc" = - ] && oc="did not finish in $PEER_TIMEOUT s"
  [ "$sc" = - ] && sc="did not finish in $PEER_TIMEOUT s"
  zs=$(echo "$z" | cut -d' ' -f1)
  per=$(python3 -c "print('%.2f' % ($zs / ($size / 1048576.0) * 1000))" 2>/dev/null || echo -)
  printf '| %s | %s | %s s | %s ms | %s MiB | %s s | %s | %s |\n' "$1" "$(human "$size")" \
    "$(secs "$zs")" "$per" "$(echo "$z" | cut -d' ' -f2)" "$(secs "$(echo "$b" | cut -d' ' -f1)")" \
    "$oc" "$sc"
}

# secs SECONDS: three significant digits
secs() { python3 -c "print('%.3g' % $1)"; }

human() {
  if [ "$1" -ge 1073741824 ]; then echo "$(($1 >> 30)) GiB"; else echo "$(($1 >> 20)) MiB"; fi
}

echo "| conversion | image | zam | zam per MiB | zam peak | copy baseline | objcopy | srec_cat |"
echo "|---|---|---|---|---|---|---|---|"
for size in $SIZES; do
    # Room for the round in tmpfs: the image, zam's Intel HEX (2.41 bytes a byte) and, where the
  # peers run, objcopy's (2.81), with 2 GB spare.
  # The largest moment: the image beside an Intel HEX (2.81 bytes a byte for objcopy's), and a
  # peer holding the image in memory; a third more is kept free.
  need_kib=$((size / 1024 * 48 / 10 + 2097152))
  [ "$size" -gt "$PEER_MAX" ] && need_kib=$((size / 1024 * 34 / 10 + 4194304))
  if [ -n "${GROWTH_DIR:-}" ]; then
    base=$GROWTH_DIR
  elif [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(available_kib)" -gt "$need_kib" ]; then
    base=/dev/shm
  else
    base=${LARGE_DIR:-/tmp}
    echo "(the $(human "$size") round runs on disk, in $base)" >&2
  fi
  WORK=$(mktemp -d "$base/zamgrowth.XXXXXX")
  trap 'rm -rf "$WORK" "$BASELINE"' EXIT INT TERM
  cd "$WORK"
  head -c "$size" /dev/urandom >image.bin
  want=$(sum_of image.bin)

  # The readers' source is objcopy's Intel HEX, which all three read alike (srec_cat takes a
  # type-02 record after a type-04 one as the whole base, so it misreads zam's files of 1 MiB
  # and more).
  # Past PEER_MAX only zam runs, and reads its own Intel HEX back.
  reader_src=zam.hex
  [ "$size" -le "$PEER_MAX" ] && reader_src=objcopy.hex
  zam_cmd="$ZAM -q -o zam.hex image.bin"; zam_out=zam.hex; keep=0
  [ "$reader_src" = zam.hex ] && keep=1
  objcopy_cmd="objcopy -I binary -O ihex image.bin peer.out"
  srec_cmd="srec_cat image.bin -binary -o peer.out -intel"
  row "Binary to Intel HEX"
  if [ "$size" -le "$MOT_MAX" ] || [ "$size" -eq 16777216 ]; then
    # Motorola S: the image one byte short of 16 MiB at most.
    msize=$size
    [ "$msize" -gt "$MOT_MAX" ] && msize=$MOT_MAX
    head -c "$msize" image.bin >mot.bin
    zam_cmd="$ZAM -q -t mot -o zam.mot mot.bin"; zam_out=zam.mot; keep=1
    objcopy_cmd="objcopy -I binary -O srec mot.bin peer.out"
    srec_cmd="srec_cat mot.bin -binary -o peer.out -motorola"
    row "Binary to Motorola S"
    zam_cmd="$ZAM -q -o back.bin zam.mot"; zam_out=back.bin; keep=1
    objcopy_cmd="objcopy -I srec -O binary zam.mot peer.out"
    srec_cmd="srec_cat zam.mot -motorola -o peer.out -binary"
    row "Motorola S to binary"
    cmp -s -n "$msize" back.bin mot.bin ||
      echo "Motorola S round trip of $(human "$size") differs" >&2
    rm -f mot.bin zam.mot back.bin
  fi
  [ "$reader_src" = objcopy.hex ] && objcopy -I binary -O ihex image.bin objcopy.hex
  # The image goes before the reader runs, so that the round never holds three large files.
  rm -f image.bin
  [ "$reader_src" = zam.hex ] || rm -f zam.hex
  zam_cmd="$ZAM -q -o back.bin $reader_src"; zam_out=back.bin; keep=1
  objcopy_cmd="objcopy -I ihex -O binary $reader_src peer.out"
  srec_cmd="srec_cat $reader_src -intel -o peer.out -binary"
  row "Intel HEX to binary"
  got=$(sum_of back.bin)
  [ "$got" = "$want" ] || echo "Intel HEX round trip of $(human "$size"): sum $got, not $want" >&2
  cd /
  rm -rf "$WORK"
done
