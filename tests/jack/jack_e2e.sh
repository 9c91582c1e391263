#!/usr/bin/env bash
# The real application driving a device across process boundaries: a private JACK dummy server,
# the stand-in Launchpad and DAW (glimmerbar-jack-device), the app's one JACK client for audio and
# MIDI, driven through its window with xdotool under the test's X display. The
# server is restarted while the app runs, and everything must come back. SERVER is jackd (the
# default) or pipewire (a private PipeWire through its JACK interface).
# Usage: jack_e2e.sh APP DEVICE_TOOL TAKEOVER_EXPECTED [SERVER]
set -u
app="$1"
device_tool="$2"
takeover_expected="$3"
server_kind="${4:-jackd}"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
require_display

# A failure while `quiet` is set is only remembered: a start that may be retried.
quiet="" last_quiet_failure=""
fail() {
  if [ -n "$quiet" ]; then
    last_quiet_failure="$*"
  else
    echo "FAIL: $*"
    failures=$((failures + 1))
  fi
}

new_home "jack-e2e-$server_kind"
work="$HOME"
trap end_jack_test EXIT
start_test_server "$server_kind" || exit 1
start_jack_devices || exit 1

# Only one instance of the app runs on a machine at a time: an app that leaves without writing its
# banner found another one running, so wait and try again.
launch_own_app() {
  local banners
  for _ in $(seq 1 20); do
    banners=$(cat "$log" 2>/dev/null | grep -c '=== Lumigrid started ===')
    quiet=1
    launch_app
    local started=$?
    quiet=""
    [ "$started" -eq 0 ] && return 0
    if [ "$(cat "$log" 2>/dev/null | grep -c '=== Lumigrid started ===')" -gt "$banners" ]; then
      fail "$last_quiet_failure"
      return 1
    fi
    sleep 3
  done
  fail "another instance of the app kept running"
  return 1
}

# Seconds since the epoch, to the millisecond.
now() { date +%s.%N | cut -c1-14; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.1f", a - b }'; }

# Prints the editor's on-screen pads as colour codes, the same way the stand-in prints its own.
screen_pads() {
  local shot="$HOME/pads.png" row column x y colour line
  shoot "$shot"
  for row in 0 1 2 3 4 5 6 7; do
    line=""
    for column in 0 1 2 3 4 5 6 7; do
      x=$((267 + 371 * column / 10 + 18))
      y=$((92 + 371 * row / 10 + 18))
      colour=$(pixel "$shot" "$x" "$y")
      case "$colour" in
        2a2a26) colour=12 ;; ff0000) colour=15 ;; ffa900) colour=47 ;;
        ffff00) colour=63 ;; a9ff00) colour=62 ;; 00ff00) colour=60 ;;
      esac
      line="$line${line:+ }$colour"
    done
    echo "$line"
  done
}

dark=$(for _ in 1 2 3 4 5 6 7 8; do echo "12 12 12 12 12 12 12 12"; done)

# --- Start: JACK ports in the choosers, tones into the app's audio inputs ---------------------
write_app_settings
launch_own_app || exit 1
grep -q 'JACK: client "Glimmerbar"' "$log" || fail "the app did not open its JACK client"
connect_tones_to_app || fail "tones not connected to the app's audio inputs"
jack_lsp 2>/dev/null | grep -q '^Glimmerbar:midi_' && fail "the client has MIDI ports before any choice"
clients=$(jack_lsp 2>/dev/null | grep -E '^Glimmerbar' | cut -d: -f1 | sort -u | tr '\n' ',')
[ "$clients" = "Glimmerbar," ] || fail "the app's ports are under '$clients', not one client Glimmerbar"

# The Launchpad chooser lists "(None)" and the JACK port; the second item lies 54 px lower.
choose_item 96 83 96 137
# The reset, the 17 messages of the takeover's body and the 64 pads of the full repaint.
wait_for_records 82 || fail "the device received $(wc -l <"$work/device.rec") messages after the choice"
grep -q 'MIDI output changed: Launchpad S:in' "$log" || fail "the log does not name the JACK Launchpad"

