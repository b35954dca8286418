#!/usr/bin/env bash
# Drives the program under Wine on a display of its own, as a user does:
#   media_gui_test.sh PATH/QELEmul.exe PATH/demo.rom
# The program runs from a folder of this test's own (its settings and states
# stay there). Each step acts through the keyboard and the mouse and waits
# for what the screen shows or what the program writes: the Drives menu, a
# floppy image typed into the file dialog, the indicator lamp, the latch,
# F11 and F12 with their confirmations, the About box.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/scripts/gui-test-lib.sh"

program="${1:?usage: media_gui_test.sh QELEmul.exe demo.rom}"
demo="${2:?usage: media_gui_test.sh QELEmul.exe demo.rom}"
# Upper bounds only: every wait ends as soon as its condition holds.
WAIT=60

gui_init media-gui
[ -f "$demo" ] || gui_skip "media-gui: the demonstration program was not assembled"
gui_start_display 1280x1024x24
gui_use_prefix "${QEL_GUI_WINEPREFIX:-$root/build/wineprefix-gui}"

PROG="$GUI_TMP/prog"
mkdir -p "$PROG"
cp "$program" "$PROG/QELEmul.exe"
# A floppy image of our own bytes (80 x 2 x 5 sectors of 1 KB).
IMAGE="$GUI_TMP/game.fdd"
head -c 819200 /dev/zero | tr '\0' '\345' >"$IMAGE"
cp "$demo" "$GUI_TMP/demo.rom"

TITLE='QEL / Vector Emulator.*'
WINDOW=""
GREEN=04FE04

# The number of pixels of a colour in the window's top band (the toolbar).
colour_count() {
  local file="$1" colour="$2"
  "$_gui_convert" "$file" -crop 1280x90+0+0 +repage -depth 8 txt:- |
    grep -ci "#$colour" || true
}

# The first pixel of the colour in the top band, as "X Y".
first_pixel() {
  "$_gui_convert" "$1" -crop 1280x90+0+0 +repage -depth 8 txt:- |
    grep -i -m1 "#$2" | sed -E 's/^([0-9]+),([0-9]+):.*/\1 \2/'
}

shot() { gui_screenshot "$WINDOW" "$1" 2>/dev/null; }

_green_is() {
  shot "$GUI_TMP/band.png" || return 1
  local n
  n="$(colour_count "$GUI_TMP/band.png" "$GREEN")"
  if [ "$1" = some ]; then [ "$n" -gt 0 ]; else [ "$n" -eq 0 ]; fi
}

# The horizontal centres of the menu bar's entries, from the dark columns
# of the window's top rows (the bar's texts), one line each.
menu_centres() {
  shot "$GUI_TMP/bar.png" || return 1
  local width
  width="$("$_gui_convert" "$GUI_TMP/bar.png" -format %w info:)"
  "$_gui_convert" "$GUI_TMP/bar.png" -crop "${width}x12+0+3" +repage -colorspace gray \
    -scale "${width}x1!" -depth 8 txt:- |
    awk 'NR > 1 {
      split($1, p, ","); v = $2; gsub(/[()]/, "", v); split(v, c, ","); x = p[1] + 0
      dark = (c[1] + 0 < 240)
      if (dark) { if (!run) start = x; run = 1; last = x }
      else if (run && x - last > 6) { if (last - start >= 8) print int((start + last) / 2); run = 0 }
    }'
}

