#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix.
# Used by CTest as the cross-compiling emulator of the Windows builds.
#   wine-run.sh --server    prepares the prefix and starts a lasting wineserver
#   wine-run.sh PROGRAM ... runs a program (preparing the prefix when needed)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${QEL_WINEPREFIX:-$(dirname "$here")/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the prefix only runs our own programs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The server must not inherit our output pipes, or whoever reads them (CTest)
# waits for the server to exit.
start_server() {
  setsid wineserver -p 60 </dev/null >/dev/null 2>&1 9>&- || true
}

prepare() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/.qel-ready" ]; then
    (
      flock 9
      if [ ! -f "$WINEPREFIX/.qel-ready" ]; then
        start_server
        wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
        touch "$WINEPREFIX/.qel-ready"
      fi
    ) 9>"$WINEPREFIX.lock"
  fi
  start_server
}

if [ "${1:-}" = "--server" ]; then
  prepare
  # Start Wine's own services now, detached, so that no later test process
  # hands them its output pipes.
  wineboot </dev/null >/dev/null 2>&1 9>&- || true
  exit 0
fi
prepare
# Wine's background services may be started by this process and would keep
# its standard handles open; route the output through a file so that the
# caller's pipes close when the program ends.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
rc=0
wine "$@" >"$out" 2>&1 </dev/null || rc=$?
cat "$out"
exit $rc
