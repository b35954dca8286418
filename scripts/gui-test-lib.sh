# Helpers for the GUI tests of the Windows programs: a test runs a program
# under Wine on an X display of its own and drives it from outside with
# xdotool, reading window titles, screenshots and the program's own log.
#
#   source "$repo/scripts/gui-test-lib.sh"     (bash; sets -euo pipefail)
#
# Every test is hermetic: its own Xvfb display (found through -displayfd, so
# that parallel runs never collide), its own temporary folder, a Wine prefix
# with a wineserver of its own, and it stops only the processes it started.
# Every wait polls a condition with a time-out; nothing sleeps a fixed time.
#
# Set up (cleanup runs by itself when the script ends)
#   gui_init NAME               checks the tools; temporary folder $GUI_TMP
#   gui_start_display [SCREEN]  Xvfb on a free display (default 1280x1024x24);
#                               exports DISPLAY
#   gui_use_prefix [DIR]        the Wine prefix (default: $QEL_GUI_WINEPREFIX,
#                               else build/gui-wineprefix of the checkout),
#                               made on first use and kept; held under a lock
#                               until the test ends, with a fresh wineserver
#                               that cleanup stops
#   gui_private_home            HOME := $GUI_TMP/home for programs started later
#
# Programs
#   gui_start PROGRAM ARGS...   starts a Windows program under Wine; sets
#                               GUI_PID and GUI_LOG (its output)
#   gui_wait_exit PID SECONDS   waits for it to end; its exit code goes to
#                               GUI_EXIT_CODE (call it directly, not in $(...):
#                               only this shell can collect the code)
#   gui_to_windows PATH         the Windows form (Z:\...) of a Linux path
#
# Windows
#   gui_wait_window REGEX SECONDS  waits for a visible window whose whole title
#                               matches; prints its id
#   gui_wait_gone REGEX SECONDS    waits until no such window is visible
#   gui_window_title ID         prints the window's title
#   gui_window_geometry ID      prints "X Y WIDTH HEIGHT" (screen position)
#   gui_window_size ID          prints "WIDTH HEIGHT"
#   gui_close ID                asks the window to close (Alt+F4)
#
# Pixels
#   gui_screenshot ID FILE      screenshot of a window (ID root: the screen)
#   gui_pixels FILE X,Y ...     the colour of each pixel as RRGGBB, one a line
#   gui_pixel FILE X Y          one pixel
#
# Input (to the window, which gets the focus first)
#   gui_key ID KEYS...          xdotool key names, each pressed and released
#   gui_key_down ID KEY / gui_key_up ID KEY   one edge of a key
#   gui_keycode NAME            the keycode of an XKB key name (LFSH, RTSH,
#                               LCTL, RCTL, LALT, RALT, ...). Give modifier
#                               keys as keycodes: for a modifier keysym
#                               xdotool also presses the first key of that
#                               modifier (Shift_R would come with Shift_L)
#   gui_type ID TEXT            types text
#   gui_click ID X Y [BUTTON]   clicks at window coordinates
#   gui_click_screen X Y [BUTTON]  clicks at screen coordinates
#
# Waiting and checking
#   gui_wait_for SECONDS COMMAND...   runs COMMAND until it succeeds
#   gui_wait_log FILE SECONDS REGEX [AFTER]  waits for a line of FILE (after
#                               its first AFTER lines) that matches as a whole
#                               (grep -E); prints the first one
#   gui_log_lines FILE          the number of lines FILE has now
#   gui_log_after FILE AFTER    the lines of FILE after its first AFTER
#   gui_check NAME EXPECTED ACTUAL    compares and records
#   gui_fail TEXT               records a failure
#   gui_finish                  prints "N passed, N failed"; the exit status
#
# Needs Xvfb, xdotool, xkbcomp, ImageMagick (import, convert) and Wine; when one is
# missing the test reports itself skipped (exit code $GUI_SKIP_CODE, which the
# CTest test lists as SKIP_RETURN_CODE).
set -euo pipefail

