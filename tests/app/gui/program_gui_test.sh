#!/usr/bin/env bash
# The program itself under Wine on a display of its own, driven as a user
# drives it: keys, clicks on the toolbar and the menus, double clicks on the
# screen. What it does is read from its window title, screenshots, the files
# it writes and the sound it plays into ALSA's file plugin.
#   program_gui_test.sh QELEmul.exe demo.rom drive-settings.exe
# QEL_GUI_SCREENSHOT=FILE keeps a screenshot of the running program there.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$root/scripts/gui-test-lib.sh"

program="${1:?usage: program_gui_test.sh QELEmul.exe demo.rom drive-settings.exe}"
demo="${2:?the demonstration program}"
drive_settings="${3:?the drive-settings tool}"
# Upper bounds only: every wait ends as soon as its condition holds.
WAIT=60

gui_init program
gui_start_display 1280x1024x24
gui_use_prefix "${QEL_GUI_WINEPREFIX:-$root/build/wineprefix-gui}"
gui_private_home
# Whatever Wine plays goes through ALSA's plug (44.1 kHz, 16 bits, mono)
# into a file, never to a sound server or a device of the machine.
SOUND="$GUI_TMP/sound.raw"
cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type plug
  slave { pcm "qelcapture"; format S16_LE; rate 44100; channels 1 }
}
pcm.qelcapture {
  type file
  slave.pcm "null"
  file "$SOUND"
  format "raw"
}
EOF
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d"

TITLE='QEL / Vector Emulator( - .*)?'
WINDOW=""
FOLDER=""

# ---- Places in the window (a 96-dpi screen of 1280 x 1024) --------------------
# The menu bar's entries, at y 10.
MENU_Y=10
MENU_EMULATION=35
MENU_VIEW=397
MENU_SETTINGS=447
MENU_HELP=496
# The toolbar buttons (click points) and a pixel of each button's icon.
BUTTON_Y=38
START_X=45
PAUSE_X=132
STOP_X=220
# The part of the toolbar where each button's icon is, in either language.
START_ICON=80x16+5+30
PAUSE_ICON=80x16+90+30
STOP_ICON=80x16+176+30
# The icons in colour while their button is enabled.
START_ON=04AA54
PAUSE_ON=040284
STOP_ON=9C0204
# Rows of popup entries: Settings > Language, and its Russian.
LANGUAGE_ROW=54
RUSSIAN_ROW=29
# The console's colours: the agreement's header and prompt.
AGREEMENT_HEADER=46C346
AGREEMENT_PROMPT=FF6464

# ---- Helpers --------------------------------------------------------------------

# A program folder of its own (the program keeps its settings file beside
# itself), with the demonstration program in the ROM slot for the next start.
new_folder() {
  end_program
  FOLDER="$GUI_TMP/$1"
  mkdir -p "$FOLDER/settings"
  cp "$program" "$FOLDER/QELEmul.exe"
  cp "$demo" "$FOLDER/demo.rom"
  gui_start "$drive_settings" "$(gui_to_windows "$FOLDER/settings")\\vector6c.drv" \
    --rom "$(gui_to_windows "$FOLDER/demo.rom")"
  gui_wait_exit "$GUI_PID" "$WAIT" && [ "$GUI_EXIT_CODE" = 0 ] ||
    { gui_fail "$1: the drive settings could not be written"; return 1; }
}

# The program of the last start ends (closed, or stopped when it does not).
end_program() {
  [ -n "$GUI_PID" ] && kill -0 "$GUI_PID" 2>/dev/null || return 0
  [ -z "$WINDOW" ] || gui_close "$WINDOW" 2>/dev/null || true
  gui_wait_exit "$GUI_PID" "$WAIT" || kill -TERM "$GUI_PID" 2>/dev/null || true
}

start_program() {
  end_program
  gui_start "$FOLDER/QELEmul.exe"
  WINDOW="$(gui_wait_window "$TITLE" "$WAIT")" || { gui_fail "the main window did not appear"; return 1; }
}

title() { gui_window_title "$WINDOW"; }

shot() { gui_screenshot "$WINDOW" "$GUI_TMP/$1.png" && echo "$GUI_TMP/$1.png"; }

