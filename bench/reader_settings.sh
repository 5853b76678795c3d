#!/bin/sh
# Both readers with the settings, on the bench's random images placed at 0x08000000 as objcopy
# writes them (--change-addresses; Intel HEX with a type-05 start address, S-records with S3 and
# S7): zam -a -b 0x08000000 against objcopy, the copy baseline and zam on the same image at
# address 0 without options.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-67108864}
IMG=$WORK/image.bin
random_image "$IMG" "$SIZE"

SRC=$WORK/plain.hex
objcopy -I binary -O ihex "$IMG" "$SRC"
compare "Intel HEX to binary, $SIZE bytes at 0, no options" "$WORK/out.bin" \
  "$ZAM" -q -o "$WORK/out.bin" "$SRC" -- \
  objcopy -I ihex -O binary "$SRC" "$WORK/peer.bin"
plain=$zam_s
SRC=$WORK/placed.hex
objcopy -I binary -O ihex --change-addresses 0x08000000 "$IMG" "$SRC"
compare "Intel HEX to binary, $SIZE bytes at 0x08000000, -a -b 0x08000000" "$WORK/out.bin" \
  "$ZAM" -q -a -b 0x08000000 -o "$WORK/out.bin" "$SRC" -- \
  objcopy -I ihex -O binary "$SRC" "$WORK/peer.bin"
cmp -s "$WORK/out.bin" "$IMG" || echo "  zam's image differs from the source image" >&2
goal "Intel HEX at 0x08000000 with -a -b within 1.2x of the same image at 0 without options" \
  "$(ratio "$zam_s" "$plain")" "<=" 1.2

SIZE=16777215
random_image "$IMG" "$SIZE"
SRC=$WORK/plain.mot
objcopy -I binary -O srec --srec-forceS3 "$IMG" "$SRC"
compare "Motorola S (S3) to binary, $SIZE bytes at 0, no options" "$WORK/out.bin" \
  "$ZAM" -q -o "$WORK/out.bin" "$SRC" -- \
  objcopy -I srec -O binary "$SRC" "$WORK/peer.bin"
plain=$zam_s
SRC=$WORK/placed.mot
objcopy -I binary -O srec --srec-forceS3 --change-addresses 0x08000000 "$IMG" "$SRC"
compare "Motorola S (S3) to binary, $SIZE bytes at 0x08000000, -a -b 0x08000000" \
  "$WORK/out.bin" "$ZAM" -q -a -b 0x08000000 -o "$WORK/out.bin" "$SRC" -- \
  objcopy -I srec -O binary "$SRC" "$WORK/peer.bin"
goal "Motorola S at 0x08000000 with -a -b within 1.2x of the same image at 0 without options" \
  "$(ratio "$zam_s" "$plain")" "<=" 1.2
