#!/usr/bin/env bash
# The server's period changes while the window-less app meters a tone (jackd through jack_bufsize,
# PipeWire through its clock.force-quantum setting): the app restarts its audio callback on the new
# period by itself, and the meter keeps going. The saved setup (JACK, the server's own devices)
# opens unchanged, with no WARNING.
# Usage: period_change_e2e.sh APP DEVICE_TOOL SERVER
set -u
app="$1"
device_tool="$2"
server_kind="$3"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
unset DISPLAY

new_home "period-$server_kind"
work="$HOME"
trap end_jack_test EXIT
start_test_server "$server_kind" || exit 1
start_jack_devices || exit 1
write_app_settings "Launchpad S:in"

dark=$(for _ in 1 2 3 4 5 6 7 8; do echo "12 12 12 12 12 12 12 12"; done)
tone=$(
  for _ in 1 2 3 4 5; do echo "12 12 12 12 12 12 12 12"; done
  for _ in 1 2 3; do echo "12 12 12 60 60 12 12 12"; done
)
check_meter() {
  connect_tones_to_app || fail "$1: tones not connected to the app's audio inputs"
  tone_picture 0.2 0 "$tone" || fail "$1: tone picture: $(echo "$last_pads" | tr '\n' '/')"
  tone_picture 0 0.2 "$dark" || fail "$1: not dark in silence: $(echo "$last_pads" | tr '\n' '/')"
}

"$app" --headless >"$HOME/stdout.txt" 2>&1 &
pid=$!
wait_for_log "Running headless" || fail "no start-up line: $(tail -n 3 "$HOME/stdout.txt" | tr '\n' ' ')"
wait_for_records 82 || fail "no takeover at the start"
check_meter "before the change"
grep -q 'WARNING' "$log" && fail "the saved setup did not open unchanged: $(grep WARNING "$log" | head -n 1)"

for period in 512 128; do
  if [ "$server_kind" = pipewire ]; then
    pw-metadata -n settings 0 clock.force-quantum "$period" >/dev/null
  else
    jack_bufsize "$period" >/dev/null
  fi
  wait_for_log "Audio device restarted: JACK period $period frames" ||
    fail "no restart on the period $period: $(grep -E 'Audio' "$log" | tail -n 2 | tr '\n' ' ')"
  check_meter "period $period"
done

kill -TERM "$pid" 2>/dev/null
wait_for_exit "SIGTERM"
pid=""
grep 'ERROR' "$log" && fail "the log has ERROR lines"
[ "$failures" -eq 0 ] && echo "period change ($server_kind): all checks passed"
exit $((failures > 0))
