#!/usr/bin/env bash
# `make run`: builds the 64-bit program and starts it with the demonstration
# program in the ROM slot, from a program folder of its own (build/run, which
# keeps the program's settings between runs). Under Wine on Linux, directly
# on Windows. The emulation starts from the toolbar's Start button (at the
# very first start, after the user agreement is accepted with Y). Without a
# display it says so in one line and starts nothing (exit code 0: there is
# nothing wrong with the build).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build}"
# Relative to the checkout, as make gives it; Wine needs absolute paths.
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs="${JOBS:-4}"

case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*) windows=1 ;;
  *) windows=0 ;;
esac

if [ "$windows" = 0 ]; then
  if [ -z "${DISPLAY:-}" ] ||
     { command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; }; then
    echo "make run: no display (DISPLAY is not set or cannot be opened), so the program is not started."
    exit 0
  fi
fi

# The build below is a make of its own, not a part of the caller's.
unset MAKEFLAGS MFLAGS MAKELEVEL
config="$build/win64"
if [ ! -f "$config/CMakeCache.txt" ]; then
  if [ "$windows" = 1 ]; then
    cmake -S "$root" -B "$config" -DCMAKE_BUILD_TYPE=Release
  else
    cmake -S "$root" -B "$config" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
  fi
fi
cmake --build "$config" -j"$jobs" --target QELEmul demo_rom drive-settings

run="$build/run"
mkdir -p "$run/settings"
cp -f "$config/app/QELEmul.exe" "$config/app/demo.rom" "$run/"

if [ "$windows" = 1 ]; then
  demo="$(cygpath -w "$run/demo.rom")"
  "$config/tools/drive-settings.exe" "$(cygpath -w "$run/settings/vector6c.drv")" --rom "$demo"
  echo "make run: starting QELEmul (at the first start accept the agreement with Y, then press Start)"
  exec "$run/QELEmul.exe"
fi

# A prefix of its own, so that the tests' prefixes are left alone.
export QEL_WINEPREFIX="$build/wineprefix-run"
windows_path() {
  local path
  path="$(readlink -f "$1")"
  echo "Z:${path//\//\\}"
}
"$here/wine-run.sh" "$config/tools/drive-settings.exe" \
  "$(windows_path "$run/settings")\\vector6c.drv" --rom "$(windows_path "$run/demo.rom")"
echo "make run: starting QELEmul under Wine (at the first start accept the agreement with Y, then press Start)"
exec "$here/wine-run.sh" "$run/QELEmul.exe"
