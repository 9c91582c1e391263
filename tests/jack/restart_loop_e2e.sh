#!/usr/bin/env bash
# The audio server restarted again and again while the real app runs, with the devices' clients
# coming back at varied moments after it: at once, around the app's look every two seconds, and
# seconds later. After every restart the Launchpad hears B0 00 00 first, then the takeover's body
# and all 64 pads, the audio meter shows the tone again (the app's audio input is the stand-in's
# tone client, so the app connects it itself), and in the window DAW Meter mode shows the stand-in
# DAW's meters. No ERROR in the log outside the restart windows.
# Usage: restart_loop_e2e.sh APP DEVICE_TOOL TAKEOVER_EXPECTED SERVER window|headless [RESTARTS]
set -u
app="$1"
device_tool="$2"
takeover_expected="$3"
server_kind="$4"
app_kind="$5"
restarts="${6:-10}"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
[ "$app_kind" = headless ] && unset DISPLAY || require_display

new_home "restart-$server_kind-$app_kind"
work="$HOME"
trap end_jack_test EXIT
start_test_server "$server_kind" || exit 1
start_jack_devices || exit 1

output=system
[ "$server_kind" = pipewire ] && output="Null Output"
mkdir -p "$(app_settings_folder "$HOME")"
cat >"$(app_settings_file "$HOME")" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="jackLaunchpadPort" val="Launchpad S:in"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="$output" audioInputDeviceName="Stand-in DAW"/>
  </VALUE>
</PROPERTIES>
XML
cat >"$(app_daw_settings_file "$HOME")" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="mcuPortName" val="Stand-in DAW:mcu"/>
</PROPERTIES>
XML

expected_takeover=$(grep '^lp <- ' "$takeover_expected" | head -n 18 | sed 's/^lp <- //')
dark=$(for _ in 1 2 3 4 5 6 7 8; do echo "12 12 12 12 12 12 12 12"; done)
tone=$(
  for _ in 1 2 3 4 5; do echo "12 12 12 12 12 12 12 12"; done
  for _ in 1 2 3; do echo "12 12 12 60 60 12 12 12"; done
)
expected_daw=$(grep -E '^([0-9]+ ){7}[0-9]+$' "$here/../scenarios/daw-meters.expected" | head -n 8)

now() { date +%s.%N | cut -c1-14; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.1f", a - b }'; }

# The takeover on a fresh record: B0 00 00 first, the body as the scenario has it, all 64 pads.
check_takeover() {
  wait_for_records 82 || { fail "$1: no takeover: $(wc -l <"$work/device.rec") messages: $(received_from 1 | head -n 3 | tr '\n' ',')"; return 1; }
  [ "$(received_from 1 | head -n 1)" = "B0 00 00" ] || fail "$1: the first message is $(received_from 1 | head -n 1)"
  [ "$(received_from 1 | head -n 18)" = "$expected_takeover" ] ||
    fail "$1: takeover differs: $(received_from 1 | head -n 18 | tr '\n' ',')"
  local pads
  pads=$(wait_for_full_repaint 19)
  [ "$pads" -eq 64 ] || fail "$1: the full repaint reached $pads of 64 pads: $(received_from 19 | head -n 64 | tr '\n' ',')"
}

check_tone() {
  tone_picture 0.2 0 "$tone" ||
    fail "$1: tone picture: $(echo "$last_pads" | tr '\n' '/'); $(jack_lsp -c 2>&1 | grep -A2 '^Glimmerbar:in' | tr '\n' ' ')"
  tone_picture 0 0.2 "$dark" || fail "$1: the pads did not go dark in silence: $(echo "$last_pads" | tr '\n' '/')"
}

check_daw_meters() {
  local daw_on_device=""
  click_daw_tab
  for _ in $(seq 1 60); do
    for message in "D0 1C" "D0 0E" "D0 03" "D5 23" "D0 3A" "90 03 7F" "D0 45"; do
      ask_device mcu "$message" >/dev/null 2>&1
    done
    daw_on_device=$(ask_device pads)
    [ "$daw_on_device" = "$expected_daw" ] && break
  done
  [ "$daw_on_device" = "$expected_daw" ] || fail "$1: DAW meters on the device: $(echo "$daw_on_device" | tr '\n' '/')"
  click_audio_tab
  daw_on_device=$(wait_for_pads "$dark") || fail "$1: DAW meters left on the device: $(echo "$daw_on_device" | tr '\n' '/')"
}

# --- Start -------------------------------------------------------------------------------------
# The app runs once per machine: another copy (another test's) must end first.
wait_for_other_instances
if [ "$app_kind" = headless ]; then
  "$app" --headless >"$HOME/stdout.txt" 2>&1 &
  pid=$!
  wait_for_log "Running headless" || fail "no start-up line: $(tail -n 3 "$HOME/stdout.txt" | tr '\n' ' ')"
else
  launch_app || exit 1
fi
check_takeover "start"
check_tone "start"
[ "$app_kind" = window ] && check_daw_meters "start"

# One client in the graph, on either server.
clients=$(jack_lsp 2>/dev/null | grep -E '^Glimmerbar' | cut -d: -f1 | sort -u | tr '\n' ',')
[ "$clients" = "Glimmerbar," ] || fail "the app's ports are under '$clients', not one client Glimmerbar"

# --- The restarts --------------------------------------------------------------------------------
delays=(0 0.4 0.8 1.2 1.6 2.0 2.4 3.0 5.0 0.2)
quiet_from=$(wc -l <"$log")
errors=""
for round in $(seq 1 "$restarts"); do
  delay=${delays[$(((round - 1) % ${#delays[@]}))]}
  what="restart $round (devices after ${delay} s)"
  errors="$errors$(tail -n +"$((quiet_from + 1))" "$log" | grep 'ERROR')"
  backs=$(grep -c 'JACK: the server is back' "$log")
  stop_device_tool
  restart_jack_server || exit 1
  server_back=$(now)
  sleep "$delay"
  devices_back=$(now)
  start_jack_devices || exit 1
  # The restart window ends once the server is back and the device has been taken over.
  for _ in $(seq 1 100); do
    [ "$(grep -c 'JACK: the server is back' "$log")" -gt "$backs" ] && break
    sleep 0.1
  done
  check_takeover "$what"
  taken_over="$(elapsed "$server_back") s after the server, $(elapsed "$devices_back") s after the devices"
  quiet_from=$(wc -l <"$log")
  check_tone "$what"
  [ "$app_kind" = window ] && check_daw_meters "$what"
  echo "$what: checked; taken over $taken_over"
done
errors="$errors$(tail -n +"$((quiet_from + 1))" "$log" | grep 'ERROR')"
[ -z "$errors" ] || fail "ERROR lines outside the restart windows: $(echo "$errors" | head -n 3 | tr '\n' ' ')"
[ "$(grep -c 'Audio device reopened' "$log")" -ge "$restarts" ] ||
  fail "the log says the audio device was reopened $(grep -c 'Audio device reopened' "$log") times"

# --- Quit: the reset is the last thing the device hears ----------------------------------------
kill -TERM "$pid" 2>/dev/null
wait_for_exit "SIGTERM"
pid=""
sleep 0.2
[ "$(received_from 1 | tail -n 1)" = "B0 00 00" ] || fail "last message is $(received_from 1 | tail -n 1), not B0 00 00"

[ "$failures" -eq 0 ] &&
  echo "restart loop ($server_kind, $app_kind): $restarts restarts, all checks passed ($dropped_frames frames asked for again)"
exit $((failures > 0))