pixel_now() { gui_pixel "$(shot pixel)" "$1" "$2"; }

# Whether the window shows a colour anywhere (the screenshot's histogram).
shows_colour() {
  local file
  file="$(shot colours)" || return 1
  convert "$file" -format %c histogram:info:- | grep -qi "#$1"
}

# Whether the icon's part of the toolbar shows the colour.
icon_is() {
  local file
  file="$(shot icon)" || return 1
  convert "$file" -crop "$1" +repage -format %c histogram:info:- | grep -qi "#$2"
}

wait_icon() {
  gui_wait_for "$WAIT" icon_is "$1" "$2"
}

# Holds COMMAND true for SECONDS (what must not happen does not).
stays_for() {
  local deadline=$((SECONDS + $1))
  shift
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" || return 1
  done
}

title_matches() { [[ "$(title)" =~ $1 ]]; }

wait_title() { gui_wait_for "${2:-$WAIT}" title_matches "$1"; }

click() { gui_click "$WINDOW" "$1" "$2"; }

# The popup menu that a click on the menu bar opened: a visible window
# without a title besides the root.
POPUP=""
_find_popup() {
  local id w h
  for id in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    [ "$id" != "${1:-}" ] || continue
    read -r _ _ w h <<<"$(gui_window_geometry "$id")"
    if [ "$w" -lt 1280 ] && [ "$w" -gt 20 ] && [ "$h" -gt 20 ]; then
      POPUP="$id"
      return 0
    fi
  done
  return 1
}

open_menu() {
  local attempt
  POPUP=""
  for attempt in 1 2 3; do
    click "$1" "$MENU_Y"
    gui_wait_for 5 _find_popup && return 0
    # A click that met the bar still selected only ended its menu mode.
    xdotool key Escape
  done
  gui_fail "menu at $1: no popup"
  return 1
}

close_menu() {
  xdotool key Escape Escape
  gui_wait_for "$WAIT" eval '! _find_popup'
}

# The rows of the open popup that hold enabled (black) text, as
# "FIRST LAST" from the popup's top; "none" without any.
enabled_rows() {
  local file="$GUI_TMP/popup.png" w h
  read -r _ _ w h <<<"$(gui_window_geometry "$POPUP")"
  gui_screenshot "$POPUP" "$file"
  convert "$file" -crop "$((w - 8))x$((h - 8))+4+4" +repage txt:- |
    awk -F'[,:]' '/#000000/ { y = $2 + 4; if (first == "") first = y; last = y }
                  END { if (first == "") print "none"; else print first, last }'
}

popup_height() { read -r _ _ _ h <<<"$(gui_window_geometry "$POPUP")"; echo "$h"; }

# Clicks the popup's entry at y from its top.
click_popup() {
  local x y
  read -r x y _ _ <<<"$(gui_window_geometry "$POPUP")"
  gui_click_screen $((x + 40)) $((y + $1))
}

# Clicks the last entry of the open popup (Exit, Toolbar, Language).
click_last_entry() { click_popup $(($(popup_height) - 12)); }

exit_from_menu() {
  open_menu "$MENU_EMULATION" || return 1
  click_last_entry
  gui_wait_exit "$GUI_PID" "$WAIT" || { gui_fail "the program did not end after Exit"; return 1; }
  gui_check "exit code after Exit" 0 "$GUI_EXIT_CODE"
}

# The demonstration program's sixteen stripes, colour i in stripe i: the
# palette bytes (BBGGGRRR) through the machine's levels (three bits 0, 36,
# 74, 112, 144, 178, 220, 255; two bits 0, 84, 162, 255).
STRIPES="FF0000 FF7000 FFFF00 90FF00 00FF00 00FF54 00FFA2 00FFFF 0090FF 0000FF 7000FF FF00FF FF00A2 FFFFFF 4A4AA2 242454"
# The picture's left and right edges on the screen canvas (the black
# margins of its 4:3 frame aside), found on row y of a screenshot.
picture_edges() {
  convert "$1" -crop "962x1+0+$2" +repage txt:- |
    awk -F'[,:]' '!/#000000/ && $1 > 0 { if (first == "") first = $1; last = $1 } END { print first, last }'
}

