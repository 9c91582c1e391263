# Runs the real application on a private JACK dummy server. Sourced by scripts/sanitize and
# scripts/soak after app_driver.sh; the caller sets `app` and defines `fail`.

# Starts `jackd -d dummy` under a server name of its own (exported as JACK_DEFAULT_SERVER) and
# waits until it answers; sets jack_pid.
start_jack() {
  JACK_DEFAULT_SERVER="glimmerbar-$$-$RANDOM"
  export JACK_DEFAULT_SERVER
  jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 >"${TMPDIR:-/tmp}/$JACK_DEFAULT_SERVER.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 1 50); do
    jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the JACK dummy server did not come up"
  return 1
}

stop_jack() {
  [ -n "${jack_pid:-}" ] || return 0
  kill -TERM "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  rm -f "${TMPDIR:-/tmp}/$JACK_DEFAULT_SERVER.log"
  jack_pid=""
}

# A new HOME whose settings choose the JACK server's system ports for audio in and out.
new_jack_home() {
  HOME=$(mktemp -d /tmp/glimmerbar-jack-XXXXXX)
  export HOME
  mkdir -p "$HOME/.Lumigrid"
  cat >"$HOME/.Lumigrid/Lumigrid.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

# Waits until the app's JACK client has its inputs, then feeds them from the given JACK output
# ports (a client's "name:port"); fails when the inputs never appear.
connect_to_app_inputs() {
  local inputs=""
  for _ in $(seq 1 100); do
    inputs=$(jack_lsp 2>/dev/null | grep '^Glimmerbar:in_' || true)
    [ -n "$inputs" ] && break
    sleep 0.1
  done
  [ -n "$inputs" ] || { fail "the app's JACK inputs did not appear"; return 1; }
  local source
  for source in "$@"; do
    for input in $inputs; do
      jack_connect "$source" "$input" 2>/dev/null || true
    done
  done
}

# The app runs once per machine: waits (up to 5 minutes) while another copy runs elsewhere.
wait_for_other_instances() {
  for _ in $(seq 1 300); do
    pgrep -f 'Standalone/Glimmerbar$' >/dev/null || return 0
    sleep 1
  done
  echo "another Glimmerbar still runs; trying anyway"
}