# B0 00 00 first, then the rest of the takeover exactly as the scenario record has it.
expected_takeover=$(grep '^lp <- ' "$takeover_expected" | head -n 18 | sed 's/^lp <- //')
[ "$(received_from 1 | head -n 18)" = "$expected_takeover" ] ||
  fail "takeover differs: $(received_from 1 | head -n 18 | tr '\n' ',')"
[ "$(received_from 1 | head -n 1)" = "B0 00 00" ] || fail "the first message is not B0 00 00"

# Then all 64 pads, each exactly once in the audio meter's full repaint.
pads_sent=$(wait_for_full_repaint 19)
[ "$pads_sent" -eq 64 ] || fail "the full repaint reached $pads_sent of 64 pads"

# A 0.2-peak sine lights three green pads in Center's two middle columns.
ask_device tone 0.2 >/dev/null
expected_tone=$(
  for _ in 1 2 3 4 5; do echo "12 12 12 12 12 12 12 12"; done
  for _ in 1 2 3; do echo "12 12 12 60 60 12 12 12"; done
)
pads=$(wait_for_pads "$expected_tone") ||
  fail "tone picture on the device: $(echo "$pads" | tr '\n' '/'); connections: $(jack_lsp -c 2>&1 | tr '\n' ' ')"

# --- Latency from a step in the tone to the first pad message, in JACK frames of both ends --------
latency=$(ask_device latency 60 0.2) || fail "latency measurement failed"
echo "step-to-pad $latency"
echo "$latency" >"${GLIMMERBAR_LATENCY_FILE:-/dev/null}"
ask_device tone 0 >/dev/null
wait_for_pads "$dark" >/dev/null || fail "the pads did not go dark in silence"

# --- DAW Meter mode: the stand-in's MCU output as the virtual port -------------------------------
click_daw_tab
choose_item 96 136 96 190
grep -q 'MCU input opened: Stand-in DAW:mcu' "$log" || fail "the virtual port did not open"

# The meters of the scenario record, sent again and again so that they do not fall off.
# The scenario's first picture is the device's after these messages; prints the last picture.
expected_daw=$(grep -E '^([0-9]+ ){7}[0-9]+$' "$here/../scenarios/daw-meters.expected" | head -n 8)
wait_for_daw_meters() {
  local daw_on_device=""
  for _ in $(seq 1 "${1:-40}"); do
    for message in "D0 1C" "D0 0E" "D0 03" "D5 23" "D0 3A" "90 03 7F" "D0 45"; do
      ask_device mcu "$message" >/dev/null 2>&1
    done
    daw_on_device=$(ask_device pads)
    [ "$daw_on_device" = "$expected_daw" ] && return 0
  done
  echo "$daw_on_device"
  return 1
}
daw_on_device=$(wait_for_daw_meters) || fail "DAW meters on the device: $(echo "$daw_on_device" | tr '\n' '/')"
for message in "D0 1C" "D0 0E" "D0 03" "D5 23" "D0 3A" "90 03 7F" "D0 45"; do
  ask_device mcu "$message" >/dev/null
done
sleep 0.05
on_screen=$(screen_pads)
[ "$on_screen" = "$expected_daw" ] || fail "DAW meters on the screen: $(echo "$on_screen" | tr '\n' '/')"

# --- The server restarts under the same name while the app runs (a JACK control app changing the
# period does this): the app finds it again, takes the Launchpad over and its meters come back ----
# A send that meets the server's going fails as it should; any other ERROR is a fault.
restart_from=$(wc -l <"$log")
stop_device_tool
restart_jack_server || exit 1
restarted=$(now)
start_jack_devices || exit 1
wait_for_records 82 || fail "no takeover after the server restart: $(wc -l <"$work/device.rec") messages"
takeover_seconds=$(elapsed "$restarted")
[ "$(received_from 1 | head -n 18)" = "$expected_takeover" ] ||
  fail "takeover after the server restart differs: $(received_from 1 | head -n 18 | tr '\n' ',')"
