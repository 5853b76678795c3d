#!/bin/sh
# Remakes the README's screenshots: starts the real program under Xvfb (with openbox drawing the
# title bars) on a binary source, captures the main window, presses Convert and captures the
# summary box, then opens the settings dialog (Alt+S) and captures it. Writes
# docs/main-window.png, docs/summary.png and docs/settings.png; under a locale that names
# English, the program speaks English and the pictures are docs/main-window-en.png,
# docs/summary-en.png and docs/settings-en.png.
#
#   scripts/screenshots.sh [SOURCE]    (default: 200 KiB of pseudo-random bytes named ROM.BIN)
#   LANG=en_US.UTF-8 scripts/screenshots.sh
#
# Needs xvfb-run, openbox, xdotool and imagemagick's import; BUILD selects the build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
program=$build/ui/zamverter
[ -x "$program" ] || { echo "screenshots: $program not built" >&2; exit 1; }

# The language as the program chooses it: the first of LANGUAGE (its first entry), LC_ALL,
# LC_MESSAGES and LANG that is set.
language=${LANGUAGE:-}
language=${language%%:*}
for v in "${LC_ALL:-}" "${LC_MESSAGES:-}" "${LANG:-}"; do [ -n "$language" ] || language=$v; done
case $language in
  [eE][nN] | [eE][nN][_.@-]*) suffix=-en settings_title=Settings summary_title=Finished ;;
  *) suffix= settings_title=設定 summary_title='Finish!!' ;;
esac

if [ "${ZAM_SCREENSHOT_INNER:-}" != 1 ]; then
  ZAM_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 640x480x24 -dpi 96" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill $app $wm 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"  # a fresh settings store: the window opens at its default
if [ $# -ge 1 ]; then
  cp "$1" "$work/$(basename "$1")"
  source=$work/$(basename "$1")
else
  source=$work/ROM.BIN
  head -c 204800 /dev/zero | tr '\0' '\132' >"$source"
fi

# Openbox draws its theme's title buttons whatever a window asks for; show only the window
# icon, the caption and the close box, which is what the window asks its window manager for.
sed 's|<titleLayout>.*</titleLayout>|<titleLayout>NLC</titleLayout>|' /etc/xdg/openbox/rc.xml \
  >"$work/rc.xml"
openbox --config-file "$work/rc.xml" >/dev/null 2>&1 &
wm=$!
sleep 1
"$program" "$source" >/dev/null 2>&1 &
app=$!
main=$(xdotool search --sync --name '^Zamverter$' | head -n 1)
sleep 1
mkdir -p "$root/docs"
import -window "$main" -frame "$root/docs/main-window$suffix.png"

xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --window "$main" Return
box=$(xdotool search --sync --name "^$summary_title\$" | head -n 1)
sleep 1
import -window "$box" -frame "$root/docs/summary$suffix.png"
xdotool key --window "$box" Return 2>/dev/null || true

sleep 1
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --window "$main" alt+s
dialog=$(xdotool search --sync --name "^$settings_title\$" | head -n 1)
sleep 1
import -window "$dialog" -frame "$root/docs/settings$suffix.png"
xdotool key --window "$dialog" Escape 2>/dev/null || true
echo "screenshots: wrote docs/main-window$suffix.png, docs/summary$suffix.png and" \
  "docs/settings$suffix.png"
