#!/bin/sh
# Both Motorola S directions on a 16,777,215-byte random image (the largest source the writer
# takes): zam against objcopy and the copy baseline. The reader is timed on objcopy's S-records
# of the image (S2 records of 16 bytes), and on ours (S2 records of 32 bytes).
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-16777215}
SRC=$WORK/image.bin
random_image "$SRC" "$SIZE"
compare "Binary to Motorola S, $SIZE bytes" "$WORK/zam.mot" \
  "$ZAM" -q -t mot -o "$WORK/zam.mot" "$SRC" -- \
  objcopy -I binary -O srec "$SRC" "$WORK/objcopy.mot"
goal "Binary to Motorola S within the copy baseline" "$BASE_RATIO" "<=" 1.0

objcopy -I binary -O srec "$SRC" "$WORK/objcopy.mot"
for writer in objcopy zam; do
  SRC=$WORK/$writer.mot
  compare "Motorola S to binary, $(stat -c %s "$SRC") bytes of text written by $writer" \
    "$WORK/zam.bin" "$ZAM" -q -o "$WORK/zam.bin" "$SRC" -- \
    objcopy -I srec -O binary "$SRC" "$WORK/objcopy.bin"
  if [ "$writer" = objcopy ]; then
    goal "Motorola S to binary at least 8x faster than objcopy" "$PEER_RATIO" ">=" 8
    if [ -n "$BENCH_PINNED" ]; then goal "the same, pinned to $BENCH_PINNED" "$PIN_PEER_RATIO" ">=" 8; fi
  fi
  goal "Motorola S (written by $writer) to binary within 1.2x of the copy baseline" \
    "$BASE_RATIO" "<=" 1.2
  if [ -n "$BENCH_PINNED" ]; then goal "the same, pinned to $BENCH_PINNED" "$PIN_BASE_RATIO" "<=" 1.2; fi
done
