#!/usr/bin/env bash
# Drives the toolkit demo under Wine on a display of its own:
#   toolkit_demo_test.sh PATH/toolkit_demo.exe
# The demo reports every event on its log; each step acts on the window from
# outside (keys, clicks) and waits for the demo's answer or for what the
# screen shows. Each step is a function; later features add theirs to STEPS.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$root/scripts/gui-test-lib.sh"

demo="${1:?usage: toolkit_demo_test.sh DEMO.exe}"
# Upper bounds only: every wait ends as soon as its condition holds.
WAIT=60

gui_init toolkit-demo
gui_start_display 1280x1024x24
gui_use_prefix "${QEL_GUI_WINEPREFIX:-$root/build/wineprefix-gui}"

LOG="$GUI_TMP/events.log"
TITLE='Toolkit demo - [0-9]+'
WINDOW=""

# The lines the demo logged after the first $1, once there are $2 of them.
log_lines_after() {
  local after="$1" count="$2"
  gui_wait_for "$WAIT" eval '[ "$(gui_log_lines "$LOG")" -ge $((after + count)) ]' || true
  gui_log_after "$LOG" "$after" | head -n "$count" | tr '\n' ';'
}

# The centre of a logged rectangle "left top right bottom" (fields 3 to 6 of
# a popup-item or menubar-item line).
centre_of() {
  awk '{ printf "%d %d\n", ($3 + $5) / 2, ($4 + $6) / 2 }' <<<"$1"
}

step_start() {
  gui_start "$demo" --log "$(gui_to_windows "$GUI_TMP")\\events.log"
  WINDOW="$(gui_wait_window "$TITLE" "$WAIT")" || { gui_fail "the demo window did not appear"; return 1; }
  gui_wait_log "$LOG" "$WAIT" 'ready .*' >/dev/null || { gui_fail "the demo did not get ready"; return 1; }
}

# A 1 ms software timer counts in the title.
step_timer() {
  local first
  first="$(gui_window_title "$WINDOW" | sed -E 's/.* - ([0-9]+)$/\1/')"
  if gui_wait_for "$WAIT" eval \
      '[ "$(gui_window_title "$WINDOW" | sed -E "s/.* - ([0-9]+)\$/\\1/")" -ge $((first + 50)) ]'; then
    gui_check "the timer counts in the title" ok ok
  else
    gui_fail "the title's counter stayed near $first: $(gui_window_title "$WINDOW")"
  fi
}

# A windowless control is painted through the frame's painter.
step_paint() {
  local line x y w h colour
  line="$(gui_wait_log "$LOG" 5 'swatch .*')" || { gui_fail "no swatch logged"; return; }
  read -r _ x y w h colour <<<"$line"
  gui_screenshot root "$GUI_TMP/paint.png"
  gui_check "swatch colour inside" "$colour" "$(gui_pixel "$GUI_TMP/paint.png" $((x + w / 2)) $((y + h / 2)))"
  gui_check "swatch colour at its corners" "$colour;$colour" \
    "$(gui_pixels "$GUI_TMP/paint.png" "$x,$y" "$((x + w - 1)),$((y + h - 1))" | tr '\n' ';' | sed 's/;$//')"
  gui_check "no swatch colour beyond it" "no" \
    "$([ "$(gui_pixel "$GUI_TMP/paint.png" $((x + w)) $((y + h)))" = "$colour" ] && echo yes || echo no)"
}

# Opens the Demo menu with a click and clicks an entry of it.
choose_menu_entry() {
  local entry="$1" bar item after
  after="$(gui_log_lines "$LOG")"
  bar="$(gui_wait_log "$LOG" 5 'menubar-item [0-9]+ .* Demo')" || return 1
  read -r x y <<<"$(centre_of "$bar")"
  gui_click_screen "$x" "$y"
  item="$(gui_wait_log "$LOG" "$WAIT" "popup-item [0-9]+ .* $entry" "$after")" || return 1
  read -r x y <<<"$(centre_of "$item")"
  gui_click_screen "$x" "$y"
}

# A click on an entry runs that entry's command: the command is found by
# the entry's position.
step_menu() {
  local entry position after
  for entry in Second Third First; do
    after="$(gui_log_lines "$LOG")"
    if ! choose_menu_entry "$entry"; then
      gui_fail "the Demo menu did not open for $entry"
      continue
    fi
    case "$entry" in First) position=0 ;; Second) position=1 ;; Third) position=2 ;; esac
    gui_check "menu $entry runs its own command" "menu $entry $position" \
      "$(gui_wait_log "$LOG" "$WAIT" 'menu [A-Za-z ]+ [0-9]+' "$after" || echo none)"
  done
}

