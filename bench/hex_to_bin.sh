#!/bin/sh
# Intel HEX to binary: zam against objcopy and the copy baseline on the Intel HEX of a 64 MiB
# random image, once as objcopy writes it (16-byte records, a type-04 record every 64 KiB) and
# once as zam writes it (32-byte records, a type-04 record every MiB); then a sparse source whose
# two data records lie at 0x00000000 and near 0x3FFFFF00, which makes a 1 GiB image.
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-67108864}
IMG=$WORK/image.bin
random_image "$IMG" "$SIZE"
objcopy -I binary -O ihex "$IMG" "$WORK/objcopy.hex"
"$ZAM" -q -o "$WORK/zam.hex" "$IMG" >/dev/null

for writer in objcopy zam; do
  SRC=$WORK/$writer.hex
  compare "Intel HEX to binary, $SIZE bytes, written by $writer" "$WORK/out.bin" \
    "$ZAM" -q -o "$WORK/out.bin" "$SRC" -- \
    objcopy -I ihex -O binary "$SRC" "$WORK/peer.bin"
  cmp -s "$WORK/out.bin" "$IMG" || echo "  zam's image differs from the source image" >&2
  if [ "$writer" = objcopy ]; then least=8; else least=6; fi
  goal "Intel HEX (written by $writer) to binary at least ${least}x faster than objcopy" \
    "$PEER_RATIO" ">=" "$least"
  goal "Intel HEX (written by $writer) to binary within 1.2x of the copy baseline" \
    "$BASE_RATIO" "<=" 1.2
  if [ -n "$BENCH_PINNED" ]; then goal "the same, pinned to $BENCH_PINNED" "$PIN_BASE_RATIO" "<=" 1.2; fi
done

SRC=$WORK/sparse.hex
python3 - "$SRC" <<'PY'
import sys
def rec(t, a, data):
    b = bytes([len(data), a >> 8, a & 255, t]) + bytes(data)
    return ':' + (b + bytes([-sum(b) & 255])).hex().upper() + '\r\n'
with open(sys.argv[1], 'w', newline='') as f:
    f.write(rec(0, 0, range(16)) + rec(4, 0, [0x3F, 0xFF]) + rec(0, 0xFF00, range(16))
            + ':00000001FF\r\n')
PY
compare "Intel HEX to binary, sparse source, 1 GiB image" "$WORK/out.bin" \
  "$ZAM" -q -o "$WORK/out.bin" "$SRC" -- \
  objcopy -I ihex -O binary --gap-fill 0xFF "$SRC" "$WORK/peer.bin"
