#!/usr/bin/env bash
# The window-less app (--headless) with no X display at all, on a private JACK dummy server with
# the stand-in devices: the device list, a bad value, a Launchpad named on the command line that
# appears only later, the takeover, a tone's columns, DAW Meter mode from the command line and
# SIGTERM leaving the Launchpad dark; the settings files are never written.
# Usage: headless_e2e.sh APP DEVICE_TOOL TAKEOVER_EXPECTED
set -u
app="$1"
device_tool="$2"
takeover_expected="$3"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
unset DISPLAY

new_home headless
work="$HOME"
trap end_jack_test EXIT

# Starts the app headless with the given options and waits for its start-up line.
start_headless() {
  "$app" --headless "$@" >"$HOME/stdout.txt" 2>&1 &
  pid=$!
  wait_for_log "Running headless" || fail "no start-up line: $(tail -n 3 "$HOME/stdout.txt" | tr '\n' ' ')"
}
stop_headless() {
  kill -TERM "$pid" 2>/dev/null
  wait_for_exit "SIGTERM"
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  pid=""
}

start_jack_server || exit 1
expected_takeover=$(grep '^lp <- ' "$takeover_expected" | head -n 18 | sed 's/^lp <- //')
dark=$(for _ in 1 2 3 4 5 6 7 8; do echo "12 12 12 12 12 12 12 12"; done)
tone=$(
  for _ in 1 2 3 4 5; do echo "12 12 12 12 12 12 12 12"; done
  for _ in 1 2 3; do echo "12 12 12 60 60 12 12 12"; done
)
write_app_settings
settings_before=$(md5sum <"$settings")

# --- A bad value starts nothing -------------------------------------------------------------
"$app" --headless --boost 99 >"$HOME/bad.out" 2>"$HOME/bad.err"
status=$?
[ "$status" -eq 2 ] || fail "a bad --boost exits with $status, not 2"
grep -q "^.*: --boost takes decibels from 0 to 48, not '99'$" "$HOME/bad.err" || fail "no reason on stderr: $(head -n 1 "$HOME/bad.err")"
grep -q '^Usage: ' "$HOME/bad.err" || fail "no usage on stderr after a bad value"
[ -s "$HOME/bad.out" ] && fail "a bad value printed to stdout"
[ -e "$log" ] && fail "a bad value started the app (it wrote a log)"

# --- A Launchpad named on the command line that is not there yet ------------------------------
start_headless --launchpad "Launchpad S:in"
grep -qF 'WARNING: Launchpad output "Launchpad S:in" is not there; it is taken over when it appears (a MIDI output of that name or identifier, or the JACK port of that name)' "$log" ||
  fail "no WARNING for the absent Launchpad"
start_jack_devices || exit 1
wait_for_records 82 || fail "no takeover once the Launchpad appeared: $(wc -l <"$work/device.rec") messages"
[ "$(received_from 1 | head -n 18)" = "$expected_takeover" ] ||
  fail "takeover differs: $(received_from 1 | head -n 18 | tr '\n' ',')"
pads_sent=$(wait_for_full_repaint 19)
[ "$pads_sent" -eq 64 ] || fail "the full repaint reached $pads_sent of 64 pads"

# --- The device list names the stand-in's ports ----------------------------------------------------
listing=$("$app" --list-devices 2>/dev/null)
status=$?
[ "$status" -eq 0 ] || fail "--list-devices exits with $status"
for line in "Launchpad output: Launchpad S:in (driven as Launchpad)" "DAW port: Stand-in DAW:mcu" \
  "Audio device: JACK:system (input and output)" "Audio device: JACK:Stand-in DAW (input)"; do
  grep -qxF "$line" <<<"$listing" || fail "--list-devices lacks '$line': $(tr '\n' '/' <<<"$listing")"
done

# --- Audio Meter mode: a tone's columns, then SIGTERM darkens the Launchpad last ------------------
connect_tones_to_app || fail "tones not connected to the app's audio inputs"
ask_device tone 0.2 >/dev/null
pads=$(wait_for_pads "$tone") || fail "tone picture on the device: $(tr '\n' '/' <<<"$pads")"
ask_device tone 0 >/dev/null
stop_headless
sleep 0.2
[ "$(received_from 1 | tail -n 1)" = "B0 00 00" ] || fail "last message after SIGTERM is $(received_from 1 | tail -n 1)"

# --- DAW Meter mode from the command line -----------------------------------------------------------
start_headless --launchpad "Launchpad S:in" --mode daw --daw-port "Stand-in DAW:mcu"
wait_for_log 'MCU input opened: Stand-in DAW:mcu' || fail "the DAW port did not open"
expected_daw=$(grep -E '^([0-9]+ ){7}[0-9]+$' "$here/../scenarios/daw-meters.expected" | head -n 8)
daw_on_device=""
for _ in $(seq 1 60); do
  for message in "D0 1C" "D0 0E" "D0 03" "D5 23" "D0 3A" "90 03 7F" "D0 45"; do
    ask_device mcu "$message" >/dev/null
  done
  daw_on_device=$(ask_device pads)
  [ "$daw_on_device" = "$expected_daw" ] && break
done
[ "$daw_on_device" = "$expected_daw" ] || fail "DAW meters on the device: $(tr '\n' '/' <<<"$daw_on_device")"
stop_headless
sleep 0.2
[ "$(received_from 1 | tail -n 1)" = "B0 00 00" ] || fail "last message after SIGTERM in DAW mode is $(received_from 1 | tail -n 1)"

# --- Nothing was saved --------------------------------------------------------------------------
[ "$(md5sum <"$settings")" = "$settings_before" ] || fail "the headless runs rewrote the settings file"
[ -e "$(app_daw_settings_file "$HOME")" ] && fail "the headless runs wrote the DAW-mode settings"
grep -n 'ERROR' "$log" && fail "the log has ERROR lines"

[ "$failures" -eq 0 ] && echo "headless end-to-end: all checks passed"
exit $((failures > 0))
