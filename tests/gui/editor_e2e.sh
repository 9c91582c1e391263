#!/usr/bin/env bash
# The editor in the real application window: switch to the MCU meter, choose an orientation
# group, open the setup guide, and check what the screen shows at each step.
set -u
app="$1"

# Colour checks need a true-colour display.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo 2>/dev/null | grep -q 'depth of root window: *24'; then
  if [ -z "${GLIMMERBAR_E2E_OWN_DISPLAY:-}" ]; then
    export GLIMMERBAR_E2E_OWN_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
  fi
  echo "no 24-bit display"
  exit 1
fi

. "$(dirname "$0")/../lib/harness.sh"

shots=$(mktemp -d /tmp/glimmerbar-editor-e2e-XXXXXX)

expect_pixel() { # image x y hex what
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel ($2, $3) is $got, expected $4"
}

expect_some() { # image hex W H X Y minimum what
  local n
  n=$(count_colour "$1" "$2" "$3" "$4" "$5" "$6")
  [ "$n" -ge "$7" ] || fail "$8: $n pixels of $2, expected at least $7"
}

expect_none() { # image hex W H X Y what
  local n
  n=$(count_colour "$1" "$2" "$3" "$4" "$5" "$6")
  [ "$n" -eq 0 ] || fail "$7: $n pixels of $2, expected none"
}

start_app || { rm -rf "$HOME" "$shots"; exit 1; }

# --- Audio Meter mode at start ----------------------------------------------------
shoot "$shots/audio.png"
expect_pixel "$shots/audio.png" 30 150 f5f3ee "inside the style chooser"
expect_pixel "$shots/audio.png" 266 200 1a1a18 "the pad plate"
expect_pixel "$shots/audio.png" 296 83 1a6e4a "the top orientation group is chosen"
expect_none "$shots/audio.png" 4488ee 192 408 0 37 "no help link in Audio Meter mode"

# --- The MCU tab: port chooser and warnings -----------------------------------------
click_daw_tab
shoot "$shots/mcu.png"
expect_pixel "$shots/mcu.png" 30 123 d4d2c8 "top edge of the port chooser"
expect_pixel "$shots/mcu.png" 30 150 d4d2c8 "bottom edge of the port chooser"
expect_pixel "$shots/mcu.png" 14 83 d4d2c8 "the Launchpad chooser keeps its unfocused edge"
expect_some "$shots/mcu.png" 1a1a18 164 272 14 159 200 "warning text"
expect_some "$shots/mcu.png" 1a6e4a 164 272 14 159 50 "highlighted key words"
expect_some "$shots/mcu.png" 4488ee 164 272 14 159 30 "MORE HELP link"

# --- The left orientation group (left to right) --------------------------------------
click_at 238 315
shoot "$shots/orientation.png"
expect_pixel "$shots/orientation.png" 248 269 1a6e4a "the left group turned green"
expect_pixel "$shots/orientation.png" 296 83 f5f3ee "the top group is no longer chosen"
expect_pixel "$shots/orientation.png" 14 83 d4d2c8 "the Launchpad chooser keeps its unfocused edge"

# --- MORE HELP opens the setup guide --------------------------------------------------
link=$(centre_of_colour "$shots/orientation.png" 4488ee)
if [ -z "$link" ]; then
  fail "MORE HELP link not found"
else
  # shellcheck disable=SC2086
  click_at $link
  guide=$(find_dialog "Setup Guide")
  if [ -z "$guide" ]; then
    fail "no Setup Guide window after clicking MORE HELP at $link"
  else
    [ "$(xprop -id "$guide" WM_NAME)" = 'WM_NAME(UTF8_STRING) = "Setup Guide"' ] || fail "dialog title"
    # Without a window manager JUCE adds its own frame, so the window is at least the panel's size.
    eval "$(xdotool getwindowgeometry --shell "$guide" | sed -n 's/^WIDTH=/guide_w=/p; s/^HEIGHT=/guide_h=/p')"
    [ "${guide_w:-0}" -ge 420 ] && [ "${guide_h:-0}" -ge 496 ] || fail "Setup Guide is ${guide_w}x${guide_h}"
    sleep 0.3
    import -window root "$shots/guide.png"
  fi
fi

# Quitting with the guide still open ends the app cleanly.
stop_app

if [ "$failures" -eq 0 ]; then
  echo "editor end-to-end: all checks passed"
  rm -rf "$shots"
else
  echo "screenshots kept in $shots"
fi
rm -rf "$HOME"
exit $((failures > 0))
