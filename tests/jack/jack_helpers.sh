# Starts and drives a private JACK dummy server and the stand-in devices (glimmerbar-jack-device).
# Sourced by the JACK end-to-end test, scripts/run and scripts/soak; the caller sets `device_tool`
# and `work` (a folder for the files below) and stops everything with stop_jack_devices.

# Starts `jackd -d dummy` under a name of its own and points this shell's clients at it. The names
# come from a small set: JACK keeps a few server names machine-wide, and only a name used again
# frees the entry that a server which did not end cleanly left behind.
start_jack_server() {
  local n
  for n in 1 2 3 4 5 6; do
    JACK_DEFAULT_SERVER="glimmerbar-test-$n"
    export JACK_DEFAULT_SERVER
    jackd -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 1 200); do
      kill -0 "$jackd_pid" 2>/dev/null || break
      if jack_lsp >/dev/null 2>&1; then
        # Another run's server answers under a name in use; ours has left by now.
        sleep 0.2
        kill -0 "$jackd_pid" 2>/dev/null && return 0
        break
      fi
      sleep 0.05
    done
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
  done
  jackd_pid=""
  echo "jackd did not start: $(tail -n 2 "$work/jackd.log" | tr '\n' ' ')" >&2
  return 1
}

# Starts the stand-in devices, their commands coming through a FIFO that stays open. They record
# what the Launchpad receives in $work/device.rec unless `device_record` is set to "no" (a long run).
start_jack_devices() {
  local record=(--record "$work/device.rec")
  [ "${device_record:-}" != no ] || record=()
  mkfifo "$work/device.in"
  "$device_tool" "${record[@]}" <"$work/device.in" >"$work/device.out" 2>&1 &
  device_pid=$!
  sleep 100000 >"$work/device.in" &
  device_holder_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^ready' "$work/device.out" 2>/dev/null && return 0
    kill -0 "$device_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "stand-in devices did not start: $(cat "$work/device.out")" >&2
  return 1
}

# Sends one command to the stand-in and prints its answer (the lines before the closing "ok");
# fails on "error: ...".
ask_device() {
  local before lines last
  before=$(wc -l <"$work/device.out")
  echo "$*" >"$work/device.in"
  for _ in $(seq 1 6000); do
    lines=$(wc -l <"$work/device.out")
    if [ "$lines" -gt "$before" ]; then
      last=$(tail -n 1 "$work/device.out")
      if [ "$last" = "ok" ] || [[ "$last" == error:* ]]; then
        tail -n +"$((before + 1))" "$work/device.out" | head -n -1
        [ "$last" = "ok" ] && return 0
        echo "$last" >&2
        return 1
      fi
    fi
    sleep 0.01
  done
  echo "stand-in gave no answer to: $*" >&2
  return 1
}

# Writes the app's main settings into the current HOME: audio through JACK (JUCE's JACK back end,
# the server's own ports), and, when given, a Launchpad chosen among the JACK ports.
write_app_settings() {
  mkdir -p "$HOME/.Lumigrid"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    [ -z "${1:-}" ] || echo "  <VALUE name=\"jackLaunchpadPort\" val=\"$1\"/>"
    echo '  <VALUE name="audioSetup">'
    echo '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>'
    echo '  </VALUE>'
    echo '</PROPERTIES>'
  } >"$HOME/.Lumigrid/Lumigrid.settings"
}

# Waits until the app's JACK client has its inputs, then feeds them from the given JACK output
# ports (a client's "name:port"); fails when the inputs never appear.
connect_to_app_inputs() {
  local inputs="" source input
  for _ in $(seq 1 100); do
    inputs=$(jack_lsp 2>/dev/null | grep '^Glimmerbar:in_' || true)
    [ -n "$inputs" ] && break
    sleep 0.1
  done
  [ -n "$inputs" ] || { fail "the app's JACK inputs did not appear"; return 1; }
  for source in "$@"; do
    for input in $inputs; do
      jack_connect "$source" "$input" 2>/dev/null || true
    done
  done
}

# Connects the stand-in's tones to the app's audio inputs once its JACK audio client takes them.
connect_tones_to_app() {
  for _ in $(seq 1 100); do
    jack_lsp 2>/dev/null | grep -q '^Glimmerbar:in_1$' && ask_device connect-tones Glimmerbar >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Stops the stand-in devices; their ports leave the server, which keeps running.
stop_device_tool() {
  local started
  for started in "${device_holder_pid:-}" "${device_pid:-}"; do
    [ -n "$started" ] || continue
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
  done
  device_holder_pid="" device_pid=""
  rm -f "$work/device.in"
}

stop_jack_devices() {
  stop_device_tool
  if [ -n "${jackd_pid:-}" ]; then
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
  fi
  jackd_pid=""
}
