#!/usr/bin/env bash
# The real application without a display: replies that cannot be written, and an audio device
# type that is not there.
set -u
app="$1"
name=$(basename "$app")

# new_home and the failure counter.
source "$(dirname "$0")/../../scripts/lib/app.sh"
unset DISPLAY WAYLAND_DISPLAY

# --- Replies that cannot be written: a failure status and the reason on stderr ----------------
new_home headless
# An ALSA device of the user's own, so that the device listing has a line to write.
cat >"$HOME/.asoundrc" <<'EOF'
pcm.glimmerbar_test {
    type null
    hint { show on description "Glimmerbar test device" }
}
EOF
timeout 60 "$app" --list-devices 2>/dev/null | grep -q -x -F "Audio device: ALSA:Glimmerbar test device (input and output)" \
  || fail "--list-devices does not list the test's ALSA device"
for request in --version --help --list-devices; do
  timeout 60 "$app" "$request" >/dev/full 2>"$HOME/err.txt"
  status=$?
  [ "$status" -eq 1 ] || fail "$request >/dev/full: exit status $status, expected 1"
  # (The device listing's libraries have their own say on stderr.)
  grep -q -x -F "$name: write error: No space left on device" "$HOME/err.txt" \
    || fail "$request >/dev/full: no write error on stderr: $(tr '\n' ' ' <"$HOME/err.txt")"
done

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