GUI_SKIP_CODE=77
GUI_TMP=""
GUI_PID=""
GUI_LOG=""
GUI_PASSED=0
GUI_FAILED=0
_gui_launches=0
_gui_xvfb_pid=""
_gui_pids=()
_gui_prefix=""
_gui_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_gui_convert="$(command -v /usr/bin/convert || command -v convert || true)"

gui_note() { echo "[gui] $*" >&2; }

gui_skip() {
  echo "[  SKIPPED ] $*"
  exit "$GUI_SKIP_CODE"
}

gui_init() {
  local name="${1:-gui}" tool
  for tool in Xvfb xdotool xkbcomp import wine wineserver; do
    command -v "$tool" >/dev/null 2>&1 || gui_skip "$name: $tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -n "$_gui_convert" ] || gui_skip "$name: convert is missing (scripts/install-deps.sh installs it)"
  GUI_TMP="$(mktemp -d "${TMPDIR:-/tmp}/qel-$name.XXXXXX")"
  trap _gui_cleanup EXIT
  trap 'exit 130' INT TERM
  export WINEDEBUG="${WINEDEBUG:--all}"
  # No Mono or Gecko installers: the prefix only runs our own programs.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}

_gui_cleanup() {
  local pid
  # The programs this test started, then its wineserver, then its display.
  for pid in "${_gui_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  if [ -n "$_gui_prefix" ]; then
    WINEPREFIX="$_gui_prefix" wineserver -k >/dev/null 2>&1 || true
  fi
  for pid in "${_gui_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$_gui_xvfb_pid" ]; then
    kill -TERM "$_gui_xvfb_pid" 2>/dev/null || true
    wait "$_gui_xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$GUI_TMP" ] && [ -z "${GUI_KEEP_TMP:-}" ]; then
    rm -rf "$GUI_TMP"
  fi
}

gui_wait_for() {
  local seconds="$1"
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    sleep 0.02
  done
}

gui_start_display() {
  local screen="${1:-1280x1024x24}" fdfile="$GUI_TMP/display"
  : >"$fdfile"
  # -displayfd: the server picks a free display number and writes it to the
  # descriptor once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$fdfile" </dev/null >"$GUI_TMP/xvfb.log" 2>&1 &
  _gui_xvfb_pid=$!
  if ! gui_wait_for 30 grep -q '[0-9]' "$fdfile"; then
    cat "$GUI_TMP/xvfb.log" >&2
    gui_note "Xvfb did not start"
    return 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$fdfile")"
}

gui_use_prefix() {
  _gui_prefix="${1:-${QEL_GUI_WINEPREFIX:-$_gui_repo/build/gui-wineprefix}}"
  export WINEPREFIX="$_gui_prefix"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Held until the test ends: tests that share a prefix take turns, so that
  # none stops the server (and display) of another.
  exec {_gui_prefix_lock}>"$WINEPREFIX.lock"
  if ! flock -w 900 "$_gui_prefix_lock"; then
    gui_note "the Wine prefix $WINEPREFIX stays locked"
    return 1
  fi
  # A server left from an earlier run of this prefix keeps that run's
  # display; ours starts afresh.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/.qel-ready" ]; then
    gui_note "preparing the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.qel-ready"
  fi
}

gui_private_home() {
  mkdir -p "$GUI_TMP/home"
  export HOME="$GUI_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config"
}

gui_to_windows() {
  local path
  path="$(readlink -f "$1")"
  echo "Z:${path//\//\\}"
}

gui_start() {
  _gui_launches=$((_gui_launches + 1))
  GUI_LOG="$GUI_TMP/program-$_gui_launches.log"
  wine "$@" </dev/null >"$GUI_LOG" 2>&1 &
  GUI_PID=$!
  _gui_pids+=("$GUI_PID")
}

_gui_ended() { ! kill -0 "$1" 2>/dev/null; }

gui_wait_exit() {
  local pid="$1" seconds="$2"
  GUI_EXIT_CODE=""
  if ! gui_wait_for "$seconds" _gui_ended "$pid"; then
    gui_note "process $pid still runs after ${seconds}s"
    return 1
  fi
  GUI_EXIT_CODE=0
  wait "$pid" 2>/dev/null || GUI_EXIT_CODE=$?
}

