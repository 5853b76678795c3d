#!/bin/sh
# Large-scale checks, too slow for CI: Binary to Intel HEX and back on a 2 GiB and a 4 GiB sparse
# source, and Intel HEX whose data lie at the top of the 4 GiB space. Each check reports its
# wall time and peak memory and verifies the result. The multi-GiB files go to a folder on disk
# (LARGE_DIR, default under /tmp; about 19 GB free are needed for the 4 GiB round trip: its
# Intel HEX, the Intel HEX reader's work file and the image back) and are deleted as soon as
# they are checked.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZAM=${ZAM:-$ROOT/build/cli/zam}
[ -x "$ZAM" ] || { echo "build zam first (make build)" >&2; exit 1; }
WORK=$(mktemp -d "${LARGE_DIR:-/tmp}/zamlarge.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"  # the Intel HEX reader keeps its work file in the destination's folder
fail=0

# timed LABEL CMD...: runs a command under /usr/bin/time -v and prints its wall time and peak
# resident memory; the command's output goes to out.txt and err.txt.
timed() {
  label=$1; shift
  if ! /usr/bin/time -v -o time.txt "$@" >out.txt 2>err.txt; then
    echo "  $label FAILED:" >&2; cat err.txt >&2; fail=1
  fi
  awk -v l="$label" -F': ' '/Elapsed \(wall clock\)/ {t = $2} /Maximum resident/ {m = $2}
    END {printf "  %-34s %10s   peak %7.1f MiB\n", l, t, m / 1024}' time.txt
}

# A sparse source with some data at its start, in its middle and at its end.
sparse_source() {
  rm -f src.bin
  truncate -s "$1" src.bin
  for at in 0 $(($1 / 2 - 1000)) $(($1 - 4096)); do
    head -c 4096 /dev/urandom | dd of=src.bin bs=4096 seek="$at" oflag=seek_bytes conv=notrunc \
      status=none
  done
}

for size in 2147483648 4294967296; do
  echo "round trip of a sparse $((size >> 30)) GiB binary image"
  sparse_source "$size"
  timed "Binary to Intel HEX" "$ZAM" -q -o src.hex src.bin
  printf '  %-34s %10s bytes\n' "Intel HEX written" "$(stat -c %s src.hex)"
  timed "Intel HEX to binary" "$ZAM" -q -o back.bin src.hex
  rm -f src.hex
  if cmp -s src.bin back.bin; then echo "  round trip identical"; else echo "  ROUND TRIP DIFFERS" >&2; fail=1; fi
  leftover=$(ls -A | grep -cv '^src\.bin$\|^back\.bin$\|^out\.txt$\|^err\.txt$\|^time\.txt$' || true)
  [ "$leftover" -eq 0 ] || { echo "  $leftover files left behind" >&2; fail=1; }
  rm -f src.bin back.bin
done

echo "Intel HEX with data at the top of the 4 GiB space (type-04 FFFF, data at FFF0)"
python3 - <<'PY'
def rec(t, a, data):
    b = bytes([len(data), a >> 8, a & 255, t]) + bytes(data)
    return ':' + (b + bytes([-sum(b) & 255])).hex().upper() + '\r\n'
with open('top.hex', 'w', newline='') as f:
    f.write(rec(0, 0, range(16)) + rec(4, 0, [0xFF, 0xFF]) + rec(0, 0xFFF0, range(0xF0, 0x100))
            + ':00000001FF\r\n')
with open('over.hex', 'w', newline='') as f:
    f.write(rec(4, 0, [0xFF, 0xFF]) + rec(0, 0xFFF8, range(16)) + ':00000001FF\r\n')
PY
timed "Intel HEX to binary" "$ZAM" -q -o top.bin top.hex
want_sum=$(python3 -c "print('%010X' % (sum(range(16)) + sum(range(0xF0, 0x100))))")
grep -q "$want_sum" out.txt || { echo "  the sum is not $want_sum" >&2; fail=1; }
python3 -c "open('lo', 'wb').write(bytes(range(16))); open('hi', 'wb').write(bytes(range(0xF0, 0x100)))"
if [ "$(stat -c %s top.bin)" -eq 4294967296 ] && head -c 16 top.bin | cmp -s - lo &&
   [ "$(tail -c +17 top.bin | head -c $((4294967296 - 32)) | tr -d '\377' | wc -c)" -eq 0 ] &&
   tail -c 16 top.bin | cmp -s - hi
then
  echo "  4 GiB image: data at 0 and at FFFFFFF0, 0xFF between, sum $want_sum"
else
  echo "  THE TOP-OF-SPACE IMAGE IS WRONG" >&2; fail=1
fi
rm -f top.bin
if "$ZAM" -q -o over.bin over.hex >/dev/null 2>err.txt; then
  echo "  a record past the top was accepted" >&2; fail=1
else
  echo "  a record past the top is refused: $(head -1 err.txt)"
fi
[ ! -e over.bin ] && [ "$(ls | grep -c '^~\[' || true)" -eq 0 ] ||
  { echo "  files left after the refusal" >&2; fail=1; }
exit $fail
