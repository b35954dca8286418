# Helpers for GUI tests of the Windows programs: each test runs them under
# Wine on an X display of its own and looks at what they show.
#
#   source "$(dirname "$0")/gui-test-lib.sh"   (bash; sets -euo pipefail)
#
# Every test is hermetic: its own Xvfb display (found through -displayfd, so
# parallel runs never collide), its own temporary folder, its own Wine prefix
# and wineserver, and it stops only the processes it started. Every wait is a
# poll of a condition with a time-out, never a fixed sleep.
#
# Set up and tear down
#   gui_init NAME            temporary folder $GUI_TMP; cleanup runs on exit
#   gui_start_display [SCREEN]  Xvfb on a free display (SCREEN default
#                            1280x1024x24); exports DISPLAY
#   gui_use_prefix DIR       the test's own Wine prefix (made on first use,
#                            kept for later runs, guarded by a lock), with a
#                            wineserver of its own that cleanup stops
#   gui_private_home         HOME := $GUI_TMP/home for the programs started
#                            from now on (an .asoundrc can go there)
#   gui_alsa_capture FILE    the private HOME's default ALSA device writes
#                            every played frame raw into FILE (and plays
#                            nothing)
#   gui_alsa_none            the private HOME has no ALSA device that opens
#
# Programs
#   gui_start PROGRAM ARGS...  starts a Windows program under Wine; its output
#                            goes to $GUI_TMP/<n>.log; sets GUI_PID
#   gui_wait_exit PID SECONDS  waits for it to end; its exit code goes to
#                            GUI_EXIT_CODE; fails on time-out
#   gui_log_text [LOG]       the program's output ($GUI_LOG by default)
#                            with the Windows line ends made plain
#   gui_to_windows PATH      the Windows form (Z:\...) of a Linux path
#
# Windows, pixels and input
#   gui_wait_window TITLE SECONDS   waits for a visible window whose title is
#                            exactly TITLE (a regular expression); prints its id
#   gui_wait_gone TITLE SECONDS     waits until no such window is visible
#   gui_window_size ID       prints "WIDTH HEIGHT" of the window's area
#   gui_screenshot ID FILE   screenshot of the window (import -window)
#   gui_pixels FILE X,Y ...  prints the colour of each pixel as RRGGBB, one
#                            line per pixel (one read of the file)
#   gui_pixel FILE X Y       one pixel, as RRGGBB
#   gui_wait_pixel ID X Y RRGGBB SECONDS FILE
#                            screenshots the window into FILE until the pixel
#                            shows the colour (what a program drew may reach
#                            the display a moment after it says it drew)
#   gui_window_title ID      prints the window's title
#   gui_window_geometry ID   prints "X Y WIDTH HEIGHT" (position on the screen)
#   gui_key ID KEYS...       sends keys to the window (xdotool key names)
#   gui_key_down ID KEY, gui_key_up ID KEY   one edge of one key
#   gui_keycode NAME         prints the keycode of an XKB key name (LFSH, RTSH,
#                            LCTL, RCTL, LALT, RALT, ...). Modifier keys go as
#                            keycodes: for a modifier's keysym xdotool also
#                            presses that modifier's first key (Shift_R would
#                            come with Shift_L)
#   gui_type ID TEXT         types text into the window
#   gui_click ID X Y [BUTTON]  clicks at window coordinates
#   gui_click_screen X Y [BUTTON]  clicks at screen coordinates
#   gui_close ID             asks the window to close (Alt+F4 to it)
#   gui_wait_for SECONDS COMMAND...  runs COMMAND until it succeeds
#
# A program's own event log (a file it writes a line an event to)
#   gui_log_lines FILE       prints how many lines FILE has now
#   gui_log_after FILE AFTER prints the lines after the first AFTER
#   gui_wait_log FILE SECONDS REGEX [AFTER]  waits for a line after the first
#                            AFTER that matches REGEX as a whole (grep -E);
#                            prints the first such line
#
# Checks
#   gui_check NAME EXPECTED ACTUAL   compares and records; gui_finish prints
#                            "N passed, N failed" and gives the exit code
#   gui_fail TEXT            records a failure
#
# Needs Xvfb (with xkbcomp), xdotool, ImageMagick (import, convert) and Wine; a missing tool
# makes the test report itself skipped (exit code $GUI_SKIP_CODE, which the
# CTest test lists in SKIP_RETURN_CODE).
set -euo pipefail

GUI_SKIP_CODE=77
GUI_TMP=""
GUI_PID=""
GUI_LOG=""
GUI_EXIT_CODE=""
GUI_PASSED=0
GUI_FAILED=0
GUI_LAUNCHES=0
_gui_xvfb_pid=""
_gui_pids=()
_gui_prefix=""
_gui_prefix_lock=""
_gui_convert="$(command -v /usr/bin/convert || command -v convert || true)"

gui_log() { echo "[gui] $*" >&2; }

gui_skip() {
  echo "[  SKIPPED ] $*"
  exit "$GUI_SKIP_CODE"
}

gui_init() {
  local name="${1:-gui}" tool
  for tool in Xvfb xdotool import wine wineserver; do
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
  # The programs this test started, then the test's own wineserver and display.
  for pid in "${_gui_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  if [ -n "$_gui_prefix" ]; then
    WINEPREFIX="$_gui_prefix" _gui_unlocked wineserver -k >/dev/null 2>&1 || true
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

# Runs "$@" every 20 ms until it succeeds; fails after SECONDS.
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
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset +extension GLX \
    3>"$fdfile" </dev/null >"$GUI_TMP/xvfb.log" 2>&1 &
  _gui_xvfb_pid=$!
  if ! gui_wait_for 20 grep -q '[0-9]' "$fdfile"; then
    cat "$GUI_TMP/xvfb.log" >&2
    gui_log "Xvfb did not start"
    return 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$fdfile")"
  gui_log "display $DISPLAY"
}

