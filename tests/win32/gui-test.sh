#!/bin/sh
# Runs one test of the Windows window under wine, on a display of its own:
#
#   gui-test.sh WINE_RUN WINESERVER PREFIX LOCALE EXPECTED OUTPUT PROGRAM [ARGS...]
#
# Xvfb starts first, so that wine's desktop, which the first program of a session starts and
# which keeps the display it was started with, draws there; a new prefix is made with that
# display. PROGRAM (the test driver) runs under WINE_RUN in PREFIX with the locale LOCALE and
# writes what it saw into OUTPUT (a file: a pipe would stay open as long as any process that
# wine started lives). Then wine's session of the prefix ends, so that the next test starts as
# cleanly, and OUTPUT, its elapsed times made H:MM:SS, must equal EXPECTED byte for byte (no
# EXPECTED, "-": PROGRAM's status alone decides).
#
# The prefix has "ＭＳ Ｐゴシック" as a Japanese Windows has it: the Noto Sans CJK JP font of the
# machine (Debian package fonts-noto-cjk) stands in for it.
set -eu
[ $# -ge 7 ] || { echo "usage: gui-test.sh WINE_RUN WINESERVER PREFIX LOCALE EXPECTED OUTPUT PROGRAM [ARGS...]" >&2; exit 2; }
wine_run=$1 wineserver=$2 prefix=$3 locale=$4 expected=$5 output=$6
shift 6

display_file=$(mktemp)
xvfb=
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT INT TERM

# A session of the prefix left from before keeps its old display: it ends first.
mkdir -p "$prefix"
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "gui-test: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "gui-test: Xvfb gave no display" >&2; exit 1; }
ZAM_WINE_DISPLAY=:$(cat "$display_file")
ZAM_WINE_PREFIX=$prefix
ZAM_WINE_LOCALE=$locale
export ZAM_WINE_DISPLAY ZAM_WINE_PREFIX ZAM_WINE_LOCALE

"$wine_run"
if [ ! -f "$prefix/zam-fonts.done" ]; then
  "$wine_run" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
    /d 'Noto Sans CJK JP' /f >/dev/null 2>&1
  WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
  touch "$prefix/zam-fonts.done"
fi

# Unix paths among the arguments, as wine sees them: on its drive Z:, the machine's root.
program=$1
shift
for a in "$@"; do
  case $a in /*) a=Z:$a ;; esac
  set -- "$@" "$a"
  shift
done

rm -f "$output"
status=0
"$wine_run" "$program" "$@" >"$output.log" 2>&1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
  echo "gui-test: $* ended with status $status" >&2
  cat "$output.log" >&2
  [ -f "$output" ] && cat "$output" >&2
  exit 1
fi
[ "$expected" = - ] && exit 0
[ -f "$output" ] || { echo "gui-test: no output in $output" >&2; exit 1; }
sed -E 's/[0-9]+:[0-9]{2}:[0-9]{2}/H:MM:SS/g' "$output" >"$output.seen"
if ! cmp -s "$expected" "$output.seen"; then
  echo "gui-test: $output differs from $expected:" >&2
  diff -u "$expected" "$output.seen" >&2 || true
  exit 1
fi
