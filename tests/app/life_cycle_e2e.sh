#!/usr/bin/env bash
# The real application's life cycle: no display, the quit signals (also during start-up and twice),
# a second launch, a crash report, and quitting with the Audio Settings dialog open.
set -u
app="$1"

# new_home, launch_app, stop_app, click_at: the shared driver of the real app.
source "$(dirname "$0")/../lib/harness.sh"
require_display

# --- No display: one line on stderr and a failure status, at once ---------------------
# (xvfb-run -a counts down from :99, so a high number is free.)
for display in "" ":4000"; do
  new_home life
  started=$(date +%s%N)
  DISPLAY="$display" timeout 10 "$app" >"$HOME/out.txt" 2>"$HOME/err.txt"
  status=$?
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  echo "no display '$display': exit $status after $elapsed_ms ms"
  [ "$status" -ne 124 ] || fail "no display '$display': the app hung"
  [ "$status" -ne 0 ] || fail "no display '$display': exit status 0"
  [ "$status" -lt 128 ] || fail "no display '$display': ended by signal $((status - 128))"
  [ "$(grep -c '^no X display: ' "$HOME/err.txt")" -eq 1 ] \
    || fail "no display '$display': stderr lacks one 'no X display:' line: $(tr '\n' ' ' <"$HOME/err.txt")"
  grep -q -F "$([ -n "$display" ] && echo "$display" || echo "DISPLAY is not set")" "$HOME/err.txt" \
    || fail "no display '$display': the line does not say which display"
  ! grep -q -F "FATAL CRASH" "$log" 2>/dev/null || fail "no display '$display': crash report written"
done

# --- SIGHUP quits in order, like Ctrl-C and SIGTERM ----------------------------------
for signal in HUP TERM INT; do
  new_home life
  launch_app || continue
  kill -"$signal" "$pid"
  wait_for_exit "SIG$signal"
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
  [ "$(grep -c '=== Shutdown ===' "$log")" -eq 1 ] || fail "SIG$signal: no orderly shut-down in the log"
done

# --- A signal during start-up ends the app in order too -------------------------------
new_home life
"$app" >"$HOME/stdout.txt" 2>&1 &
pid=$!
# The log opens once the handlers are in place and well before the window is built.
for _ in $(seq 1 500); do
  [ -s "$log" ] && break
  sleep 0.01
done
kill -TERM "$pid"
wait_for_exit "SIGTERM during start-up"
[ "$status" -eq 0 ] || fail "SIGTERM during start-up: exit status $status"
grep -q -F '=== Shutdown ===' "$log" || fail "SIGTERM during start-up: no orderly shut-down"

# --- A second signal ends the process at once ---------------------------------------
new_home life
if launch_app; then
  # The second signal must come while the first one's shut-down is pending, and the app answers
  # the first at once: both are made pending while the process is stopped (two different
  # signals, as two of the same kind would merge into one) and arrive together.
  kill -STOP "$pid"
  kill -INT "$pid"
  kill -TERM "$pid"
  kill -CONT "$pid"
  wait_for_exit "second signal"
  [ "$status" -eq 130 ] || [ "$status" -eq 143 ] \
    || fail "second signal: exit status $status, expected 130 or 143 (ended by the signal)"
fi

# --- A second launch exits silently --------------------------------------------------
new_home life
if launch_app; then
  timeout 20 "$app" >"$HOME/second-out.txt" 2>"$HOME/second-err.txt"
  second=$?
  [ "$second" -eq 0 ] || fail "second launch: exit status $second"
  [ ! -s "$HOME/second-err.txt" ] || fail "second launch wrote to stderr: $(tr '\n' ' ' <"$HOME/second-err.txt")"
  [ ! -s "$HOME/second-out.txt" ] || fail "second launch wrote to stdout"

  # --- The Audio Settings dialog: its panel at its own size; quitting with it open -------
  click_audio_settings
  dialog=$(find_dialog "Audio Settings")
  if [ -z "$dialog" ]; then
    fail "no Audio Settings dialog after clicking its button"
  else
    size=$(xdotool getwindowgeometry "$dialog" 2>/dev/null | sed -n 's/.*Geometry: //p')
    [ "$size" = "500x316" ] || fail "Audio Settings panel is '$size', expected 500x316"
  fi
  stop_app
  grep -q -F '=== Shutdown ===' "$log" || fail "quit with the dialog open: no orderly shut-down"
fi

# --- A full disk: the log's cut fails, the old log stays whole and the app runs ----------------
# Files may grow to 64 KiB only (SIGXFSZ ignored, so a write past the limit fails as on a full
# disk instead of ending the app): the start's cut to the newest 128 KiB cannot write its copy.
new_home life
mkdir -p "$(dirname "$log")"
perl -e 'printf "12:00:%02d.000  an old line %06d of the log before the disk filled up\n", $_ % 60, $_ for 1 .. 18000' >"$log"
cp "$log" "$HOME/old.log"
cat >"$HOME/limited" <<EOF
#!/usr/bin/env bash
ulimit -f 64
trap '' XFSZ
exec "$app"
EOF
chmod +x "$HOME/limited"
real_app="$app"
app="$HOME/limited"
if launch_app; then
  click_daw_tab # the app still answers
  stop_app
  cmp -s "$log" "$HOME/old.log" || fail "full disk: the old log was not kept whole ($(wc -c <"$log") bytes)"
  [ ! -e "$log.cut" ] || fail "full disk: the cut's copy was left behind"
fi
app="$real_app"

# --- A crash report names the functions of its frames ------------------------------------
new_home life
if launch_app; then
  kill -SEGV "$pid"
  wait_for_exit "SIGSEGV"
  grep -q -F '*** FATAL CRASH ***' "$log" || fail "no crash report"
  grep -q -F 'crashHandler(void*)' "$log" || fail "the crash report's frames carry no names: $(grep -A4 FATAL "$log" | tr '\n' ' ')"
fi

[ "$failures" -eq 0 ] && echo "life cycle end-to-end: all checks passed"
exit $((failures > 0))
