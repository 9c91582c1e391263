#!/usr/bin/env bash
# End-to-end run of the real application under the test's X display: start, log, window size,
# single instance, Ctrl-C, settings; then the same with unusable settings and log folders.
set -u
app="$1"

# new_home, launch_app and stop_app: a fresh HOME (with `log` and `settings`), start the app in it
# and wait for its painted window; end it with SIGINT and check its exit.
source "$(dirname "$0")/../lib/harness.sh"
require_display

# Checks that the given lines appear in the log in this order.
expect_log_in_order() {
  local from=1 line n
  for pattern in "$@"; do
    n=$(tail -n +"$from" "$log" | grep -n -F -- "$pattern" | head -n 1 | cut -d: -f1)
    if [ -z "$n" ]; then
      fail "log lacks, in order: $pattern"
      return
    fi
    from=$((from + n))
  done
}

# --- A normal run --------------------------------------------------------------
new_home e2e
launch_app
size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
[ "$size" = "640x445" ] || fail "window content is '$size', expected 640x445"

# A second launch while the first runs exits at once and writes nothing.
lines_before=$(wc -l <"$log")
timeout 20 "$app" >/dev/null 2>&1
second=$?
[ "$second" -ne 124 ] || fail "second instance did not exit"
[ "$(wc -l <"$log")" -eq "$lines_before" ] || fail "second instance wrote to the log"

stop_app
expect_log_in_order "**********************************************************" "=== Lumigrid started ===" \
  "Log started: " "  Version: 1.0.2" "  OS:      " "  CPU:     " "  Memory:  " \
  "  Window created, MIDI device: " "  === Shutdown ==="
grep -q -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}  Version: 1\.0\.2' "$log" || fail "version line lacks its stamp"
grep -q -E ' cores' "$log" || fail "CPU line lacks core count"
grep -q -E 'Window created, MIDI device: .?$' "$log" || fail "fresh start should name no MIDI device"
[ "$(grep -c '=== Shutdown ===' "$log")" -eq 1 ] || fail "shutdown line count"
grep -q 'name="shouldMuteInput" val="0"' "$settings" 2>/dev/null || fail "settings lack shouldMuteInput false"

# A second run appends a new banner to the same log.
launch_app
stop_app
[ "$(grep -c '=== Lumigrid started ===' "$log")" -eq 2 ] || fail "second run did not append its banner"

# --- Garbage settings files start empty ------------------------------------------
new_home e2e
mkdir -p "$(app_settings_folder "$HOME")"
printf '\x00\x01garbage<<<' >"$(app_settings_file "$HOME")"
printf 'not xml at all' >"$(app_daw_settings_file "$HOME")"
launch_app
stop_app
expect_log_in_order "  Window created, MIDI device: " "  === Shutdown ==="
grep -q 'name="shouldMuteInput" val="0"' "$settings" 2>/dev/null || fail "garbage settings were not replaced"

# --- A log folder that cannot be created loses the lines and nothing else ---------
new_home e2e
mkdir -p "$HOME/.config"
touch "$(dirname "$log")" # a file where the folder should be
launch_app
stop_app
[ -f "$(dirname "$log")" ] || fail "the blocking file was replaced"
grep -q 'name="shouldMuteInput" val="0"' "$settings" 2>/dev/null || fail "settings not written without a log"

# --- The log is cut to its newest 128 KiB at start; a smaller one stays whole ------------
for kib in 200 100; do
  new_home e2e
  mkdir -p "$(dirname "$log")"
  {
    echo "FIRST LINE OF THE OLD LOG"
    for i in $(seq 1 $((kib * 1024 / 64))); do printf '%063d\n' "$i"; done
  } >"$log"
  old_size=$(stat -c %s "$log")
  launch_app
  stop_app
  head_line=$(grep -m 1 -v '^$' "$log")
  if [ "$kib" -eq 200 ]; then
    [ "$head_line" != "FIRST LINE OF THE OLD LOG" ] || fail "200 KiB log was not cut"
    # JUCE keeps the line break at the cut, then whole lines.
    [[ "$head_line" =~ ^[0-9]{63}$ ]] || fail "cut log does not start at a line start: $head_line"
    kept=$(grep -c -E '^[0-9]{63}$' "$log")
    [ $((kept * 64)) -le 131072 ] || fail "cut log keeps $((kept * 64)) bytes of old lines"
  else
    [ "$head_line" = "FIRST LINE OF THE OLD LOG" ] || fail "100 KiB log was cut"
    [ "$(stat -c %s "$log")" -gt "$old_size" ] || fail "100 KiB log did not grow"
  fi
  expect_log_in_order "=== Lumigrid started ===" "  === Shutdown ==="
done

[ "$failures" -eq 0 ] && echo "app end-to-end: all checks passed"
exit $((failures > 0))
