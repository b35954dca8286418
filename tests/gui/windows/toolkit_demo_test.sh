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

# The colours the demo logged: button face, highlight, shadow, grey text.
system_colours() {
  local line
  line="$(gui_wait_log "$LOG" 5 'colours .*')" || return 1
  read -r _ FACE HIGHLIGHT SHADOW GREY <<<"$line"
}

# The screen rectangle "x y w h" of a logged element ("button Start ...").
logged_rect() {
  local line
  line="$(gui_wait_log "$LOG" 5 "$1 .*")" || return 1
  cut -d' ' -f"$2"-"$(($2 + 3))" <<<"$line"
}

# A place on the screen where the mouse is over none of the controls: the
# window's empty lower left.
mouse_away() {
  local ready
  ready="$(gui_wait_log "$LOG" 5 'ready .*')"
  read -r _ left _ _ bottom <<<"$ready"
  xdotool mousemove "$((left + 40))" "$((bottom - 40))"
}

# A toolbar of flat buttons with the built-in icons: an enabled button
# without a frame, raised while the mouse is over it; a latched button
# pushed in with its checkerboard; a disabled one as a grey silhouette.
step_toolbar() {
  local sx sy pause stop file="$GUI_TMP/toolbar.png" shot="$GUI_TMP/toolbar-hover.png"
  system_colours || { gui_fail "no system colours logged"; return; }
  read -r sx sy _ _ <<<"$(logged_rect 'button Start' 3)"
  read -r px py _ _ <<<"$(logged_rect 'button Pause' 3)"
  read -r tx ty _ _ <<<"$(logged_rect 'button Stop' 3)"
  mouse_away
  gui_wait_pixel root "$sx" "$sy" "$FACE" "$WAIT" "$file" || true
  gui_check "a flat button away from the mouse has no frame" "$FACE;$FACE" \
    "$(gui_pixels "$file" "$sx,$sy" "$((sx + 27)),$((sy + 27))" | tr '\n' ';' | sed 's/;$//')"
  # The Start arrow is centred: its pixel (7, 6) lies at (14, 13).
  gui_check "the Start icon is drawn in its colours" 04AA54 "$(gui_pixel "$file" $((sx + 14)) $((sy + 13)))"
  gui_check "the latched button is pushed in" "$SHADOW;$HIGHLIGHT" \
    "$(gui_pixels "$file" "$px,$py" "$((px + 27)),$((py + 27))" | tr '\n' ';' | sed 's/;$//')"
  gui_check "the latched button shows its checkerboard" "$(printf '%s\n' "$FACE" "$HIGHLIGHT" | sort | tr '\n' ' ')" \
    "$(gui_pixels "$file" "$((px + 2)),$((py + 2))" "$((px + 3)),$((py + 2))" | sort | tr '\n' ' ')"
  gui_check "the checkerboard alternates by rows" "yes" \
    "$([ "$(gui_pixel "$file" $((px + 2)) $((py + 2)))" != "$(gui_pixel "$file" $((px + 2)) $((py + 3)))" ] && echo yes || echo no)"
  # Pushed in, the Pause icon moves one pixel: its pixel (2, 2) lies at (11, 10).
  case "$(gui_pixel "$file" $((px + 11)) $((py + 10)))" in
    040284 | 0402FC) gui_check "the latched button's icon is one pixel right and down" ok ok ;;
    *) gui_fail "the Pause icon is not at (11, 10): $(gui_pixel "$file" $((px + 11)) $((py + 10)))" ;;
  esac
  # Disabled, the Stop square is grey with a highlight one pixel down and right.
  gui_check "a disabled button shows the grey silhouette" "$GREY" "$(gui_pixel "$file" $((tx + 12)) $((ty + 13)))"
  gui_check "the silhouette's highlight is one pixel down and right" "$HIGHLIGHT" \
    "$(gui_pixel "$file" $((tx + 20)) $((ty + 11)))"

  xdotool mousemove "$((sx + 14))" "$((sy + 14))"
  if gui_wait_pixel root "$sx" "$sy" "$HIGHLIGHT" "$WAIT" "$shot"; then
    gui_check "hovering raises the flat button" "$HIGHLIGHT;$SHADOW" \
      "$(gui_pixels "$shot" "$sx,$sy" "$((sx + 27)),$((sy + 27))" | tr '\n' ';' | sed 's/;$//')"
  else
    gui_fail "no raised frame under the mouse: $(gui_pixel "$shot" "$sx" "$sy")"
  fi
  mouse_away
  if ! gui_wait_pixel root "$sx" "$sy" "$FACE" "$WAIT" "$shot"; then
    gui_fail "the raised frame stayed after the mouse left"
  else
    gui_check "the frame goes with the mouse" "$FACE" "$(gui_pixel "$shot" $((sx + 27)) $((sy + 27)))"
  fi
}

# A click on a button runs its callback; a double click is two clicks.
step_buttons() {
  local sx sy after
  read -r sx sy _ _ <<<"$(logged_rect 'button Start' 3)"
  after="$(gui_log_lines "$LOG")"
  gui_click_screen "$((sx + 14))" "$((sy + 14))"
  gui_check "a click runs the callback" "click Start" \
    "$(gui_wait_log "$LOG" "$WAIT" 'click .*' "$after" || echo none)"
  after="$(gui_log_lines "$LOG")"
  xdotool mousemove "$((sx + 14))" "$((sy + 14))" click --repeat 2 --delay 40 1
  gui_check "a double click is two clicks" "click Start;click Start;" "$(log_lines_after "$after" 2)"
  mouse_away
}