_gui_find_window() {
  local ids
  ids="$(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null)" || return 1
  [ -n "$ids" ] || return 1
  _gui_found="$(echo "$ids" | head -n1)"
}

gui_wait_window() {
  _gui_found=""
  if ! gui_wait_for "$2" _gui_find_window "$1"; then
    gui_note "no window \"$1\" after ${2}s"
    return 1
  fi
  echo "$_gui_found"
}

_gui_no_window() { ! _gui_find_window "$1"; }

gui_wait_gone() { gui_wait_for "$2" _gui_no_window "$1"; }

gui_window_title() { xdotool getwindowname "$1"; }

gui_window_geometry() {
  xdotool getwindowgeometry --shell "$1" |
    awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print x, y, w, h}'
}

gui_window_size() {
  local x y w h
  read -r x y w h <<<"$(gui_window_geometry "$1")"
  echo "$w $h"
}

gui_screenshot() { import -display "$DISPLAY" -window "$1" "$2"; }

gui_pixels() {
  local file="$1" format="" point
  shift
  for point in "$@"; do
    format+="%[hex:p{$point}]\n"
  done
  "$_gui_convert" "$file" -depth 8 -format "$format" info:- | cut -c1-6
}

gui_pixel() { gui_pixels "$1" "$2,$3"; }

gui_keycode() {
  # Read whole, then searched: a reader that stopped early would break the
  # pipe of xkbcomp.
  [ -n "${_gui_keymap:-}" ] || _gui_keymap="$(xkbcomp -xkb "$DISPLAY" - 2>/dev/null)"
  awk -v name="<$1>" '$1 == name && $2 == "=" && !found { sub(/;.*/, "", $3); print $3; found = 1 }
                      END { if (!found) exit 1 }' <<<"$_gui_keymap"
}

_gui_focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; }

gui_key() {
  local id="$1"
  shift
  _gui_focus "$id"
  xdotool key --clearmodifiers "$@"
}

gui_key_down() {
  _gui_focus "$1"
  xdotool keydown "$2"
}

gui_key_up() {
  _gui_focus "$1"
  xdotool keyup "$2"
}

gui_type() {
  _gui_focus "$1"
  xdotool type --clearmodifiers -- "$2"
}

gui_click() {
  local id="$1" x="$2" y="$3" button="${4:-1}"
  xdotool mousemove --window "$id" "$x" "$y" click "$button"
}

gui_click_screen() {
  local x="$1" y="$2" button="${3:-1}"
  xdotool mousemove "$x" "$y" click "$button"
}

gui_close() { gui_key "$1" alt+F4; }

_gui_log_line() {
  [ -f "$1" ] || return 1
  _gui_line="$(tail -n "+$(($3 + 1))" "$1" | grep -m1 -E -x -- "$2")" || return 1
}

gui_wait_log() {
  local file="$1" seconds="$2" pattern="$3" after="${4:-0}"
  _gui_line=""
  if ! gui_wait_for "$seconds" _gui_log_line "$file" "$pattern" "$after"; then
    gui_note "no line \"$pattern\" in $(basename "$file") after ${seconds}s"
    return 1
  fi
  echo "$_gui_line"
}

gui_log_lines() {
  if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

gui_log_after() { tail -n "+$(($2 + 1))" "$1"; }

gui_check() {
  local name="$1" expected="$2" actual="$3"
  if [ "$expected" = "$actual" ]; then
    GUI_PASSED=$((GUI_PASSED + 1))
  else
    GUI_FAILED=$((GUI_FAILED + 1))
    echo "FAILED: $name: expected [$expected], got [$actual]"
  fi
}

gui_fail() {
  GUI_FAILED=$((GUI_FAILED + 1))
  echo "FAILED: $*"
}

gui_finish() {
  echo "$GUI_PASSED passed, $GUI_FAILED failed"
  [ "$GUI_FAILED" -eq 0 ]
}
