#!/bin/sh
# Small files start fast: each conversion of a 100 KiB random image (the size of most real
# firmware files) and of its Intel HEX and Motorola S, against cp copying the image, whose time
# is mostly a process's start. Whole processes in turn, as for the other scripts, with more
# rounds (RUNS_SMALL, default 101), since each takes a few milliseconds.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-102400}
RUNS=${RUNS_SMALL:-101}
SRC=$WORK/image.bin
random_image "$SRC" "$SIZE"
"$ZAM" -q -o "$WORK/image.hex" "$SRC" >/dev/null
"$ZAM" -q -t mot -o "$WORK/image.mot" "$SRC" >/dev/null
times=$(median_seconds cp "$SRC" "$WORK/copy.bin" -- \
  "$ZAM" -q -o "$WORK/out.hex" "$SRC" -- \
  "$ZAM" -q -t mot -o "$WORK/out.mot" "$SRC" -- \
  "$ZAM" -q -o "$WORK/out1.bin" "$WORK/image.hex" -- \
  "$ZAM" -q -o "$WORK/out2.bin" "$WORK/image.mot")
cp_s=$(echo "$times" | sed -n 1p)
echo "Conversions of a $SIZE-byte image, against cp of the image (${cp_s}s)"
n=2
for what in "Binary to Intel HEX" "Binary to Motorola S" "Intel HEX to binary" \
  "Motorola S to binary"; do
  s=$(echo "$times" | sed -n ${n}p)
  r=$(ratio "$s" "$cp_s")
  printf '  %-22s %8ss   zam/cp %sx\n' "$what" "$s" "$r"
  goal "$what of $SIZE bytes within 1.5x of cp's process time" "$r" "<=" 1.5
  n=$((n + 1))
done