# A state image shows the frame its index selects: the floppy lamp (pixel
# (5, 4) of each frame) is green, red, then off.
step_state_image() {
  local x y w h after file="$GUI_TMP/indicator.png" colour index=0
  read -r x y w h <<<"$(logged_rect stateimage 2)"
  # The 47 x 16 frame is centred; an odd pixel left over goes right and down.
  local lx=$((x + (w - 47) / 2 + 5)) ly=$((y + (h - 16) / 2 + 4))
  for colour in 04FE04 FC0204 FCFEFC; do
    if [ "$index" -gt 0 ]; then
      after="$(gui_log_lines "$LOG")"
      gui_key "$WINDOW" F5
      gui_wait_log "$LOG" "$WAIT" "stateimage-index $index" "$after" >/dev/null ||
        gui_fail "the indicator did not step to $index"
    fi
    gui_wait_pixel root "$lx" "$ly" "$colour" "$WAIT" "$file" || true
    gui_check "frame $index shows its lamp" "$colour" "$(gui_pixel "$file" "$lx" "$ly")"
    index=$((index + 1))
  done
  gui_check "the frame's key colour shows the button face" "$FACE" \
    "$(gui_pixel "$file" $((lx - 5)) $((ly - 4)))"
}

# The canvas paints through its off-screen bitmap, which is then copied to
# the window.
step_canvas() {
  local line x y w h ground block file="$GUI_TMP/canvas.png"
  line="$(gui_wait_log "$LOG" "$WAIT" 'canvas-paint .*')" || { gui_fail "the canvas did not paint"; return; }
  gui_check "the canvas paints off screen" "canvas-paint offscreen 120 80" "$line"
  line="$(gui_wait_log "$LOG" 5 'canvas .*')"
  read -r _ x y w h ground block <<<"$line"
  gui_wait_pixel root "$((x + 10))" "$((y + 10))" "$block" "$WAIT" "$file" || true
  gui_check "the canvas shows what it painted" "$ground;$block;$block;$ground;$ground" \
    "$(gui_pixels "$file" "$((x + 5)),$((y + 5))" "$((x + 10)),$((y + 10))" "$((x + 59)),$((y + 39))" \
      "$((x + 60)),$((y + 40))" "$((x + w - 1)),$((y + h - 1))" | tr '\n' ';' | sed 's/;$//')"
}

# A message box: Return answers Yes (1), "n" No (3).
step_message_box() {
  local key expected after box
  for pair in "Return 1" "n 3"; do
    read -r key expected <<<"$pair"
    after="$(gui_log_lines "$LOG")"
    gui_key "$WINDOW" F6
    if ! box="$(gui_wait_window 'Demo question' "$WAIT")"; then
      gui_fail "no message box"
      return
    fi
    gui_key "$box" "$key"
    gui_check "the message box answers $key" "messagebox 1 $expected" \
      "$(gui_wait_log "$LOG" "$WAIT" 'messagebox .*' "$after" || echo none)"
    gui_wait_gone 'Demo question' "$WAIT" || gui_fail "the message box stayed"
  done
}

# A template dialog is centred over its owner; Escape ends it with 2 and a
# button with a custom result with that result.
step_dialog() {
  local after owner created dialog left top right bottom bx by
  after="$(gui_log_lines "$LOG")"
  gui_key "$WINDOW" F7
  dialog="$(gui_wait_window 'Demo dialog' "$WAIT")" || { gui_fail "no template dialog"; return; }
  owner="$(gui_wait_log "$LOG" "$WAIT" 'dialog-open .*' "$after")"
  created="$(gui_wait_log "$LOG" "$WAIT" 'dialog-created .*' "$after")"
  read -r _ left top right bottom <<<"$owner"
  local centred="$((left + (right - left - 240) / 2)) $((top + (bottom - top - 140) / 2)) 240 140"
  gui_check "the dialog is centred over its owner" "dialog-created $centred" "$created"
  # The window found on the display is the dialog's client area: it sits in
  # the centred rectangle with equal borders and the caption above.
  local cx cy cw ch ex ey
  read -r cx cy cw ch <<<"$(gui_window_geometry "$dialog")"
  read -r ex ey _ _ <<<"$centred"
  gui_check "the dialog's window is where it was placed" "borders $((cx - ex)) $((cx - ex)) $((cx - ex)) caption yes" \
    "borders $((ex + 240 - cx - cw)) $((cx - ex)) $((ey + 140 - cy - ch)) caption $([ $((cy - ey)) -gt $((cx - ex)) ] && echo yes || echo no)"
  gui_key "$dialog" Escape
  gui_check "Escape ends the dialog with 2" "dialog 1 2" \
    "$(gui_wait_log "$LOG" "$WAIT" 'dialog [0-9]+ [0-9]+' "$after" || echo none)"
  gui_wait_gone 'Demo dialog' "$WAIT" || gui_fail "the dialog stayed"

  after="$(gui_log_lines "$LOG")"
  gui_key "$WINDOW" F7
  gui_wait_window 'Demo dialog' "$WAIT" >/dev/null || { gui_fail "no template dialog"; return; }
  read -r bx by _ _ <<<"$(gui_wait_log "$LOG" "$WAIT" 'dialog-button Custom .*' "$after" | cut -d' ' -f3-)"
  gui_click_screen "$((bx + 40))" "$((by + 13))"
  gui_check "a button ends the dialog with its custom result" "dialog 1 7" \
    "$(gui_wait_log "$LOG" "$WAIT" 'dialog [0-9]+ [0-9]+' "$after" || echo none)"
  gui_wait_gone 'Demo dialog' "$WAIT" || gui_fail "the dialog stayed"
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

STEPS=(step_timer step_paint step_menu step_full_screen step_modifiers step_toolbar step_buttons
       step_state_image step_canvas step_message_box step_dialog)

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