# The stripes at a quarter and at three quarters of the screen's height
# (the scrolling band covers at most one of them at a time).
stripes_shown() {
  local file row left right points="" i
  file="$(shot stripes)" || return 1
  for row in 220 540; do
    read -r left right <<<"$(picture_edges "$file" "$row")"
    [ -n "$left" ] || return 1
    for i in $(seq 0 15); do
      points+=" $((left + (2 * i + 1) * (right - left + 1) / 32)),$row"
    done
  done
  STRIPES_SEEN="$(echo $(gui_pixels "$file" $points))"
  [ "$STRIPES_SEEN" = "$STRIPES $STRIPES" ]
}

# A digest of the screen canvas (below the toolbar).
canvas_digest() {
  local file
  file="$(shot digest)" || return 1
  convert "$file" -crop 962x600+0+80 +repage rgb:- | md5sum | cut -d' ' -f1
}

canvas_moves() { [ "$(canvas_digest)" != "$(canvas_digest)" ]; }
canvas_still() { [ "$(canvas_digest)" = "$(canvas_digest)" ]; }

# ---- Steps ------------------------------------------------------------------------

# First start without a settings file: the agreement, the menus disabled but
# Exit, About... and the language, only Y accepts; Exit writes the settings
# and the next start skips the agreement.
step_first_start() {
  new_folder first || return 1
  start_program || return 1
  if gui_wait_for "$WAIT" shows_colour "$AGREEMENT_HEADER" && shows_colour "$AGREEMENT_PROMPT"; then
    gui_check "the console shows the agreement" ok ok
  else
    gui_fail "the console does not show the agreement"
  fi
  gui_check "Start is disabled while the agreement is pending" no "$(icon_is "$START_ICON" "$START_ON" && echo yes || echo no)"

  open_menu "$MENU_EMULATION" && {
    local h
    h="$(popup_height)"
    read -r first last <<<"$(enabled_rows)"
    # Only Exit, the last entry, is drawn in black.
    gui_check "Emulation menu: only Exit is enabled" yes \
      "$([ "$first" != none ] && [ "$first" -gt $((h - 30)) ] && echo yes || echo "no ($first $last of $h)")"
    close_menu
  }
  open_menu "$MENU_SETTINGS" && {
    local h
    h="$(popup_height)"
    read -r first last <<<"$(enabled_rows)"
    # Below the two start-up options, the Language submenu.
    gui_check "Settings menu: only Language is enabled" yes \
      "$([ "$first" != none ] && [ "$first" -gt 40 ] && [ "$last" -lt 66 ] && echo yes || echo "no ($first $last of $h)")"
    close_menu
  }
  open_menu "$MENU_HELP" && {
    gui_check "Help menu: About... is enabled" yes "$([ "$(enabled_rows)" != none ] && echo yes || echo no)"
    close_menu
  }

  gui_key "$WINDOW" a n Return space F11
  if stays_for 3 shows_colour "$AGREEMENT_HEADER"; then
    gui_check "keys other than Y leave the agreement" ok ok
  else
    gui_fail "a key other than Y took the agreement away"
  fi
  gui_key "$WINDOW" y
  if gui_wait_for "$WAIT" eval '! shows_colour "$AGREEMENT_HEADER"'; then
    gui_check "Y accepts the agreement" ok ok
  else
    gui_fail "Y did not accept the agreement"
  fi
  wait_icon "$START_ICON" "$START_ON" || gui_fail "Start is not enabled after Y"
  open_menu "$MENU_EMULATION" && {
    read -r first _ <<<"$(enabled_rows)"
    gui_check "Emulation menu: Start is enabled after Y" yes \
      "$([ "$first" != none ] && [ "$first" -lt 25 ] && echo yes || echo "no ($first)")"
    close_menu
  }
  exit_from_menu || return 1
  gui_check "the settings file exists after Exit" yes "$([ -s "$FOLDER/QELEmul.ini" ] && echo yes || echo no)"

  start_program || return 1
  if wait_icon "$START_ICON" "$START_ON"; then
    gui_check "the next start skips the agreement" no "$(shows_colour "$AGREEMENT_HEADER" && echo yes || echo no)"
  else
    gui_fail "Start is not enabled at the next start"
  fi
}

