#!/bin/sh
# A cancel deep into a large run: Binary to Intel HEX on a 1 GiB random image and Intel HEX to
# binary on zam's Intel HEX of it, each given one Ctrl+C on a pseudo-terminal once it has
# written most of its output (cancel.py): the time from the interrupt to the cancel's last line,
# and from that line to the prompt.
#   SIZE  the image's bytes (default 1073741824)
. "$(dirname "$0")/common.sh"
SIZE=${SIZE:-1073741824}
cd "$WORK"
random_large_image image.bin "$SIZE"
"$ZAM" -q -o image.hex image.bin >/dev/null
hex_bytes=$(wc -c <image.hex)
python3 "$ROOT/bench/cancel.py" "$ZAM" "$WORK" "$RUNS" \
  "Binary to Intel HEX, $SIZE bytes, cancelled at 90 %:image.bin:out.hex:$((hex_bytes * 9 / 10))" \
  "Intel HEX to binary, zam's Intel HEX of it, cancelled at 90 %:image.hex:out.bin:$((SIZE * 9 / 10))"
