#!/bin/sh
# Installs the Windows installer under wine, looks at what it installed, and removes it again:
#
#   test-msi.sh BUILD MSI WINE_RUN WINESERVER PREFIX
#
# BUILD is the Windows build (the installer is built first); PREFIX the wine prefix to install
# into. Checks: msiexec /i ... /qn installs zamverter.exe, zam.exe and the licences in
# Program Files\Zamverter, the same files as the zip holds; a Start-menu shortcut that starts
# zamverter.exe; "Open with" entries for the source files' extensions that leave an extension's
# own default as it was; the installed zam.exe runs; msiexec /x ... /qn leaves nothing behind:
# no file, no shortcut, no registry entry of the program, no cached installer, and the
# extension's earlier default still there.
set -eu
build=$1 msi=$2 wine_run=$3 wineserver=$4 prefix=$5

fail() { echo "test-msi: $*" >&2; exit 1; }

cmake --build "$build" --target msi >/dev/null || fail "building the installer failed"
[ -f "$msi" ] || fail "no $msi"

export ZAM_WINE_PREFIX="$prefix"
unset ZAM_WINE_DISPLAY
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true' EXIT
"$wine_run"

work=$(mktemp -d)
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
# wine's output goes to files: a pipe would stay open while wine's own processes live.
wine() { "$wine_run" "$@" >"$work/out" 2>&1 </dev/null; }
flush() { WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true; }
installed="$prefix/drive_c/Program Files/Zamverter"
# A per-machine install puts its shortcut into the common Start menu; wine's msi puts it into
# the user's.
shortcuts() {
  find "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
    "$prefix/drive_c/users" -name 'Zamverter*.lnk' 2>/dev/null || true
}
extensions=".hex .ihx .mot .s19 .s28 .s37 .srec .bin"
classes='HKLM\Software\Classes'

# An extension that opens with another program already; it must stay so.
wine reg add "$classes\\.hex" /ve /d hexfile /f || fail "cannot prepare .hex"
installers_before=$(ls "$prefix/drive_c/windows/Installer" 2>/dev/null | wc -l)

wine msiexec /i "Z:$msi" /qn || { cat "$work/out" >&2; fail "msiexec /i failed"; }

# The files, as the zip holds them.
zipdir=$(find "$build/packaging/zip" -mindepth 1 -maxdepth 1 -type d | head -n 1)
for f in zamverter.exe zam.exe LICENSE.txt README.md licenses/mingw-w64.txt \
         licenses/gcc-runtime.txt; do
  [ -f "$installed/$f" ] || fail "Program Files\\Zamverter lacks $f"
  cmp -s "$installed/$f" "$zipdir/$f" || fail "the installed $f is not the zip's"
done

# The shortcut, to zamverter.exe.
lnk=$(shortcuts)
[ -n "$lnk" ] || fail "no Start-menu shortcut"
grep -aq 'C:\\Program Files\\Zamverter\\zamverter.exe' "$lnk" ||
  fail "the shortcut does not start Program Files\\Zamverter\\zamverter.exe"

# "Open with" for every extension, and the default that .hex had is kept.
for ext in $extensions; do
  wine reg query "$classes\\$ext\\OpenWithProgids" /v Zamverter.Source ||
    fail "$ext does not list Zamverter among the programs that open it"
  wine reg query "$classes\\Applications\\zamverter.exe\\SupportedTypes" /v "$ext" ||
    fail "zamverter.exe does not name $ext among its types"
done
wine reg query "$classes\\.hex" /ve && grep -q hexfile "$work/out" ||
  fail "the installer took over the default of .hex"
wine reg query "$classes\\Zamverter.Source\\shell\\open\\command" /ve &&
  grep -q '"C:\\Program Files\\Zamverter\\zamverter.exe" "%1"' "$work/out" ||
  fail "the Open command of Zamverter's type is not the installed zamverter.exe"

# The installed command line runs.
wine "C:\\Program Files\\Zamverter\\zam.exe" --version || fail "the installed zam.exe fails"
grep -q "^zam " "$work/out" || fail "the installed zam.exe said: $(cat "$work/out")"

wine msiexec /x "Z:$msi" /qn || { cat "$work/out" >&2; fail "msiexec /x failed"; }
flush

[ ! -e "$installed" ] || fail "Program Files\\Zamverter is still there"
[ -z "$(shortcuts)" ] || fail "the shortcut is still there"
for reg in "$prefix/system.reg" "$prefix/user.reg"; do
  if grep -aiq 'zamverter' "$reg"; then
    grep -ain 'zamverter' "$reg" >&2
    fail "the registry ($(basename "$reg")) still names Zamverter"
  fi
done
installers_after=$(ls "$prefix/drive_c/windows/Installer" 2>/dev/null | wc -l)
[ "$installers_after" -eq "$installers_before" ] || fail "the cached installer is still there"
wine reg query "$classes\\.hex" /ve && grep -q hexfile "$work/out" ||
  fail "the default of .hex is gone after the uninstall"
wine reg delete "$classes\\.hex" /f || true
echo "test-msi: ok"