# Full screen covers the monitor (one pixel wider) and gives back the
# window's place and size; on by F11 and by the menu, off by F11.
full_screen_on() {
  local how="$1" after line
  after="$(gui_log_lines "$LOG")"
  if [ "$how" = key ]; then
    gui_key "$WINDOW" F11
  elif ! choose_menu_entry "Full screen"; then
    gui_fail "the Demo menu did not open for Full screen"
    return
  fi
  line="$(gui_wait_log "$LOG" "$WAIT" 'fullscreen .*' "$after" || echo none)"
  gui_check "full screen on ($how)" "fullscreen 1 done 0 0 1281 1024" "$line"
  gui_wait_for "$WAIT" eval '[ "$(gui_window_geometry "$WINDOW")" = "0 0 1281 1024" ]' || true
  gui_check "full screen covers the display ($how)" "0 0 1281 1024" "$(gui_window_geometry "$WINDOW")"
}

full_screen_off() {
  local before="$1" geometry="$2" after line
  after="$(gui_log_lines "$LOG")"
  gui_key "$WINDOW" F11
  line="$(gui_wait_log "$LOG" "$WAIT" 'fullscreen .*' "$after" || echo none)"
  gui_check "full screen off" "fullscreen 0 done $before" "$line"
  gui_wait_for "$WAIT" eval '[ "$(gui_window_geometry "$WINDOW")" = "$geometry" ]' || true
  gui_check "the window is back in its place" "$geometry" "$(gui_window_geometry "$WINDOW")"
}

step_full_screen() {
  local before geometry
  before="$(gui_wait_log "$LOG" 5 'ready .*' | cut -d' ' -f2-)"
  geometry="$(gui_window_geometry "$WINDOW")"
  full_screen_on key
  full_screen_off "$before" "$geometry"
  full_screen_on menu
  full_screen_off "$before" "$geometry"
}

# Left and right modifier keys: Windows names one key for both sides; the
# window reports each side that changed, and never a code for a side that
# did not.
step_modifiers() {
  local left right l r after
  for pair in "LFSH RTSH E0 E1" "LCTL RCTL E2 E3" "LALT RALT E4 E5"; do
    read -r left right l r <<<"$pair"
    # Keycodes, so that xdotool presses exactly that key.
    left="$(gui_keycode "$left")" && right="$(gui_keycode "$right")" ||
      { gui_fail "no keycodes for $pair"; continue; }
    after="$(gui_log_lines "$LOG")"
    gui_key_down "$WINDOW" "$left"
    gui_check "$left pressed" "key $l down;" "$(log_lines_after "$after" 1)"
    gui_key_up "$WINDOW" "$left"
    gui_check "$left released: neither side is down" "key $l up;key $r up;" \
      "$(log_lines_after "$((after + 1))" 2)"

    after="$(gui_log_lines "$LOG")"
    gui_key_down "$WINDOW" "$right"
    gui_check "$right pressed" "key $r down;" "$(log_lines_after "$after" 1)"
    gui_key_up "$WINDOW" "$right"
    gui_check "$right released" "key $l up;key $r up;" "$(log_lines_after "$((after + 1))" 2)"

    after="$(gui_log_lines "$LOG")"
    gui_key_down "$WINDOW" "$left"
    log_lines_after "$after" 1 >/dev/null
    gui_key_down "$WINDOW" "$right"
    gui_check "$right pressed while $left is held" "key $l down;key $r down;" \
      "$(log_lines_after "$((after + 1))" 2)"
    gui_key_up "$WINDOW" "$left"
    gui_check "$left released while $right is held" "key $l up;" \
      "$(log_lines_after "$((after + 3))" 1)"
    gui_key_up "$WINDOW" "$right"
    gui_check "$right released last" "key $l up;key $r up;" "$(log_lines_after "$((after + 4))" 2)"

    # A tap faster than the window handles it still reports both edges.
    after="$(gui_log_lines "$LOG")"
    gui_key "$WINDOW" "$left"
    gui_check "$left tapped" "key $l down;key $l up;key $r up;" "$(log_lines_after "$after" 3)"
  done
}

# Closing the window ends the program with 0.
step_close() {
  gui_close "$WINDOW"
  if gui_wait_exit "$GUI_PID" "$WAIT"; then
    gui_check "exit code after closing" 0 "$GUI_EXIT_CODE"
    gui_check "the loop's result" "exit 0" "$(tail -n1 "$LOG")"
  else
    gui_fail "the demo did not end after its window was closed"
  fi
}

STEPS=(step_timer step_paint step_menu step_full_screen step_modifiers)

if step_start; then
  for step in "${STEPS[@]}"; do
    "$step"
  done
  step_close
fi
if [ "$GUI_FAILED" -ne 0 ] && [ -f "$LOG" ]; then
  echo "--- the demo's log (last lines) ---"
  tail -n 40 "$LOG"
fi
gui_finish
