#!/bin/sh
# Remakes the README's pictures of the Windows window: the real zamverter.exe of the Windows
# build (make windows) under wine, in a virtual desktop on an Xvfb display, driven by the test
# driver (tests/win32/driver.cpp), which takes the pictures: the main window with a binary
# source, the summary box, the settings dialog and the About window. Writes
# docs/windows-main-window.png, docs/windows-summary.png, docs/windows-settings.png and
# docs/windows-about.png; under a locale that names English, wine gives the program an English
# display language and the pictures end in -en.
#
#   scripts/screenshots-windows.sh [SOURCE]   (default: 200 KiB of 'Z' named ROM.BIN)
#   LANG=en_US.UTF-8 scripts/screenshots-windows.sh
#
# Needs Xvfb, wine and imagemagick's convert; WINBUILD selects the Windows build folder. The
# pictures' wine state is its own (WINBUILD/wine-shots), made on the first run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINBUILD:-$root/build-win}
program=$build/win32/zamverter.exe
driver=$build/tests/win32/zamverter_driver.exe
for f in "$program" "$driver" "$build/wine-run.sh"; do
  [ -e "$f" ] || { echo "screenshots-windows: $f not built (make windows)" >&2; exit 1; }
done

# The language as the Linux window's script chooses it.
language=${LANGUAGE:-}
language=${language%%:*}
for v in "${LC_ALL:-}" "${LC_MESSAGES:-}" "${LANG:-}"; do [ -n "$language" ] || language=$v; done
case $language in
  [eE][nN] | [eE][nN][_.@-]*) suffix=-en locale=en_US.UTF-8 ;;
  *) suffix= locale=ja_JP.UTF-8 ;;
esac

prefix=$build/wine-shots
work=$(mktemp -d)
xvfb=
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [ $# -ge 1 ]; then
  cp "$1" "$work/ROM.BIN"
else
  head -c 204800 /dev/zero | tr '\0' '\132' >"$work/ROM.BIN"
fi

# Wine's session ends first: it keeps the display it started with.
mkdir -p "$prefix"
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
ZAM_WINE_DISPLAY=:$(cat "$work/display")
ZAM_WINE_PREFIX=$prefix
ZAM_WINE_LOCALE=$locale
export ZAM_WINE_DISPLAY ZAM_WINE_PREFIX ZAM_WINE_LOCALE
run() { "$build/wine-run.sh" "$@" >"$work/wine.log" 2>&1 </dev/null; }
run
# A Japanese font under the name a Japanese Windows has, and a virtual desktop, in which wine
# draws the windows' frames as Windows does.
run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
  /d 'Noto Sans CJK JP' /f
run reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
run reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 560x420 /f
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true

cat >"$work/shots.scenario" <<'STEPS'
clear-registry
set-registry MainLeft 600
set-registry MainTop 900
copy ^ROM.BIN ROM.BIN
start @ROM.BIN
window
shot main-window
click 1
wait-box Finish!!
shot summary
box Finish!!
command 202
window-of *
shot settings
close-window *
command 203
window-of *
shot about
close-window *
close
wait-exit
STEPS
if ! run "$driver" "Z:$work/shots.scenario" "Z:$work/report.txt" "Z:$work/files" "Z:$program"; then
  cat "$work/wine.log" "$work/report.txt" >&2 2>/dev/null || true
  exit 1
fi
mkdir -p "$root/docs"
for name in main-window summary settings about; do
  # The desktop's plain background goes: the picture is the windows alone.
  convert "$work/files/$name.bmp" -trim +repage "$root/docs/windows-$name$suffix.png"
done
echo "screenshots-windows: wrote docs/windows-{main-window,summary,settings,about}$suffix.png"
