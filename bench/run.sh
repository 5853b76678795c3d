#!/bin/sh
# Runs every benchmark script of this folder, then lists the goals' lines once more together.
set -eu
dir=$(dirname "$0")
out=$(mktemp)
trap 'rm -f "$out"' EXIT INT TERM
for s in "$dir"/bin_to_hex.sh "$dir"/hex_to_bin.sh "$dir"/srec.sh "$dir"/writer_settings.sh \
  "$dir"/reader_settings.sh "$dir"/info.sh "$dir"/merge.sh "$dir"/small.sh; do
  [ -f "$s" ] && sh "$s" | tee -a "$out"
done
echo "Goals"
grep '  goal: ' "$out" | sed 's/^  goal: /  /'
exit 0