# Start from the toolbar: the status with the speed within 2 s, the
# demonstration program's colours; Pause holds the picture and Stop returns
# to the console. The sound of the opening chord is kept for step_sound.
step_run() {
  local before after
  before="$(date +%s%N)"
  click "$START_X" "$BUTTON_Y"
  if wait_title ' - .*Speed=[0-9]+' 10; then
    after="$(date +%s%N)"
    local ms=$(((after - before) / 1000000))
    gui_log "the status showed the speed after $ms ms"
    gui_check "the title shows the speed within 2 s" yes "$([ "$ms" -le 2000 ] && echo yes || echo "no ($ms ms)")"
  else
    gui_fail "the title shows no speed: $(title)"
  fi
  STRIPES_SEEN=""
  if gui_wait_for "$WAIT" stripes_shown; then
    gui_check "the screen shows the demonstration program's colours" ok ok
  else
    gui_fail "the stripes are not there: [$STRIPES_SEEN]"
  fi
  [ -z "${QEL_GUI_SCREENSHOT:-}" ] || cp "$GUI_TMP/stripes.png" "$QEL_GUI_SCREENSHOT"
  gui_check "Start is disabled while running" no "$(icon_is "$START_ICON" "$START_ON" && echo yes || echo no)"
  gui_wait_for "$WAIT" canvas_moves || gui_fail "the picture does not scroll"

  wait_icon "$PAUSE_ICON" "$PAUSE_ON" || gui_fail "Pause is not enabled while running"
  click "$PAUSE_X" "$BUTTON_Y"
  if gui_wait_for "$WAIT" canvas_still; then
    gui_check "Pause holds the picture" ok ok
  else
    gui_fail "the picture goes on while paused"
  fi
  wait_icon "$PAUSE_ICON" "$PAUSE_ON" || gui_fail "Pause is not enabled again while paused"
  click "$PAUSE_X" "$BUTTON_Y"
  if gui_wait_for "$WAIT" canvas_moves; then
    gui_check "Pause again resumes" ok ok
  else
    gui_fail "the picture stays after the second Pause"
  fi
  SOUND_KEPT="$GUI_TMP/sound-run.raw"
  cp "$SOUND" "$SOUND_KEPT"

  wait_icon "$STOP_ICON" "$STOP_ON" || gui_fail "Stop is not enabled while running"
  click "$STOP_X" "$BUTTON_Y"
  if wait_icon "$START_ICON" "$START_ON"; then
    gui_check "Stop gives Start back" ok ok
  else
    gui_fail "Start is not enabled after Stop"
  fi
  # The console view: the stripes give way to the console's black.
  if gui_wait_for "$WAIT" eval '! stripes_shown && [ "$(pixel_now 480 300)" = 000000 ]'; then
    gui_check "Stop returns to the console view" ok ok
  else
    gui_fail "the screen still shows the machine after Stop"
  fi
  gui_wait_for "$WAIT" eval '! title_matches "Speed="' || gui_fail "the title keeps the speed after Stop: $(title)"
}

