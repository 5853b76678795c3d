#!/bin/sh
# Both writers with the settings, on the bench's random images: Intel HEX at 0x08000000 in the
# linear layout and with 16 bytes a record, Motorola S at 0x08000000 (S3 records); objcopy
# writes the same addresses with --change-addresses.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-67108864}
SRC=$WORK/image.bin
random_image "$SRC" "$SIZE"
compare "Binary to Intel HEX at 0x08000000, linear, $SIZE bytes" "$WORK/zam.hex" \
  "$ZAM" -q -b 0x08000000 --linear -o "$WORK/zam.hex" "$SRC" -- \
  objcopy -I binary -O ihex --change-addresses 0x08000000 "$SRC" "$WORK/objcopy.hex"
compare "Binary to Intel HEX, 16 bytes a record, $SIZE bytes" "$WORK/zam.hex" \
  "$ZAM" -q --record-length 16 -o "$WORK/zam.hex" "$SRC" -- \
  objcopy -I binary -O ihex "$SRC" "$WORK/objcopy.hex"

SIZE=16777215
random_image "$SRC" "$SIZE"
compare "Binary to Motorola S at 0x08000000 (S3), $SIZE bytes" "$WORK/zam.mot" \
  "$ZAM" -q -t mot -b 0x08000000 -o "$WORK/zam.mot" "$SRC" -- \
  objcopy -I binary -O srec --change-addresses 0x08000000 "$SRC" "$WORK/objcopy.mot"
