#!/bin/sh
# zam info against srec_info and against zam's own conversion of the same source: objcopy's
# Intel HEX of a SIZE-byte random image (default 64 MiB; SIZE=469762048 gives an Intel HEX
# source of about 1.3 GB) and zam's Motorola S of a 16 MiB image. zam info reads every record as
# the conversion does and writes nothing, so it should take about the conversion's time.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-67108864}
IMG=$WORK/image.bin
random_image "$IMG" "$SIZE"
objcopy -I binary -O ihex "$IMG" "$WORK/objcopy.hex"
random_image "$WORK/image16.bin" 16777215
"$ZAM" -q -o "$WORK/zam.mot" "$WORK/image16.bin" >/dev/null

for case in "objcopy.hex -intel" "zam.mot -motorola"; do
  set -- $case
  SRC=$WORK/$1
  "$ZAM" info "$SRC" >/dev/null
  times=$(median_seconds "$ZAM" info "$SRC" -- "$ZAM" -q -o "$WORK/out.bin" "$SRC" -- \
    srec_info "$SRC" "$2")
  info_s=$(echo "$times" | sed -n 1p)
  conv_s=$(echo "$times" | sed -n 2p)
  peer_s=$(echo "$times" | sed -n 3p)
  mem=$(peak_mib "$ZAM" info "$SRC")
  PEER_RATIO=$(ratio "$peer_s" "$info_s")
  CONV_RATIO=$(ratio "$info_s" "$conv_s")
  printf 'zam info, %s (%s bytes)\n' "$1" "$(stat -c %s "$SRC")"
  printf '  zam info   %8ss   peak %s MiB\n' "$info_s" "$mem"
  printf '  conversion %8ss   (zam -o out.bin)\n' "$conv_s"
  printf '  peer       %8ss   (srec_info)\n' "$peer_s"
  printf '  peer/info %sx   info/conversion %sx\n' "$PEER_RATIO" "$CONV_RATIO"
  goal "zam info on $1 within 1.2x of its conversion" "$CONV_RATIO" "<=" 1.2
  goal "zam info on $1 at least 5x faster than srec_info" "$PEER_RATIO" ">=" 5
done
