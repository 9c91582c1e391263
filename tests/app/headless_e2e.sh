#!/usr/bin/env bash
# The real application without a display: an audio device type that is not there.
set -u
app="$1"
name=$(basename "$app")

# new_home and the failure counter.
source "$(dirname "$0")/../../scripts/lib/app.sh"
unset DISPLAY WAYLAND_DISPLAY

# --- An audio device type that is not there is refused, naming the types there are -----------
new_home headless
timeout 20 "$app" --headless --audio-device NoSuchType:x >"$HOME/out.txt" 2>"$HOME/err.txt"
status=$?
[ "$status" -eq 2 ] || fail "unknown audio device type: exit status $status, expected 2"
grep -q -x "$name: --audio-device takes one of the types .*ALSA.*, not 'NoSuchType'" "$HOME/err.txt" \
  || fail "unknown audio device type: stderr lacks the reason: $(tr '\n' ' ' <"$HOME/err.txt")"
[ ! -e "$log" ] || fail "unknown audio device type: the app started"

[ "$failures" -eq 0 ] && echo "headless end-to-end: all checks passed"
exit $((failures > 0))
