#!/usr/bin/env bash
# The host back-ends under Wine on a display of their own: each renderer
# shows a known frame, which is read back from screenshots; the sound
# outputs play known blocks into ALSA's file plugin.
#   host_gui_test.sh HOST_PROBE_EXE
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
source "$root/scripts/gui-test-lib.sh"
probe="$1"

gui_init host
gui_start_display
gui_use_prefix "${QEL_GUI_WINEPREFIX:-$root/build/wineprefix-gui}"
gui_private_home
# Sound goes to ALSA (and from there to the capture file), never to a sound
# server of the machine.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d"

# The probe's own checks and how it ended.
check_probe() {
  local name="$1" text
  text="$(gui_log_text)"
  sed "s/^/  [$name] /" <<<"$text"
  gui_check "$name: exit code" 0 "$GUI_EXIT_CODE"
  gui_check "$name: the probe's own checks" "" "$(grep '^FAILED' <<<"$text" || true)"
  grep -q ' passed, 0 failed$' <<<"$text" || gui_fail "$name: the probe did not finish"
}

# The 256 x 128 pattern at 2 x 2 in a 640 x 480 client: (64,112)-(576,368).
pattern_points=(100,112 100,113 100,114 100,367 100,366 100,365 64,200 65,200 66,200
                575,200 574,200 573,200 300,239 300,240
                63,200 576,200 300,111 300,368 0,0 639,479 639,0 0,479)
pattern_colours="FF0000 FF0000 00FF00 0000FF 0000FF 00FFFF FFFF00 FFFF00 00FF00
                 FF00FF FF00FF 00FF00 00FF00 00FFFF
                 336699 336699 336699 336699 336699 336699 336699 336699"
empty_points=(0,0 320,240 639,479 100,112 575,367)

# check_renderer NAME EXPECT: EXPECT is "any" (the renderer or, with the
# reason reported, its fallback), "fallback" (the GDI path with the reason
# reported) or "unavailable" (with the reason reported).
check_renderer() {
  local name="$1" expect="$2" title id shot path
  gui_log "renderer $name ($expect)"
  gui_start "$probe" render "$name"
  title="qel-host-probe $name"
  if ! id="$(gui_wait_window "$title (pattern|unavailable)" 60)"; then
    gui_fail "$name: no window"
    return
  fi
  if [ "$(xdotool getwindowname "$id")" = "$title unavailable" ]; then
    [ "$expect" = fallback ] && gui_fail "$name: unavailable instead of its fallback"
    gui_log_text | grep -q "^report: $name renderer: " || gui_fail "$name: unavailable without a reason"
  else
    [ "$expect" = unavailable ] && gui_fail "$name: available"
    path="$(gui_log_text | sed -n 's/^path: //p')"
    if [ "$path" = GDI ]; then
      gui_log_text | grep -q "^report: $name renderer: " || gui_fail "$name: GDI fallback without a reason"
    elif [ "$expect" = fallback ]; then
      gui_fail "$name: no fallback (path $path)"
    fi
    shot="$GUI_TMP/$name-pattern.png"
    if gui_wait_pixel "$id" 300 200 00FF00 20 "$shot"; then
      gui_check "$name: pattern" "$(echo $pattern_colours)" "$(echo $(gui_pixels "$shot" "${pattern_points[@]}"))"
    else
      gui_fail "$name: the pattern does not show"
    fi
    gui_key "$id" space
    if gui_wait_window "$title empty" 20 >/dev/null; then
      shot="$GUI_TMP/$name-empty.png"
      if gui_wait_pixel "$id" 320 240 993366 20 "$shot"; then
        gui_check "$name: empty frame" "993366 993366 993366 993366 993366" \
          "$(echo $(gui_pixels "$shot" "${empty_points[@]}"))"
      else
        gui_fail "$name: the empty frame does not show the border colour"
      fi
    else
      gui_fail "$name: no empty stage"
    fi
  fi
  gui_close "$id"
  if ! gui_wait_exit "$GUI_PID" 30; then
    gui_fail "$name: the probe does not end"
    return
  fi
  check_probe "$name"
}

check_renderer WinGDI any
check_renderer OpenGL any
check_renderer "Direct3D 9" any

# A driver without an extension the OpenGL path needs: the GDI path, with
# the reason reported.
export MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two
check_renderer OpenGL fallback
unset MESA_EXTENSION_OVERRIDE

# No d3d9.dll: not available, with the reason reported.
overrides="$WINEDLLOVERRIDES"
export WINEDLLOVERRIDES="$overrides;d3d9="
check_renderer "Direct3D 9" unavailable
export WINEDLLOVERRIDES="$overrides"

gui_log "lifecycle"
gui_start "$probe" lifecycle
if gui_wait_exit "$GUI_PID" 60; then
  check_probe lifecycle
else
  gui_fail "lifecycle: the probe does not end"
fi

gui_log "WaveSound"
gui_alsa_capture "$GUI_TMP/wave.raw"
gui_start "$probe" wavesound "$(gui_to_windows "$GUI_TMP")\\expected.raw"
if gui_wait_exit "$GUI_PID" 60; then
  check_probe WaveSound
  if cmp -s "$GUI_TMP/expected.raw" "$GUI_TMP/wave.raw"; then
    gui_check "WaveSound: the captured bytes are the submitted blocks" ok ok
  else
    gui_fail "WaveSound: the captured bytes differ from the submitted blocks" \
      "($(stat -c %s "$GUI_TMP/expected.raw" 2>/dev/null || echo 0) submitted," \
      "$(stat -c %s "$GUI_TMP/wave.raw" 2>/dev/null || echo 0) captured)"
  fi
else
  gui_fail "WaveSound: the probe does not end"
fi

gui_log "DirectSound"
gui_alsa_capture "$GUI_TMP/direct.raw"
gui_start "$probe" directsound
if gui_wait_exit "$GUI_PID" 60; then
  check_probe DirectSound
else
  gui_fail "DirectSound: the probe does not end"
fi

gui_log "no sound device"
gui_alsa_none
gui_start "$probe" nosound
if gui_wait_exit "$GUI_PID" 60; then
  check_probe nosound
else
  gui_fail "nosound: the probe does not end"
fi

gui_finish
