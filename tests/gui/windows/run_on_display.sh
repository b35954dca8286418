#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X display of its own (its
# windows need one):  run_on_display.sh PROGRAM.exe ARGS...
# The program's output is shown and its exit code is the script's.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$root/scripts/gui-test-lib.sh"

program="${1:?usage: run_on_display.sh PROGRAM.exe ARGS...}"
shift
gui_init "$(basename "$program" .exe)"
gui_start_display 1280x1024x24
gui_use_prefix "${QEL_GUI_WINEPREFIX:-$root/build/wineprefix-gui}"
gui_start "$program" "$@"
if ! gui_wait_exit "$GUI_PID" 600; then
  cat "$GUI_LOG"
  echo "FAILED: $(basename "$program") did not end"
  exit 1
fi
cat "$GUI_LOG"
exit "$GUI_EXIT_CODE"
