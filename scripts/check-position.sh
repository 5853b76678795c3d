#!/bin/sh
# Checks that the saved window position survives start and exit unchanged under a real window
# manager. Starts the program under Xvfb with openbox and a fresh settings store and closes it by
# File > Exit, RUNS times; then moves the window, closes it, and starts and closes it once more.
# Prints the stored MainLeft/MainTop and the window's place on the screen after each run; the
# stored figures must stay the same from run to run, and the moved window must come back where
# it was left. Exits non-zero when they do not.
#
#   scripts/check-position.sh [RUNS]    (default 3)
#
# Needs xvfb-run, openbox, xdotool and xwininfo; BUILD selects the build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
program=$build/ui/zamverter
[ -x "$program" ] || { echo "check-position: $program not built" >&2; exit 1; }

if [ "${ZAM_CHECK_INNER:-}" != 1 ]; then
  ZAM_CHECK_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" "$@"
fi

runs=${1:-3}
work=$(mktemp -d)
app=
wm=
trap 'kill $app $wm 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"  # a fresh settings store
store=$XDG_CONFIG_HOME/ZAM/ZAM.conf

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

stored() { echo "$(sed -n 's/^MainLeft=//p' "$store")/$(sed -n 's/^MainTop=//p' "$store")"; }
# The top-left corner of the window's client area on the screen, in pixels.
place() {
  xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left [XY]: *//p' | tr '\n' ',' | sed 's/,$//'
}

main=
start() {
  "$program" >/dev/null 2>&1 &
  app=$!
  main=$(xdotool search --sync --name '^Zamverter$' | head -n 1)
  sleep 1
}
# File > Exit by its access keys.
stop() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key --window "$main" alt+f
  sleep 0.3
  xdotool key x
  wait "$app" || true
  app=
}

status=0
first=
i=1
while [ "$i" -le "$runs" ]; do
  start
  at=$(place "$main")
  stop
  now=$(stored)
  echo "run $i: window at $at; stored MainLeft/MainTop = $now"
  [ -n "$first" ] || first=$now
  [ "$now" = "$first" ] || status=1
  i=$((i + 1))
done

start
xdotool windowmove --sync "$main" 300 200 >/dev/null 2>&1 || xdotool windowmove "$main" 300 200
sleep 1
left=$(place "$main")
stop
moved=$(stored)
echo "moved: window at $left; stored MainLeft/MainTop = $moved"
start
back=$(place "$main")
stop
again=$(stored)
echo "after the move: window at $back; stored MainLeft/MainTop = $again"
[ "$again" = "$moved" ] && [ "$back" = "$left" ] || status=1

if [ "$status" = 0 ]; then echo "check-position: stable"; else echo "check-position: DRIFTS"; fi
exit $status
