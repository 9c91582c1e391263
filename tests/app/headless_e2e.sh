#!/usr/bin/env bash
# The real application without a display: replies that cannot be written, an audio device type
# that is not there, a second window-less instance, and quit signals while the shut-down hangs.
# Arguments: the app, and the exit status of a second window-less instance.
set -u
app="$1"
already_running_status="$2"
name=$(basename "$app")

# new_home, wait_for_exit, wait_for_other_instances and the failure counter.
source "$(dirname "$0")/../lib/harness.sh"
unset DISPLAY WAYLAND_DISPLAY

# A new HOME (see new_home), removed at the end when every check passed.
homes=()
fresh_home() {
  new_home headless
  homes+=("$HOME")
}

# Starts the app window-less in the current HOME and waits for its start-up line; sets pid. Fails
# and returns 1 when it never gets there.
start_headless() {
  "$app" --headless >"$HOME/first.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 150); do
    grep -q -F "Running headless" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the window-less app did not start: $(tail -n 3 "$HOME/first.txt" | tr '\n' ' ')"
  kill -KILL "$pid" 2>/dev/null
  return 1
}

# --- Replies that cannot be written: a failure status and the reason on stderr ----------------
fresh_home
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
fresh_home
timeout 20 "$app" --headless --audio-device NoSuchType:x >"$HOME/out.txt" 2>"$HOME/err.txt"
status=$?
[ "$status" -eq 2 ] || fail "unknown audio device type: exit status $status, expected 2"
grep -q -x "$name: --audio-device takes one of the types .*ALSA.*, not 'NoSuchType'" "$HOME/err.txt" \
  || fail "unknown audio device type: stderr lacks the reason: $(tr '\n' ' ' <"$HOME/err.txt")"
[ ! -e "$log" ] || fail "unknown audio device type: the app started"

# --- A second window-less instance says why it leaves, with a status of its own ---------------
wait_for_other_instances
fresh_home
if start_headless; then
  timeout 20 "$app" --headless >"$HOME/out.txt" 2>"$HOME/err.txt"
  status=$?
  [ "$status" -eq "$already_running_status" ] \
    || fail "second window-less instance: exit status $status, expected $already_running_status"
  [ "$(cat "$HOME/err.txt")" = "Glimmerbar already runs as process $pid: one instance at a time, with or without a window" ] \
    || fail "second window-less instance: stderr is not one line naming process $pid: $(tr '\n' ' ' <"$HOME/err.txt")"
  [ ! -s "$HOME/out.txt" ] || fail "second window-less instance wrote to stdout"

  # The window's second launch still leaves silently and successfully.
  timeout 20 "$app" >"$HOME/out.txt" 2>"$HOME/err.txt"
  status=$?
  [ "$status" -eq 0 ] || fail "second launch with a window: exit status $status"
  [ ! -s "$HOME/err.txt" ] && [ ! -s "$HOME/out.txt" ] || fail "second launch with a window wrote something"

  kill -TERM "$pid"
  wait_for_exit "SIGTERM"
  [ "$status" -eq 0 ] || fail "SIGTERM: exit status $status"
fi

# --- A shut-down that hangs: the signals' own ends are back, and it ends by itself -----------
# GLIMMERBAR_TEST_STUCK_SHUTDOWN makes the shut-down hang where the session is destroyed.
export GLIMMERBAR_TEST_STUCK_SHUTDOWN=1
fresh_home
if start_headless; then
  kill -TERM "$pid"
  if wait_for_log "=== Shutdown ==="; then
    # SigCgt: the signals with a handler; SIGHUP, SIGINT and SIGTERM are bits 0, 1 and 14.
    caught=$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status")
    [ -n "$caught" ] && [ $((0x$caught & 0x4003)) -eq 0 ] \
      || fail "stuck shut-down: SIGHUP, SIGINT or SIGTERM still caught (SigCgt $caught)"
  else
    fail "stuck shut-down: no '=== Shutdown ===' after SIGTERM"
  fi
  wait_for_exit "stuck shut-down" 15
  [ "$status" -eq 1 ] || fail "stuck shut-down: exit status $status, expected 1"
  grep -q -F "WARNING: shut-down still running after " "$log" || fail "stuck shut-down: no line in the log"
fi

fresh_home
if start_headless; then
  kill -TERM "$pid"
  wait_for_log "=== Shutdown ===" || fail "second signal: no '=== Shutdown ===' after SIGTERM"
  kill -TERM "$pid"
  wait_for_exit "second SIGTERM during a stuck shut-down" 3
  [ "$status" -eq 143 ] || fail "second SIGTERM during a stuck shut-down: exit status $status, expected 143"
fi
unset GLIMMERBAR_TEST_STUCK_SHUTDOWN

[ "$failures" -eq 0 ] && { echo "headless end-to-end: all checks passed"; rm -rf "${homes[@]}"; }
exit $((failures > 0))
