#!/usr/bin/env bash
# Quits in a row, each right after the app took the stand-in Launchpad over: the reset (B0 00 00)
# must be the last thing the device hears every time, also when the server's period is long
# (jackd at 4096 frames, PipeWire at its stock 1024), where the reset waits longest in the
# JACK MIDI ring before a cycle takes it.
# Usage: quit_darkness_e2e.sh APP DEVICE_TOOL SERVER PERIOD [RUNS]   (SERVER: jackd or pipewire)
set -u
app="$1"
device_tool="$2"
server_kind="$3"
jack_period="$4"
runs="${5:-10}"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
require_display

new_home "quit-$server_kind"
work="$HOME"
trap end_jack_test EXIT
start_test_server "$server_kind" || exit 1
start_jack_devices || exit 1
write_app_settings "Launchpad S:in"
wait_for_other_instances

# One cycle of the server in seconds, and a little more: what the last message may still need.
settle=$(awk -v p="$jack_period" 'BEGIN { printf "%.2f", 2 * p / 48000 + 0.05 }')
dark=0
for run in $(seq 1 "$runs"); do
  before=$(wc -l <"$work/device.rec")
  launch_app || continue
  # The reset, the takeover's 17 messages and the full repaint's 64 pads.
  wait_for_records $((before + 82)) || fail "run $run: no takeover"
  stop_app
  pid=""
  sleep "$settle"
  last=$(tail -n 1 "$work/device.rec" | cut -d' ' -f2-)
  if [ "$last" = "B0 00 00" ]; then
    dark=$((dark + 1))
  else
    fail "run $run: the device's last message is '$last', not B0 00 00"
  fi
done

grep -n 'ERROR' "$log" && fail "the log has ERROR lines"
echo "quit darkness on $server_kind at $jack_period frames: $dark/$runs"
exit $((failures > 0))
