#!/usr/bin/env bash
# Quitting with a dialog open, under valgrind: the Audio Settings dialog's device selector must
# leave the audio device manager, and the Setup Guide must be done with the editor's look and
# feel, before the window destroys them (no invalid read at exit).
# Usage: dialog_memory_e2e.sh APP settings|guide
set -u
app="$1"
which="$2"

# centre_of_colour: finds the MORE HELP link in a screenshot.
source "$(dirname "$0")/../lib/harness.sh"
require_display
command -v valgrind >/dev/null || { echo "valgrind is missing: run scripts/setup"; exit 1; }

new_home memory
title="$window_title"

valgrind --error-limit=no --log-file="$HOME/valgrind.txt" "$app" >"$HOME/out.txt" 2>&1 &
pid=$!

# Under valgrind the start takes many seconds.
window=""
for _ in $(seq 1 240); do
  kill -0 "$pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.5
done

if [ -z "$window" ]; then
  fail "no window appeared: $(tail -n 3 "$HOME/out.txt" | tr '\n' ' ')"
else
  # The first paints are slow under valgrind, and the window found first may still be replaced
  # (the native title bar comes with a new one): take it again.
  sleep 8
  window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)
  win_x=0 win_y=0
  eval "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^X=/win_x=/p; s/^Y=/win_y=/p')"
  if [ "$which" = settings ]; then
    xdotool mousemove "$((win_x + 96))" "$((win_y + 417))" click 1 # "Audio Settings..."
    dialog_title="Audio Settings"
  else
    xdotool mousemove "$((win_x + 528))" "$((win_y + 19))" click 1 # the MCU meter tab
    sleep 4
    import -window root "$HOME/screen.png"
    convert "$HOME/screen.png" -crop "640x445+${win_x}+${win_y}" +repage "$HOME/mcu.png"
    # The MORE HELP link, by its colour.
    link=$(centre_of_colour "$HOME/mcu.png" 4488ee)
    [ -n "$link" ] || fail "MORE HELP link not found"
    # shellcheck disable=SC2086
    set -- $link
    xdotool mousemove "$((win_x + ${1:-0}))" "$((win_y + ${2:-0}))" click 1
    dialog_title="Setup Guide"
  fi
  dialog=$(find_dialog "$dialog_title" 30)
  [ -n "$dialog" ] || fail "no $dialog_title dialog after clicking its button"
  sleep 2
fi

kill -INT "$pid" 2>/dev/null
wait_for_exit "SIGINT under valgrind" 120
[ "$status" -eq 0 ] || fail "exit status $status after SIGINT"

invalid=$(grep -c -E "Invalid (read|write)" "$HOME/valgrind.txt")
[ "$invalid" -eq 0 ] || fail "$invalid invalid memory accesses: $(grep -A3 -m1 -E 'Invalid (read|write)' "$HOME/valgrind.txt" | tr '\n' ' ')"

[ "$failures" -eq 0 ] && { echo "dialog memory end-to-end: all checks passed"; rm -rf "$HOME"; }
exit $((failures > 0))
