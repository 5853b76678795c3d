#!/bin/sh
# Installs the Debian packages that building, running and testing need, when missing.
# libFuzzer (clang++ -fsanitize=fuzzer, fuzz/run-fuzz.sh) comes with clang in libclang-rt-14-dev.
# python3-intelhex is Python's Intel HEX library, whose merge the tests check zam's against.
# gcc-arm-none-eabi links the small ARM program whose Intel HEX and S-records the readers are
# checked against.
# qt6-translations-l10n holds Qt's own texts in Japanese and English (the window's own are in its
# catalog, window/texts.h).
# The Windows build (make windows) needs MinGW-w64 with posix threads and GoogleTest's source
# (googletest); its tests run under wine64, in a Japanese (and an English) locale made with
# localedef from the definitions in locales; the native window's tests run it on an Xvfb display
# (xvfb), with the Noto CJK fonts standing in for Windows' Japanese font and wine's own fonts
# (fonts-wine) for its title bars' symbols. The window's icons are
# made with rsvg-convert (librsvg2-bin) and icotool (icoutils), its installer with wixl and
# checked with msitools. lintian checks the Debian package.
set -eu

PACKAGES="cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev fonts-noto-cjk binutils srecord hyperfine time xvfb xauth
  clang libclang-rt-14-dev llvm imagemagick file dpkg-dev
  librsvg2-bin desktop-file-utils man-db
  libqt6svg6 xdotool openbox
  qt6-translations-l10n
  g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine locales lintian icoutils wixl
  msitools
  gcc-arm-none-eabi binutils-arm-none-eabi python3-intelhex"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