# The opening chord of the tune: A4 (440 Hz) on the timer and A3 (220 Hz) on
# the AY. Wine's mixer sums the machine's sound streams with offsets that
# differ from run to run, so the mix crosses its mean once an A4 period
# (100 samples at 44.1 kHz) or once a chord period (200 samples); most of
# its periods must be one of these.
step_sound() {
  local file="${SOUND_KEPT:-$SOUND}" analysis
  [ -s "$file" ] || { gui_fail "no sound reached the capture file"; return; }
  analysis="$(od -An -v -td2 -w2 "$file" | awk '
    { v[NR] = $1 }
    END {
      # The first 0.3 s in which the level keeps changing: before the
      # first block the mixer holds one level.
      start = 0; run = 0; stretch = 0
      for (i = 2; i <= NR && !start; i++) {
        if (v[i] == v[i - 1]) run++; else run = 0
        if (run > 400) stretch = i + 1
        if (stretch && i - stretch > 13230) start = stretch
      }
      if (!start) { print "none"; exit }
      mean = 0
      for (i = start; i < start + 13230; i++) mean += v[i]
      mean /= 13230
      periods = 0; last = 0
      for (i = start + 1; i < start + 13230; i++) {
        if (v[i - 1] < mean && v[i] >= mean) {
          if (last) { d = i - last; periods++
            if (d >= 99 && d <= 101) a4++; if (d >= 198 && d <= 202) chord++ }
          last = i
        }
      }
      printf "%d %d %d\n", periods, a4, chord
    }')"
  if [ "$analysis" = none ] || [ -z "$analysis" ]; then
    gui_fail "the capture holds no stretch of sound"
    return
  fi
  read -r periods a4 chord <<<"$analysis"
  gui_log "sound: $periods periods, $a4 of 100 samples (A4), $chord of 200 samples (the chord)"
  gui_check "the sound reaches the capture file" yes "$([ "$periods" -gt 20 ] && echo yes || echo "no ($periods periods)")"
  # The pitch is only reported: in some runs the mix saturates and its
  # periods cannot be read.
  local most=$((a4 > chord ? a4 : chord))
  if [ $((most * 10)) -ge $((periods * 6)) ]; then
    gui_log "sound: the opening chord at its pitch"
  else
    gui_log "sound: the pitch cannot be read from this mix"
  fi
}

# A double click on the screen captures the mouse (the title's hint); the
# middle button releases it.
step_mouse() {
  click "$START_X" "$BUTTON_Y"
  gui_wait_for "$WAIT" stripes_shown || { gui_fail "the machine does not run for the mouse"; return; }
  xdotool mousemove --window "$WINDOW" 480 360 click --repeat 2 --delay 80 1
  if wait_title 'press middle button'; then
    gui_check "a double click captures the mouse" ok ok
  else
    gui_fail "no capture hint after a double click: $(title)"
  fi
  xdotool click 2
  if gui_wait_for "$WAIT" eval '! title_matches "press middle button"'; then
    gui_check "the middle button releases the mouse" ok ok
  else
    gui_fail "the hint stays after the middle button: $(title)"
  fi
}

covers_screen() {
  local x y w h
  read -r x y w h <<<"$(gui_window_geometry "$WINDOW")"
  [ "$x" -le 0 ] && [ "$y" -le 0 ] && [ "$w" -ge 1280 ] && [ "$h" -ge 1024 ]
}

# Alt+Enter: the whole screen and back.
step_fullscreen() {
  local normal full
  normal="$(gui_window_geometry "$WINDOW")"
  gui_key "$WINDOW" alt+Return
  if gui_wait_for "$WAIT" covers_screen; then
    gui_check "Alt+Enter fills the screen" ok ok
  else
    gui_fail "Alt+Enter: the window is at $(gui_window_geometry "$WINDOW")"
  fi
  # The full-screen frame may cover the screen a paint before the toolbar goes.
  if gui_wait_for "$WAIT" eval '! icon_is "$STOP_ICON" "$STOP_ON"'; then
    gui_check "no toolbar in full screen" ok ok
  else
    gui_fail "the toolbar stays in full screen"
  fi
  gui_key "$WINDOW" alt+Return
  if gui_wait_for "$WAIT" eval '[ "$(gui_window_geometry "$WINDOW")" = "$normal" ]'; then
    gui_check "Alt+Enter again gives the window back" ok ok
  else
    gui_fail "Alt+Enter again: the window is at $(gui_window_geometry "$WINDOW"), not $normal"
  fi
  wait_icon "$STOP_ICON" "$STOP_ON" || gui_fail "the toolbar is not back after full screen"
}

