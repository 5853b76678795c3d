#!/bin/sh
# Builds the Debian package in its own Release tree, unpacks it into a scratch root with dpkg -x
# (nothing is installed into the machine) and checks what a user gets: the installed zam runs
# and converts, the package holds the manual pages, the licence and the changelog and, with the
# window, the desktop entry and the icons, names its run-time dependencies, and lintian finds
# neither an error nor a warning in it.
#
#   sh packaging/test-package.sh [WORK_DIR [CMAKE_ARGS...]]
#
# WORK_DIR (default build-pkg in the source tree) keeps the build tree between runs; the
# CMAKE_ARGS go to its configure step (e.g. -DZAM_GUI=OFF). JOBS sets the build's parallelism.
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$src/build-pkg}
[ $# -gt 0 ] && shift
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$work/build
root=$work/root
scratch=$work/scratch
# What the checks do not look at goes here rather than to the machine's /dev/null.
discard=$work/discarded.txt

fail() {
  echo "test-package: $*" >&2
  exit 1
}

gen=""
if command -v ninja >"$discard" 2>&1; then gen="-G Ninja"; fi
# shellcheck disable=SC2086
cmake -S "$src" -B "$build" $gen -DCMAKE_BUILD_TYPE=Release -DZAM_TESTS=OFF -DZAM_BENCH=OFF \
  -DZAM_SANITIZE=OFF "$@"
if [ -n "${JOBS:-}" ]; then
  cmake --build "$build" -j "$JOBS"
else
  cmake --build "$build"
fi
rm -f "$build"/zamverter_*.deb
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/zamverter_${version}_${arch}.deb
[ -f "$deb" ] || fail "no package $deb"
window=$(cat "$build/packaging/window.txt")
echo "package: $deb (window: $window)"

# The installed files.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { printf '%s\n' "$contents" | grep -qx "\./usr/$1" || fail "the package lacks /usr/$1"; }
lacks() { ! printf '%s\n' "$contents" | grep -qx "\./usr/$1" || fail "the package holds /usr/$1"; }
has bin/zam
has share/man/man1/zam.1.gz
has share/bash-completion/completions/zam
has share/doc/zamverter/copyright
has share/doc/zamverter/changelog.gz
icons="share/applications/zamverter.desktop share/icons/hicolor/scalable/apps/zamverter.svg"
for size in 16 32 48 64 128 256; do
  icons="$icons share/icons/hicolor/${size}x${size}/apps/zamverter.png"
done
if [ "$window" = yes ]; then
  has bin/zamverter
  has share/man/man1/zamverter.1.gz
  for f in $icons; do has "$f"; done
else
  lacks bin/zamverter
  lacks share/man/man1/zamverter.1.gz
  for f in $icons; do lacks "$f"; done
fi

# The control fields.
info=$(dpkg-deb -f "$deb" Package Version Section Maintainer Depends)
printf '%s\n' "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zamverter ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Section)" ] || fail "no section"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
# libqt6gui6 comes in through libqt6widgets6 when the window uses no Gui symbol itself.
needs="libc6 libstdc++6"
[ "$window" = yes ] && needs="$needs libqt6widgets6 libqt6core6 libqt6svg6 fonts-noto-cjk qt6-translations-l10n"
for p in $needs; do
  printf '%s\n' "$depends" | grep -qx "$p" || fail "Depends lacks $p"
done
dpkg-deb -I "$deb" >"$discard"

# Debian's own checks of the package: any error or warning fails. (Lintian says that it would
# rather not run as root; that note is not about the package.)
lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in $deb"

# Unpack and run.
rm -rf "$root" "$scratch"
mkdir -p "$root" "$scratch"
dpkg -x "$deb" "$root"
zam=$root/usr/bin/zam
out=$("$zam" --version)
[ "$out" = "zam $version" ] || fail "zam --version printed '$out'"

# A binary image of a few hundred KiB with every byte value (the program itself) to Intel HEX
# and back through objcopy.
cp "$zam" "$scratch/image.bin"
(cd "$scratch" && "$zam" -q image.bin >summary.txt) || fail "zam image.bin failed"
[ -f "$scratch/image.hex" ] || fail "no image.hex beside the source"
objcopy -I ihex -O binary "$scratch/image.hex" "$scratch/back.bin"
cmp "$scratch/image.bin" "$scratch/back.bin" || fail "image.hex does not hold image.bin"
grep -q . "$scratch/summary.txt" || fail "no summary"
# Its lines follow the locale: Japanese by default, English where the locale names English.
(cd "$scratch" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 "$zam" -q image.bin \
  >summary-en.txt) || fail "zam image.bin failed under LANG=en_US.UTF-8"
grep -q "^Binary to Intel HEX conversion finished\.$" "$scratch/summary-en.txt" ||
  fail "no English summary under LANG=en_US.UTF-8"
(cd "$scratch" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$zam" -q image.bin \
  >summary-ja.txt) || fail "zam image.bin failed without a locale"
grep -q "^Bin to HEX 変換終了．$" "$scratch/summary-ja.txt" || fail "no Japanese summary"

# The manual pages render without warnings and carry the program's version.
man_pages=zam
[ "$window" = yes ] && man_pages="$man_pages zamverter"
for p in $man_pages; do
  man_page=$root/usr/share/man/man1/$p.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >"$discard")
  [ -z "$warnings" ] || fail "man -l warns on $p.1: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_page" 2>"$discard" | grep -qF "$p $version" ||
    fail "the manual page of $p lacks '$p $version'"
done
man_page=$root/usr/share/man/man1/zam.1.gz
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_page" 2>"$discard")
for s in SYNOPSIS "EXIT STATUS" "-t bin|hex|mot" "--version" "zam $version"; do
  printf '%s\n' "$page" | grep -qF -- "$s" || fail "the manual page lacks '$s'"
done

# The copyright file holds LICENSE's terms, and the changelog's latest entry is this version.
copyright=$root/usr/share/doc/zamverter/copyright
head -n 1 "$copyright" | grep -qF 'copyright-format/1.0' || fail "copyright is not machine-readable"
license_body=$(sed '1,/^Copyright (c)/d' "$src/LICENSE" | sed '/./,$!d')
# The text is the body of the last "License: Expat" paragraph, one space in, " ." for a blank line.
copyright_body=$(awk '/^License: Expat$/ { body = ""; on = 1; next } on { body = body $0 "\n" }
  END { printf "%s", body }' "$copyright" | sed 's/^ //; s/^\.$//')
[ "$license_body" = "$copyright_body" ] || fail "the copyright file's licence text is not LICENSE's"
grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE")\$" "$copyright" ||
  fail "the copyright file does not name LICENSE's holder"
changelog_version=$(gzip -dc "$root/usr/share/doc/zamverter/changelog.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is $changelog_version, not $version"

if [ "$window" = yes ]; then
  desktop=$root/usr/share/applications/zamverter.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  for line in "Name=Zamverter" "Exec=zamverter %f" "Icon=zamverter"; do
    grep -qx "$line" "$desktop" || fail "the desktop entry lacks '$line'"
  done
  for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/zamverter.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file -b "$png")"
  done
fi

echo "test-package: ok"
