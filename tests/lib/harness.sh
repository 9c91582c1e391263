# The shell tests' harness: the app driver and the JACK helpers of scripts/lib, and what only the
# tests need on top of them: the display check, the log and screen checks, the private test
# servers' ends, and the stand-in device's record and picture.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/app.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/jack.sh"

# Ends the script when there is no X display to run the app in.
require_display() {
  [ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under xvfb-run"; exit 1; }
}

# Waits up to TENTHS tenths of a second (default 100) for a line holding TEXT in the app's log.
wait_for_log() {
  for _ in $(seq 1 "${2:-100}"); do
    grep -q -F -- "$1" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Prints the window id of the app's visible window titled TITLE other than the main window,
# looking for up to SECONDS (default 3); prints nothing when none shows.
find_dialog() {
  local found="" tries=$((${2:-3} * 10))
  for _ in $(seq 1 "$tries"); do
    # The search also lists the main window.
    found=$(xdotool search --onlyvisible --pid "$pid" --name "^$1$" 2>/dev/null | grep -v -x "$window" | head -n 1)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# Counts the pixels within a few steps of a colour (hex) in the area W H X Y.
count_colour() {
  convert "$1" -crop "${3}x${4}+${5}+${6}" +repage -fuzz 6% -fill black +opaque "#$2" \
    -fuzz 0 -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}

# Prints "x y" of the centre of the pixels of a colour in the image, or nothing.
centre_of_colour() {
  local box
  box=$(convert "$1" -fuzz 6% -fill black +opaque "#$2" -fuzz 0 -fill white +opaque black -format '%@' info:)
  # %@ is WxH+X+Y of the bounding box of what differs from the border colour (black).
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
  [ "${BASH_REMATCH[1]}" -gt 0 ] && [ "${BASH_REMATCH[1]}" -lt 640 ] || return 0
  echo "$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))"
}

# Starts the server a test asks for: jackd (the default) or pipewire.
start_test_server() {
  if [ "${1:-jackd}" = pipewire ]; then start_pipewire_server; else start_jack_server; fi
}

# Ends a test run (its EXIT trap): the app killed if it still runs, the stand-in and the server
# stopped, and the test's HOME removed unless a check failed.
end_jack_test() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  stop_jack_devices
  if [ "$failures" -eq 0 ]; then rm -rf "$HOME"; else echo "files kept in $HOME"; fi
}

# Prints the stand-in Launchpad's messages from line N of its record on, as "B0 00 00" lines.
received_from() { tail -n +"$1" "$work/device.rec" | cut -d' ' -f2-; }

# Waits until the record holds at least N lines.
wait_for_records() {
  for _ in $(seq 1 300); do
    [ "$(wc -l <"$work/device.rec" 2>/dev/null || echo 0)" -ge "$1" ] && return 0
    sleep 0.02
  done
  return 1
}

# Polls the stand-in's picture until it equals the expected one; prints the last picture read.
wait_for_pads() {
  local pads=""
  for _ in $(seq 1 50); do
    pads=$(ask_device pads)
    [ "$pads" = "$1" ] && return 0
    sleep 0.1
  done
  echo "$pads"
  return 1
}

# Sets the stand-in's tone to PEAK and waits for the EXPECTED picture on the device (the last
# picture read is in `last_pads`). PipeWire drops a cycle's MIDI now and then when its graph runs
# late on a busy machine (jackd in synchronous mode never does); the app repaints the device after
# a late cycle it sees itself, but not after one only the stand-in's side lost. So a picture that
# does not come is asked for once more through a change (the other picture, then this one again),
# which sends those pads anew; such a frame is counted, and two in a row are a failure.
tone_picture() {
  local peak=$1 other=$2 expected=$3
  ask_device tone "$peak" >/dev/null
  last_pads=$(wait_for_pads "$expected") && return 0
  echo "(a frame did not reach the device; asked again: $(echo "$last_pads" | tr '\n' '/'))"
  dropped_frames=$((dropped_frames + 1))
  ask_device tone "$other" >/dev/null
  sleep 0.3
  ask_device tone "$peak" >/dev/null
  last_pads=$(wait_for_pads "$expected")
}
dropped_frames=0 last_pads=""

# Waits up to 3 s until every one of the 64 pads was painted in the record from line N on (a
# takeover the app repeated after a late cycle may come between); prints how many were.
wait_for_full_repaint() {
  local pads=0
  for _ in $(seq 1 30); do
    pads=$(received_from "$1" | grep -E '^90 [0-7][0-7] ' | cut -d' ' -f2 | sort -u | wc -l)
    [ "$pads" -eq 64 ] && break
    sleep 0.1
  done
  echo "$pads"
  [ "$pads" -eq 64 ]
}
