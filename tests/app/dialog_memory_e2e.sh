#!/usr/bin/env bash
# Quitting with the Audio Settings dialog open, under valgrind: the dialog's device selector must
# leave the audio device manager before the window destroys it (no invalid read at exit).
set -u
app="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under xvfb-run"; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is missing: run scripts/setup"; exit 1; }

HOME=$(mktemp -d /tmp/glimmerbar-memory-XXXXXX)
export HOME
title="^Glimmerbar: Launchpad & Launchpad S$"

valgrind --error-limit=no --log-file="$HOME/valgrind.txt" "$app" >"$HOME/out.txt" 2>&1 &
pid=$!

# Under valgrind the start takes many seconds.
window=""
for _ in $(seq 1 240); do
  kill -0 "$pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.5
done

if [ -z "$window" ]; then
  fail "no window appeared: $(tail -n 3 "$HOME/out.txt" | tr '\n' ' ')"
else
  # The first paints are slow under valgrind, and the window found first may still be replaced
  # (the native title bar comes with a new one): take it again.
  sleep 8
  window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n 1)
  win_x=0 win_y=0
  eval "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^X=/win_x=/p; s/^Y=/win_y=/p')"
  xdotool mousemove "$((win_x + 96))" "$((win_y + 417))" click 1 # "Audio Settings..."
  dialog=""
  for _ in $(seq 1 60); do
    dialog=$(xdotool search --onlyvisible --pid "$pid" --name "^Audio Settings$" 2>/dev/null | grep -v -x "$window" | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.5
  done
  [ -n "$dialog" ] || fail "no Audio Settings dialog after clicking its button"
  sleep 2
fi

kill -INT "$pid" 2>/dev/null
for _ in $(seq 1 240); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  fail "app still running 2 minutes after SIGINT"
  kill -KILL "$pid"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGINT"

invalid=$(grep -c -E "Invalid (read|write)" "$HOME/valgrind.txt")
[ "$invalid" -eq 0 ] || fail "$invalid invalid memory accesses: $(grep -A3 -m1 -E 'Invalid (read|write)' "$HOME/valgrind.txt" | tr '\n' ' ')"

[ "$failures" -eq 0 ] && { echo "dialog memory end-to-end: all checks passed"; rm -rf "$HOME"; }
exit $((failures > 0))
