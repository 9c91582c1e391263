#!/usr/bin/env bash
# PipeWire runs but the app's libjack is the system's (Debian and Ubuntu ship PipeWire's only
# through pw-jack): no JACK server answers, and the log and --list-devices say how to reach
# PipeWire's JACK ports, once. Started through PipeWire's libjack, neither says it.
# Usage: pipewire_hint_e2e.sh APP DEVICE_TOOL
set -u
app="$1"
device_tool="$2"

here=$(dirname "$0")
source "$here/../lib/harness.sh"
unset DISPLAY

new_home "pipewire-hint"
work="$HOME"
trap end_jack_test EXIT
start_test_server pipewire || exit 1
pipewire_libjack="$LD_LIBRARY_PATH"
hint="JACK: no server answers, but PipeWire runs here ($XDG_RUNTIME_DIR/pipewire-0): start through PipeWire's JACK interface, \"pw-jack glimmerbar\", or make pipewire-jack's libjack the system's, to reach its JACK ports"

# The system's libjack, with no jackd of this name running.
unset LD_LIBRARY_PATH
export JACK_DEFAULT_SERVER="glimmerbar-absent-$$"
"$app" --list-devices >"$HOME/list.txt" 2>&1 || fail "--list-devices failed: $(tail -n 2 "$HOME/list.txt")"
grep -qxF "$hint" "$HOME/list.txt" || fail "--list-devices does not say how to reach PipeWire: $(tail -n 2 "$HOME/list.txt" | tr '\n' ' ')"

"$app" --headless >"$HOME/stdout.txt" 2>&1 &
pid=$!
wait_for_log "Running headless" || fail "no start-up line: $(tail -n 3 "$HOME/stdout.txt" | tr '\n' ' ')"
sleep 4.5 # two looks for a server
[ "$(grep -cF "$hint" "$log")" -eq 1 ] || fail "the log does not say how to reach PipeWire once: $(grep -c 'JACK' "$log") JACK lines"
stop_app
pid=""

# Through PipeWire's libjack the server answers, and nothing is said.
export LD_LIBRARY_PATH="$pipewire_libjack"
"$app" --list-devices >"$HOME/list.txt" 2>&1 || fail "--list-devices through PipeWire failed"
grep -q "^Audio device: JACK:" "$HOME/list.txt" || fail "no JACK audio device through PipeWire: $(tr '\n' ' ' <"$HOME/list.txt")"
grep -qF "PipeWire runs here" "$HOME/list.txt" && fail "the hint shows though PipeWire's JACK answers"

[ "$failures" -eq 0 ] && echo "PipeWire without its libjack: all checks passed"
exit $((failures > 0))
