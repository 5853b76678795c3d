#!/bin/sh
# Several sources in one image: two Intel HEX sources of 32 MiB each (objcopy's, one at 0, one at
# 0x02000000, with the start address record that objcopy writes for it, hence -a) merged into one Intel HEX file and into one binary image, zam against srec_cat.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-33554432}
random_image "$WORK/a.bin" "$SIZE"
python3 -c "import random,sys; random.seed(2); sys.stdout.buffer.write(random.randbytes($SIZE))" \
  >"$WORK/b.bin"
objcopy -I binary -O ihex "$WORK/a.bin" "$WORK/a.hex"
objcopy -I binary -O ihex --change-addresses 0x02000000 "$WORK/b.bin" "$WORK/b.hex"

for out in merged.hex merged.bin; do
  case $out in
    *.hex) peer_out="-o $WORK/peer.hex -intel" ;;
    *) peer_out="-o $WORK/peer.bin -binary" ;;
  esac
  "$ZAM" -q -a -o "$WORK/$out" "$WORK/a.hex" "$WORK/b.hex" >/dev/null
  times=$(median_seconds "$ZAM" -q -a -o "$WORK/$out" "$WORK/a.hex" "$WORK/b.hex" -- \
    srec_cat "$WORK/a.hex" -intel "$WORK/b.hex" -intel $peer_out)
  zam_s=$(echo "$times" | sed -n 1p)
  peer_s=$(echo "$times" | sed -n 2p)
  mem=$(peak_mib "$ZAM" -q -a -o "$WORK/$out" "$WORK/a.hex" "$WORK/b.hex")
  PEER_RATIO=$(ratio "$peer_s" "$zam_s")
  printf 'Merge of two %s-byte Intel HEX sources into %s\n' "$SIZE" "$out"
  printf '  zam      %8ss   peak %s MiB\n' "$zam_s" "$mem"
  printf '  peer     %8ss   (srec_cat)\n' "$peer_s"
  printf '  peer/zam %sx\n' "$PEER_RATIO"
  "$ZAM" compare --fill 0xFF "$WORK/$out" "$WORK/peer.${out##*.}" >/dev/null ||
    echo "  zam's merge differs from srec_cat's" >&2
  goal "merge into $out at least 3x faster than srec_cat" "$PEER_RATIO" ">=" 3
done