# Opens the menu of the bar at INDEX (from 0; -1 the last) with a click,
# then KEYS in it (Down selects the first entry).
open_menu() {
  local index="$1" centres x
  shift
  mapfile -t centres < <(menu_centres)
  if [ "${#centres[@]}" -lt 10 ]; then
    gui_fail "the menu bar shows ${#centres[@]} entries, not 10"
    return 1
  fi
  if [ "$index" -lt 0 ]; then index=$((${#centres[@]} + index)); fi
  x="${centres[$index]}"
  gui_click "$WINDOW" "$x" 9
  gui_key "$WINDOW" Down "$@"
}

# Drives > the drive DOWNS entries below the first > Load From File; the
# path typed into the file dialog.
load_through_menu() {
  local downs="$1" path="$2" keys=() i dialog
  for ((i = 0; i < downs; i++)); do keys+=(Down); done
  keys+=(Right Return)
  open_menu 2 "${keys[@]}" || return 1
  dialog="$(gui_wait_window 'Open' "$WAIT")" || { gui_fail "no file dialog"; return 1; }
  gui_type "$dialog" "$(gui_to_windows "$path")"
  gui_key "$dialog" Return
  gui_wait_gone 'Open' "$WAIT" || gui_fail "the file dialog stayed open"
}

# The canvas shows something new within the wait: the emulation runs.
_screen_moves() {
  shot "$GUI_TMP/m2.png" || return 1
  ! "$_gui_convert" "$GUI_TMP/m1.png" -crop 600x300+100+150 +repage "$GUI_TMP/m1c.png" 2>/dev/null && return 1
  "$_gui_convert" "$GUI_TMP/m2.png" -crop 600x300+100+150 +repage "$GUI_TMP/m2c.png"
  ! cmp -s "$GUI_TMP/m1c.png" "$GUI_TMP/m2c.png"
}
screen_moves() {
  shot "$GUI_TMP/m1.png"
  gui_wait_for 10 _screen_moves
}

step_start() {
  gui_start "$PROG/QELEmul.exe"
  WINDOW="$(gui_wait_window "$TITLE" "$WAIT")" || { gui_fail "the main window did not appear"; return 1; }
  # The first start: the agreement is accepted with Y.
  gui_key "$WINDOW" y
}

# A floppy image typed into the dialog: the lamp turns green; Unload puts
# it out; a right click moves the latch's lever and back.
step_floppy() {
  gui_wait_for 10 _green_is none || gui_fail "a lamp is green before anything is loaded"
  load_through_menu 0 "$IMAGE" || return
  if gui_wait_for "$WAIT" _green_is some; then
    gui_check "the floppy's lamp is green" ok ok
  else
    gui_fail "no green lamp after loading the floppy"
    return
  fi
  local x y
  read -r x y <<<"$(first_pixel "$GUI_TMP/band.png" "$GREEN")"
  # Floppy Drive 1 > Unload.
  open_menu 2 Right Down Return
  gui_wait_for "$WAIT" _green_is none && gui_check "Unload puts the lamp out" ok ok ||
    gui_fail "the lamp stayed green after Unload"
  # The lamp is a few pixels into the picture: the click lands on it.
  "$_gui_convert" "$GUI_TMP/band.png" -crop 47x16+$((x - 5))+$((y - 4)) +repage "$GUI_TMP/unlatched.png"
  gui_click "$WINDOW" "$x" "$y" 3
  _latched_differs() {
    shot "$GUI_TMP/latch.png" || return 1
    "$_gui_convert" "$GUI_TMP/latch.png" -crop 47x16+$((x - 5))+$((y - 4)) +repage "$GUI_TMP/latched.png"
    ! cmp -s <("$_gui_convert" "$GUI_TMP/unlatched.png" rgb:-) <("$_gui_convert" "$GUI_TMP/latched.png" rgb:-)
  }
  gui_wait_for "$WAIT" _latched_differs && gui_check "a right click moves the lever" ok ok ||
    gui_fail "the indicator did not change on a right click"
  # A few pixels aside: a second click on the same spot would be a double click.
  gui_click "$WINDOW" $((x + 10)) "$y" 3
  _back() { ! _latched_differs; }
  gui_wait_for "$WAIT" _back && gui_check "a second right click moves it back" ok ok ||
    gui_fail "the indicator did not come back on the second right click"
}

# The demonstration program into the ROM slot (the last drive), then Start.
step_run() {
  load_through_menu 2 "$GUI_TMP/demo.rom" || return
  open_menu 0 Return
  gui_wait_for "$WAIT" eval '[[ "$(gui_window_title "$WINDOW")" == *Speed=* ]]' ||
    gui_fail "the title shows no speed after Start: $(gui_window_title "$WINDOW")"
  screen_moves && gui_check "the machine runs" ok ok || gui_fail "the screen does not move"
}

# F11 asks and writes the state file; F12 asks, "n" resumes, "y" loads and
# the machine goes on.
step_state() {
  local box state="$PROG/states/vector06c_w.sav"
  gui_key "$WINDOW" F11
  box="$(gui_wait_window 'Confirmation' "$WAIT")" || { gui_fail "F11 asked nothing"; return; }
  gui_key "$box" y
  gui_wait_gone 'Confirmation' "$WAIT" || gui_fail "the question stayed"
  gui_wait_for "$WAIT" test -s "$state" && gui_check "F11 writes the state file" ok ok ||
    gui_fail "no state file after F11"
  screen_moves && gui_check "the machine runs after saving" ok ok || gui_fail "stopped after saving"

  gui_key "$WINDOW" F12
  box="$(gui_wait_window 'Confirmation' "$WAIT")" || { gui_fail "F12 asked nothing"; return; }
  gui_key "$box" n
  gui_wait_gone 'Confirmation' "$WAIT" || gui_fail "the question stayed"
  screen_moves && gui_check "\"n\" resumes the emulation" ok ok || gui_fail "stopped after \"n\""

  gui_key "$WINDOW" F12
  box="$(gui_wait_window 'Confirmation' "$WAIT")" || { gui_fail "F12 asked nothing"; return; }
  gui_key "$box" y
  gui_wait_gone 'Confirmation' "$WAIT" || gui_fail "the question stayed"
  screen_moves && gui_check "the machine goes on from the loaded state" ok ok ||
    gui_fail "stopped after loading"
}

# Help > About...: the box opens, Escape closes it, the emulation resumes.
step_about() {
  open_menu -1 Return
  local box
  box="$(gui_wait_window 'About' "$WAIT")" || { gui_fail "no About box"; return; }
  gui_check "the About box opens" ok ok
  gui_key "$box" Escape
  gui_wait_gone 'About' "$WAIT" && gui_check "Escape closes it" ok ok || gui_fail "the About box stayed"
  screen_moves && gui_check "the emulation resumes after About" ok ok || gui_fail "stopped after About"
}

step_end() {
  gui_close "$WINDOW"
  gui_wait_exit "$GUI_PID" "$WAIT" || gui_fail "the program did not end"
}

for step in step_start step_floppy step_run step_state step_about step_end; do
  "$step" || true
done
gui_finish
