#!/usr/bin/env bash
# Installs the build and test tools that are missing; does nothing when all are present.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in cmake g++ make googletest pasmo locales mingw-w64 g++-mingw-w64-x86-64 g++-mingw-w64-i686 \
         wine wine64 xvfb xauth xdotool imagemagick; do
  have_pkg "$p" || need+=("$p")
done
# Wine's OpenGL (and Direct3D) draws through Mesa on the test display.
native="$(dpkg --print-architecture)"
for p in libgl1 libglx-mesa0 libgl1-mesa-dri; do
  have_pkg "$p:$native" || need+=("$p:$native")
done

i386_added=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  i386_added=1
fi
# 32-bit Wine draws through the 32-bit Mesa.
for p in wine32 libgl1 libglx-mesa0 libgl1-mesa-dri; do
  have_pkg "$p:i386" || need+=("$p:i386")
done

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
