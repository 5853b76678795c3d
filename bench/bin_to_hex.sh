#!/bin/sh
# Binary to Intel HEX on a 64 MiB random image: zam against objcopy and the copy baseline.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-67108864}
SRC=$WORK/image.bin
random_image "$SRC" "$SIZE"
compare "Binary to Intel HEX, $SIZE bytes" "$WORK/zam.hex" \
  "$ZAM" -q -o "$WORK/zam.hex" "$SRC" -- \
  objcopy -I binary -O ihex "$SRC" "$WORK/objcopy.hex"
goal "Binary to Intel HEX within the copy baseline" "$BASE_RATIO" "<=" 1.0