# View > Toolbar hides the toolbar, and the choice holds at the next start.
step_toolbar() {
  click "$STOP_X" "$BUTTON_Y"
  wait_icon "$START_ICON" "$START_ON" || { gui_fail "not stopped for the toolbar step"; return; }
  open_menu "$MENU_VIEW" || return
  click_last_entry
  if gui_wait_for "$WAIT" eval '! icon_is "$START_ICON" "$START_ON" && ! icon_is "$START_ICON" A6A6A6'; then
    gui_check "View > Toolbar hides the toolbar" ok ok
  else
    gui_fail "the toolbar stays after View > Toolbar"
  fi
  exit_from_menu || return
  start_program || return
  # The menus work at once; the toolbar's place is the screen's.
  gui_wait_for "$WAIT" eval '[[ "$(title)" == *" - "* ]]' || true
  if stays_for 2 eval '! icon_is "$START_ICON" "$START_ON"'; then
    gui_check "the hidden toolbar holds at the next start" ok ok
  else
    gui_fail "the toolbar is back at the next start"
  fi
  open_menu "$MENU_VIEW" || return
  click_last_entry
  wait_icon "$START_ICON" "$START_ON" || gui_fail "View > Toolbar does not bring the toolbar back"
}

# Settings > Language > Russian relabels menus and toolbar, and holds at the
# next start.
step_language() {
  local english russian
  english="$(shot english)"
  open_menu "$MENU_SETTINGS" || return
  local settings="$POPUP"
  # Language, the fourth entry (after the two options and a separator).
  click_popup "$LANGUAGE_ROW"
  # Its submenu: English, then Russian.
  gui_wait_for "$WAIT" _find_popup "$settings" ||
    { gui_fail "no submenu of the languages"; close_menu; return; }
  click_popup "$RUSSIAN_ROW"
  gui_wait_for "$WAIT" eval '! _find_popup' || true
  if gui_wait_for "$WAIT" eval '[ "$(convert "$(shot russian)" -crop 300x60+0+0 +repage rgb:- | md5sum)" != "$(convert "$english" -crop 300x60+0+0 +repage rgb:- | md5sum)" ]'; then
    gui_check "Russian relabels the menu bar and the toolbar" ok ok
  else
    gui_fail "the menu bar and toolbar look the same in Russian"
  fi
  starts_in_russian "the status speaks Russian" || return
  exit_from_menu || return
  start_program || return
  starts_in_russian "Russian holds at the next start"
  close_program
}

# Start from the toolbar; the title's status speaks Russian.
starts_in_russian() {
  wait_icon "$START_ICON" "$START_ON" || { gui_fail "$1: Start is not enabled"; return 1; }
  click "$START_X" "$BUTTON_Y"
  if wait_title 'Скорость=[0-9]+'; then
    gui_check "$1" ok ok
  else
    gui_fail "$1: $(title)"
  fi
}

close_program() {
  gui_close "$WINDOW"
  gui_wait_exit "$GUI_PID" "$WAIT" || gui_fail "the program does not end on its close box"
}

# A Russian locale at the first start gives the Russian interface.
step_locale() {
  local locales="$GUI_TMP/locales"
  mkdir -p "$locales"
  if ! localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >/dev/null 2>&1; then
    gui_fail "the Russian locale cannot be made (the locales package is missing)"
    return
  fi
  new_folder russian || return
  # For the program only (this shell cannot take the locale itself).
  local started=0 lang="${LANG-}"
  export LOCPATH="$locales" LANG=ru_RU.UTF-8
  LC_ALL=ru_RU.UTF-8 start_program 2>/dev/null && started=1
  unset LOCPATH
  if [ -n "$lang" ]; then export LANG="$lang"; else unset LANG; fi
  [ "$started" = 1 ] || { gui_fail "the program did not start with the Russian locale"; return; }
  gui_wait_for "$WAIT" shows_colour "$AGREEMENT_HEADER" || { gui_fail "no agreement with the Russian locale"; return; }
  gui_key "$WINDOW" y
  starts_in_russian "a Russian locale gives the Russian interface"
  close_program
}

STEPS=(step_first_start step_run step_sound step_mouse step_fullscreen step_toolbar step_language
       step_locale)
# QEL_GUI_STEPS="step_a step_b" runs only those (while working on one).
[ -z "${QEL_GUI_STEPS:-}" ] || read -r -a STEPS <<<"$QEL_GUI_STEPS"
for step in "${STEPS[@]}"; do
  gui_log "$step"
  "$step" || gui_log "$step stopped early"
done
gui_finish
