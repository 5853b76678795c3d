#!/bin/sh
# Both Motorola S directions on a 16,777,215-byte random image (the largest source the writer
# takes): zam against objcopy and the copy baseline.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-16777215}
SRC=$WORK/image.bin
random_image "$SRC" "$SIZE"
compare "Binary to Motorola S, $SIZE bytes" "$WORK/zam.mot" \
  "$ZAM" -q -t mot -o "$WORK/zam.mot" "$SRC" -- \
  objcopy -I binary -O srec "$SRC" "$WORK/objcopy.mot"

# The reader's source is the writer's output; the baseline reads it and writes the image.
SRC=$WORK/zam.mot
compare "Motorola S to binary, $(stat -c %s "$SRC") bytes of text" "$WORK/zam.bin" \
  "$ZAM" -q -o "$WORK/zam.bin" "$SRC" -- \
  objcopy -I srec -O binary "$SRC" "$WORK/objcopy.bin"