pads_sent=$(wait_for_full_repaint 19)
[ "$pads_sent" -eq 64 ] || fail "the full repaint after the server restart reached $pads_sent of 64 pads"
daw_on_device=$(wait_for_daw_meters 100) ||
  fail "DAW meters after the server restart: $(echo "$daw_on_device" | tr '\n' '/')"
daw_seconds=$(elapsed "$restarted")
grep -q 'JACK: the server went away' "$log" || fail "the log does not say the server went away"
grep -q 'JACK: the server is back' "$log" || fail "the log does not say the server is back"

# Leaving the mode blanks them on the device and on the screen.
click_audio_tab
pads=$(wait_for_pads "$dark") || fail "DAW meters left on the device: $(echo "$pads" | tr '\n' '/')"
on_screen=$(screen_pads)
[ "$on_screen" = "$dark" ] || fail "DAW meters left on the screen: $(echo "$on_screen" | tr '\n' '/')"

# The audio device came back with the server: a tone lights its columns again.
for _ in $(seq 1 100); do
  grep -qE 'Audio device reopened|WARNING: saved audio device' "$log" && break
  sleep 0.1
done
meter_seconds="-"
if grep -q 'Audio device reopened: JACK' "$log"; then
  connect_tones_to_app || fail "tones not connected to the app's audio inputs after the server restart"
  ask_device tone 0.2 >/dev/null
  pads=$(wait_for_pads "$expected_tone") || fail "tone picture after the server restart: $(echo "$pads" | tr '\n' '/')"
  meter_seconds=$(elapsed "$restarted")
  ask_device tone 0 >/dev/null
  wait_for_pads "$dark" >/dev/null || fail "the pads did not go dark in silence after the server restart"
else
  fail "the audio device was not reopened: $(grep -E 'Audio|WARNING' "$log" | tail -n 3 | tr '\n' ' ')"
fi
restart_to=$(wc -l <"$log")
sed -n "$((restart_from + 1)),${restart_to}p" "$log" | grep 'ERROR' | grep -v 'ERROR: MIDI send failed' &&
  fail "the log has ERROR lines during the server restart"
echo "server restart ($server_kind): Launchpad taken over after ${takeover_seconds} s, DAW meters back after ${daw_seconds} s, audio meter back after ${meter_seconds} s"

# --- Ctrl-C: the reset is the last thing the device hears ------------------------------------
stop_app
sleep 0.2
[ "$(received_from 1 | tail -n 1)" = "B0 00 00" ] || fail "last message is $(received_from 1 | tail -n 1), not B0 00 00"
grep -q '<VALUE name="jackLaunchpadPort" val="Launchpad S:in"/>' "$settings" ||
  fail "settings lack jackLaunchpadPort"

# --- Restart: the JACK choice comes back and the device is taken over again ------------------
lines_before=$(wc -l <"$work/device.rec")
launch_own_app || exit 1
wait_for_records $((lines_before + 18)) || fail "no takeover after the restart"
# The restored output is open before its change notification arrives; nothing reaches it before
# the takeover's reset.
[ "$(received_from $((lines_before + 1)) | head -n 18)" = "$expected_takeover" ] ||
  fail "takeover after the restart differs: $(received_from $((lines_before + 1)) | head -n 18 | tr '\n' ',')"
expect_line=$(grep -c 'Window created, MIDI device: Launchpad S:in' "$log")
[ "$expect_line" -ge 1 ] || fail "the restarted app does not name the JACK Launchpad"
stop_app
pid=""

{ head -n "$restart_from" "$log"; tail -n +"$((restart_to + 1))" "$log"; } | grep 'ERROR' &&
  fail "the log has ERROR lines"

[ "$failures" -eq 0 ] && echo "JACK end-to-end ($server_kind): all checks passed"
exit $((failures > 0))
