#!/bin/sh
# Runs every benchmark script of this folder.
set -eu
dir=$(dirname "$0")
for s in "$dir"/bin_to_hex.sh "$dir"/hex_to_bin.sh "$dir"/srec.sh "$dir"/writer_settings.sh; do
  [ -f "$s" ] && sh "$s"
done
exit 0