gui_use_prefix() {
  _gui_prefix="$1"
  export WINEPREFIX="$_gui_prefix"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # The lock is held until the test ends: tests that share a prefix take
  # turns, so that none stops another's server. No Wine process inherits it.
  exec {_gui_prefix_lock}>"$WINEPREFIX.lock"
  if ! flock -w 900 "$_gui_prefix_lock"; then
    gui_log "the Wine prefix $WINEPREFIX stays locked"
    return 1
  fi
  # A server left over from an earlier run of this prefix holds that run's
  # display: it goes, and ours starts afresh.
  _gui_unlocked wineserver -k >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/.qel-ready" ]; then
    gui_log "preparing the Wine prefix $WINEPREFIX"
    _gui_unlocked wineboot -i </dev/null >/dev/null 2>&1 || true
    _gui_unlocked wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.qel-ready"
  fi
}

# Runs a command without the prefix lock's descriptor.
_gui_unlocked() {
  if [ -n "${_gui_prefix_lock:-}" ]; then
    "$@" {_gui_prefix_lock}>&-
  else
    "$@"
  fi
}

gui_private_home() {
  mkdir -p "$GUI_TMP/home"
  export HOME="$GUI_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config"
}

gui_alsa_capture() {
  local file="$1"
  [ -n "${HOME:-}" ] && [ "$HOME" = "$GUI_TMP/home" ] || gui_private_home
  cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "$file"
  format "raw"
}
EOF
}

gui_alsa_none() {
  [ -n "${HOME:-}" ] && [ "$HOME" = "$GUI_TMP/home" ] || gui_private_home
  cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type hw
  card 99
}
ctl.!default {
  type hw
  card 99
}
EOF
}

gui_to_windows() {
  local path
  path="$(readlink -f "$1")"
  echo "Z:${path//\//\\}"
}

gui_start() {
  GUI_LAUNCHES=$((GUI_LAUNCHES + 1))
  local log="$GUI_TMP/$GUI_LAUNCHES.log"
  (
    [ -z "$_gui_prefix_lock" ] || exec {_gui_prefix_lock}>&-
    exec wine "$@"
  ) </dev/null >"$log" 2>&1 &
  GUI_PID=$!
  _gui_pids+=("$GUI_PID")
  GUI_LOG="$log"
}

_gui_exited() { ! kill -0 "$1" 2>/dev/null; }

gui_wait_exit() {
  local pid="$1" seconds="$2"
  GUI_EXIT_CODE=""
  if ! gui_wait_for "$seconds" _gui_exited "$pid"; then
    gui_log "process $pid still runs after ${seconds}s"
    return 1
  fi
  GUI_EXIT_CODE=0
  wait "$pid" 2>/dev/null || GUI_EXIT_CODE=$?
}

gui_log_text() { tr -d '\r' <"${1:-$GUI_LOG}"; }

_gui_find_window() {
  local ids
  ids="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" || return 1
  [ -n "$ids" ] || return 1
  _gui_found="$(echo "$ids" | head -n1)"
}

gui_wait_window() {
  _gui_found=""
  if ! gui_wait_for "$2" _gui_find_window "$1"; then
    gui_log "no window \"$1\" after ${2}s"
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
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}'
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

_gui_shows_pixel() {
  gui_screenshot "$1" "$5" 2>/dev/null && [ "$(gui_pixel "$5" "$2" "$3")" = "$4" ]
}

gui_wait_pixel() {
  local id="$1" x="$2" y="$3" colour="$4" seconds="$5" file="$6"
  if ! gui_wait_for "$seconds" _gui_shows_pixel "$id" "$x" "$y" "$colour" "$file"; then
    gui_log "pixel $x,$y of window $id is not $colour after ${seconds}s"
    return 1
  fi
}

gui_key() {
  local id="$1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
}

gui_key_down() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool keydown "$2"
}

gui_key_up() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool keyup "$2"
}

gui_keycode() {
  command -v xkbcomp >/dev/null 2>&1 || gui_skip "xkbcomp is missing (it comes with Xvfb)"
  # Read whole first: a reader that stops early would break xkbcomp's pipe.
  [ -n "${_gui_keymap:-}" ] || _gui_keymap="$(xkbcomp -xkb "$DISPLAY" - 2>/dev/null)"
  awk -v name="<$1>" '$1 == name && $2 == "=" && !found { sub(/;.*/, "", $3); print $3; found = 1 }
                      END { if (!found) exit 1 }' <<<"$_gui_keymap"
}

gui_type() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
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

gui_log_lines() {
  if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

gui_log_after() { tail -n "+$(($2 + 1))" "$1"; }

_gui_log_line() {
  [ -f "$1" ] || return 1
  _gui_line="$(tail -n "+$(($3 + 1))" "$1" | grep -m1 -E -x -- "$2")" || return 1
}

gui_wait_log() {
  local file="$1" seconds="$2" pattern="$3" after="${4:-0}"
  _gui_line=""
  if ! gui_wait_for "$seconds" _gui_log_line "$file" "$pattern" "$after"; then
    gui_log "no line \"$pattern\" in $(basename "$file") after ${seconds}s"
    return 1
  fi
  echo "$_gui_line"
}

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
