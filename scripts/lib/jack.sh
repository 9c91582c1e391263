# The one way the scripts and the shell tests start and drive a private JACK dummy server, or a
# private PipeWire with its JACK interface, and the stand-in devices (glimmerbar-jack-device).
# The caller sets `device_tool` and `work` (a folder for the files below) and stops everything
# with stop_jack_devices. Settings: `jack_rate` (default 48000), `jack_period` (default 256, or
# PipeWire's stock 1024), `jack_sync` (default yes: synchronous mode, in which no MIDI between
# processes is dropped under load).

source "$(dirname "${BASH_SOURCE[0]}")/product.sh"
jackd_lock_file=$(sed -n 's/^set(GLIMMERBAR_JACKD_LOCK_FILE "\([^"]*\)")$/\1/p' "$product_root/testing/CMakeLists.txt")

# Starts `jackd -d dummy` under a name of its own and points this shell's clients at it. The names
# come from a small set: JACK keeps a few server names machine-wide, and only a name used again
# frees the entry that a server which did not end cleanly left behind.
#
# One such server runs on the machine at a time, among the tests and scripts (testing/JackTestServer
# takes the same lock): jackd's clients bind their sockets in /dev/shm under their own names
# alone, so two clients of one name opening at once on two servers (the app's "Glimmerbar", a
# stand-in's "Launchpad S") take each other's socket and one of them fails. The lock is held until
# stop_jack_devices; the processes started here inherit it, so a server or app left running holds
# it too.
start_jack_server() {
  local n
  claim_jackd || return 1
  for n in 1 2 3 4 5 6; do
    JACK_DEFAULT_SERVER="glimmerbar-test-$n"
    export JACK_DEFAULT_SERVER
    launch_jackd && return 0
  done
  release_jackd
  echo "jackd did not start: $(tail -n 2 "$work/jackd.log" | tr '\n' ' ')" >&2
  return 1
}

claim_jackd() {
  exec {jackd_lock}>"$jackd_lock_file"
  flock -w 900 "$jackd_lock" && return 0
  echo "another run kept its JACK dummy server for 15 minutes" >&2
  release_jackd
  return 1
}

release_jackd() {
  [ -n "${jackd_lock:-}" ] || return 0
  exec {jackd_lock}>&-
  jackd_lock=""
}

# Starts jackd under $JACK_DEFAULT_SERVER and waits until it answers; fails when it leaves.
launch_jackd() {
  local sync=(-S)
  [ "${jack_sync:-yes}" = yes ] || sync=()
  jackd "${sync[@]}" -n "$JACK_DEFAULT_SERVER" -d dummy -r "${jack_rate:-48000}" -p "${jack_period:-256}" \
    >"$work/jackd.log" 2>&1 &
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
  jackd_pid=""
  return 1
}

# Stops the running server and starts it again under the same name, as a JACK control app does to
# change its settings. The stand-in devices go with the server: start them again afterwards.
restart_jack_server() {
  if [ -n "${pipewire_pid:-}" ]; then
    stop_pipewire_server
    start_pipewire_server
    return
  fi
  stop_processes "$jackd_pid"
  local _
  for _ in 1 2 3 4 5; do
    launch_jackd && return 0
    sleep 0.2
  done
  echo "jackd did not start again: $(tail -n 2 "$work/jackd.log" | tr '\n' ' ')" >&2
  return 1
}

# Starts a private PipeWire with its JACK interface in place of jackd: its own runtime folder, a
# private D-Bus session bus for WirePlumber, and a null sink and source ("Null Output", "Null
# Input") so that the graph runs without hardware, at PipeWire's stock period (1024 frames at
# 48 kHz) unless `jack_period` is set. Every JACK client started from this shell afterwards
# (the app, the stand-in, jack_lsp) goes through PipeWire's libjack.
start_pipewire_server() {
  local dir="$work/pipewire"
  mkdir -p "$dir/run" "$dir/config/pipewire/pipewire.conf.d"
  chmod 700 "$dir/run"
  cat >"$dir/config/pipewire/pipewire.conf.d/null-devices.conf" <<'CONF'
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "Null Output"
               media.class = "Audio/Sink" audio.position = [ FL FR ] } }
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "Null Input"
               media.class = "Audio/Source/Virtual" audio.position = [ FL FR ] } }
]
CONF
  if [ -n "${jack_period:-}" ]; then
    echo "context.properties = { default.clock.quantum = $jack_period default.clock.min-quantum = $jack_period }" \
      >"$dir/config/pipewire/pipewire.conf.d/period.conf"
  fi
  export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
  export LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'
  unset JACK_DEFAULT_SERVER
  if [ -z "${dbus_pid:-}" ]; then
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/dbus.address" 4>"$dir/dbus.pid"
    dbus_pid=$(cat "$dir/dbus.pid")
    DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/dbus.address")
    export DBUS_SESSION_BUS_ADDRESS
  fi
  # A PipeWire started right after another one left may come up without its nodes on a busy
  # machine: it gets two more tries.
  local attempt
  for attempt in 1 2 3; do
    pipewire >"$work/pipewire.log" 2>&1 &
    pipewire_pid=$!
    wireplumber >"$work/wireplumber.log" 2>&1 &
    wireplumber_pid=$!
    for _ in $(seq 1 300); do
      jack_lsp 2>"$work/jack_lsp.err" | grep -q '^Null Input:capture_FL$' && return 0
      kill -0 "$pipewire_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_pipewire_server
  done
  echo "PipeWire did not start: $(tail -n 2 "$work/pipewire.log" "$work/jack_lsp.err" | tr '\n' ' ')" >&2
  return 1
}

# Ends the given processes of this shell (empty ones are skipped) and waits for each.
stop_processes() {
  local started
  for started in "$@"; do
    [ -n "$started" ] || continue
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
  done
}

stop_pipewire_server() {
  stop_processes "${wireplumber_pid:-}" "${pipewire_pid:-}"
  wireplumber_pid="" pipewire_pid=""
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

# Writes the app's main settings into the current HOME: audio through JACK (the app's JACK client,
# jackd's own ports, or PipeWire's null source and sink), and, when given, a Launchpad chosen
# among the JACK ports.
write_app_settings() {
  local input=system output=system
  [ -z "${pipewire_pid:-}" ] || input="Null Input" output="Null Output"
  mkdir -p "$(app_settings_folder "$HOME")"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    [ -z "${1:-}" ] || echo "  <VALUE name=\"jackLaunchpadPort\" val=\"$1\"/>"
    echo '  <VALUE name="audioSetup">'
    echo "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"$output\" audioInputDeviceName=\"$input\"/>"
    echo '  </VALUE>'
    echo '</PROPERTIES>'
  } >"$(app_settings_file "$HOME")"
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
  # Its input closed, the tool closes its clients and leaves: a client killed mid-cycle can keep a
  # busy jackd in synchronous mode waiting for it for seconds, cycle after cycle.
  stop_processes "${device_holder_pid:-}"
  for _ in $(seq 1 30); do
    kill -0 "${device_pid:-0}" 2>/dev/null || break
    sleep 0.1
  done
  stop_processes "${device_pid:-}"
  device_holder_pid="" device_pid=""
  rm -f "$work/device.in"
}

stop_jack_devices() {
  stop_device_tool
  stop_processes "${jackd_pid:-}"
  jackd_pid=""
  release_jackd
  stop_pipewire_server
  if [ -n "${dbus_pid:-}" ]; then
    kill "$dbus_pid" 2>/dev/null || true
  fi
  dbus_pid=""
}
