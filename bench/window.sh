#!/bin/sh
# The window against zam on the same jobs: Binary to Intel HEX on a 1 GiB random image and
# Intel HEX to binary on zam's Intel HEX of it, Binary to Motorola S on a 16,777,215-byte image
# and back. zam's whole process against the window's run from the Enter that presses Convert to
# the destination in place (window.py), in turn round after round; then the progress bar's
# updates and jumps, read from its pixels, and the time from Esc to the cancel box.
#   WINDOW  the window's binary (default build/ui/zamverter)
#   SIZE    the large image's bytes (default 1073741824)
#   OTHER_WINDOW  another build of the window, timed in the same rounds (say, before a change)
. "$(dirname "$0")/common.sh"
WINDOW=${WINDOW:-$ROOT/build/ui/zamverter}
[ -x "$WINDOW" ] || { echo "build the window first (make build)" >&2; exit 1; }
SIZE=${SIZE:-1073741824}
MOT_SIZE=16777215
cd "$WORK"
random_large_image image.bin "$SIZE"
head -c "$MOT_SIZE" image.bin >small.bin
"$ZAM" -q -o image.hex image.bin >/dev/null
"$ZAM" -q -t mot -o small.mot small.bin >/dev/null
python3 "$ROOT/bench/window.py" "$WORK" "$WINDOW" "$ZAM" "$RUNS" \
  "Binary to Intel HEX, $SIZE bytes:image.bin:out.hex:hex" \
  "Intel HEX to binary, zam's Intel HEX of that image:image.hex:out.bin:bin" \
  "Binary to Motorola S, $MOT_SIZE bytes:small.bin:small-out.mot:mot" \
  "Motorola S to binary, zam's S-records of that image:small.mot:small-out.bin:bin"
