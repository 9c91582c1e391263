# Drives the real application in an X display: start it with a fresh HOME, click inside its
# window, take cropped screenshots and read their pixels. Sourced by the tests and scripts that run
# the real app; the caller sets `app` to the binary.

source "$(dirname "${BASH_SOURCE[0]}")/product.sh"

# The main window, by its whole title.
window_title="^$app_title$"

# Every failed check prints a line and counts; a script ends with `exit $((failures > 0))`.
# A caller that needs another kind of failure defines its own `fail` after sourcing this file.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Points HOME at a new temporary folder /tmp/glimmerbar-NAME-XXXXXX and sets `log` and `settings`
# to the app's log and main settings file in it.
new_home() {
  HOME=$(mktemp -d "/tmp/glimmerbar-${1:-app}-XXXXXX")
  export HOME
  log=$(app_log_file "$HOME")
  settings=$(app_settings_file "$HOME")
}

# Starts the app with a new HOME and waits for its window's first paint; sets pid, window,
# win_x and win_y (the editor's top-left corner on the screen).
start_app() {
  new_home gui
  launch_app
}

# The app runs once per machine: waits (up to 5 minutes) while another copy, with or without a
# window, runs elsewhere: by its process name, or under valgrind (whose process has a name of its own).
wait_for_other_instances() {
  for _ in $(seq 1 300); do
    pgrep -x -i glimmerbar >/dev/null || pgrep -f '^[^ ]*valgrind[^ ]* .*/Glimmerbar( |$)' >/dev/null || return 0
    sleep 1
  done
  echo "another Glimmerbar still runs; trying anyway"
}

# Starts the app in the current HOME and waits for its window's first paint, as start_app.
launch_app() {
  "$app" >"$HOME/stdout.txt" 2>&1 &
  pid=$!
  window="" win_x="" win_y=""
  local probe="$HOME/probe.png" geometry painted=""
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
    window=$(xdotool search --onlyvisible --pid "$pid" --name "$window_title" 2>/dev/null | head -n 1)
    [ -n "$window" ] || continue
    # The window may still be moving into place: take its geometry again on every try.
    geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
    win_x=$(sed -n 's/^X=//p' <<<"$geometry")
    win_y=$(sed -n 's/^Y=//p' <<<"$geometry")
    [ -n "$win_x" ] && [ -n "$win_y" ] || continue
    # Painted: the title box's paper colour just inside the corner.
    import -window root -crop "1x1+$((win_x + 4))+$((win_y + 4))" "$probe" 2>/dev/null || continue
    if [ "$(pixel "$probe" 0 0)" = "f5f3ee" ]; then
      painted=1
      break
    fi
  done
  rm -f "$probe"
  if [ -z "$painted" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      fail "no painted window appeared"
      kill -KILL "$pid"
    else
      # Only one instance runs at a time: another one elsewhere makes this one leave at once.
      fail "the app exited before showing its window: $(tail -n 3 "$HOME/stdout.txt" | tr '\n' ' ')"
    fi
    return 1
  fi
  # Let the editor's 16 ms tick apply the mode and paint once or twice more.
  sleep 0.3
}

# Waits up to SECONDS (default 10) for the app to end by itself and sets `status`; fails, naming
# LABEL, and kills it when it lingers.
wait_for_exit() {
  local tries=$((${2:-10} * 10))
  for _ in $(seq 1 "$tries"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: app still running ${2:-10} s later"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
}

# Ends the app the way Ctrl-C does and waits for it; fails when it lingers or exits badly.
stop_app() {
  kill -INT "$pid" 2>/dev/null
  wait_for_exit "SIGINT"
  [ "$status" -eq 0 ] || fail "exit status $status after SIGINT"
}

# Clicks at a point given in the editor's own coordinates, then lets a few ticks pass.
click_at() {
  xdotool mousemove "$((win_x + $1))" "$((win_y + $2))" click 1
  sleep 0.4
}

# The editor's controls the scripts use, at points in its own coordinates.
click_audio_tab() { click_at 300 18; }
click_daw_tab() { click_at 528 18; }
click_audio_settings() { click_at 96 416; }

# Prints the window id of the app's open chooser list (JUCE shows it as a window named "menu"),
# or nothing.
open_list() {
  # Every condition must hold (xdotool's default is any of them).
  xdotool search --all --onlyvisible --pid "$pid" --name '^menu$' 2>/dev/null | grep -v -x "$window" | head -n 1
}

# Waits up to 3 s for the chooser list to close, pressing Escape first when asked (CLOSE=escape).
close_list() {
  [ "${1:-}" = escape ] && xdotool key Escape
  for _ in $(seq 1 30); do
    [ -z "$(open_list)" ] && return 0
    sleep 0.1
  done
  return 1
}

# Chooses an item of a chooser: clicks the chooser at X Y, waits for its list to show with the
# item's point ITEM_X ITEM_Y (all in the editor's coordinates) inside it, clicks the item, and waits
# for the list to close. A click the app did not take yet (a slow start, a sanitizer build), or a
# list without that item yet (the device lists come with the next tick), is tried again, for up to
# SECONDS (default 15). Fails and returns 1 when the item never showed.
choose_item() {
  local x=$((win_x + $3)) y=$((win_y + $4)) end=$((SECONDS + ${5:-15})) list geometry lx ly lw lh
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool mousemove "$((win_x + $1))" "$((win_y + $2))" click 1
    list=""
    for _ in $(seq 1 30); do
      list=$(open_list)
      [ -n "$list" ] && break
      sleep 0.1
    done
    if [ -n "$list" ]; then
      geometry=$(xdotool getwindowgeometry --shell "$list" 2>/dev/null)
      lx=$(sed -n 's/^X=//p' <<<"$geometry") ly=$(sed -n 's/^Y=//p' <<<"$geometry")
      lw=$(sed -n 's/^WIDTH=//p' <<<"$geometry") lh=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
      if [ -n "$lh" ] && [ "$x" -ge "$lx" ] && [ "$x" -lt $((lx + lw)) ] && [ "$y" -ge "$ly" ] && [ "$y" -lt $((ly + lh)) ]; then
        # JUCE's list ignores a release within 250 ms of its opening, and follows the pointer on
        # a timer of its own: the click comes later, after the pointer has rested on the item.
        sleep 0.4
        xdotool mousemove "$x" "$y"
        sleep 0.1
        xdotool click 1
        # A list still open did not take the click (it was still being laid out): try again.
        if close_list; then
          sleep 0.4 # a few ticks, as after click_at
          return 0
        fi
      fi
      close_list escape || click_at 4 4
    fi
    sleep 0.3
  done
  fail "the chooser at $1 $2 never listed an item at $3 $4"
  return 1
}

# Saves the editor's 640 x 445 area of the screen to the given PNG.
shoot() {
  import -window root "$1.full.png"
  convert "$1.full.png" -crop "640x445+${win_x}+${win_y}" +repage -strip "$1"
  rm -f "$1.full.png"
}

# Prints the colour of one pixel as six hex digits, e.g. 1a6e4a.
pixel() {
  convert "$1" -format '%[hex:p{'"$2"','"$3"'}]' info: | tr 'A-F' 'a-f' | cut -c1-6
}
