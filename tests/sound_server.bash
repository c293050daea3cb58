# A PipeWire of a test's own: the server, its session manager and its
# PulseAudio server, with one null sink and no real device. Its sockets,
# settings, state and session bus (which wireplumber needs) are the test's
# alone, and wireplumber looks for no sound card, camera or headset of the
# computer's. Sourced after test_helpers.bash.
#   sound_server_prepare DIR SINK  the folder to keep it in, the sink's name;
#                                  exports the variables its clients use and
#                                  starts the session bus
#   sound_server_start             starts it, waits until its sink is there
#   sound_server_start_alone       starts the server without its session
#                                  manager and PulseAudio server: nothing
#                                  ever ties a stream to the sink
#   sound_server_stop              stops it (the bus stays)
# SOUND_SERVER_PIDS holds the server's processes, SOUND_SERVER_BUS the
# bus's, for a test's clean-up.

sound_server_prepare() {
  SOUND_SERVER_DIR=$1
  SOUND_SERVER_SINK=$2
  mkdir -p "$SOUND_SERVER_DIR/config/pipewire/pipewire.conf.d" \
    "$SOUND_SERVER_DIR/config/wireplumber/main.lua.d" \
    "$SOUND_SERVER_DIR/config/wireplumber/bluetooth.lua.d" "$SOUND_SERVER_DIR/state"
  mkdir -m 700 "$SOUND_SERVER_DIR/runtime"
  export XDG_RUNTIME_DIR=$SOUND_SERVER_DIR/runtime XDG_CONFIG_HOME=$SOUND_SERVER_DIR/config
  export XDG_STATE_HOME=$SOUND_SERVER_DIR/state
  unset PULSE_SERVER PIPEWIRE_REMOTE
  # While the server is away, PulseAudio's library would start a server of
  # its own in its place.
  export PULSE_CLIENTCONFIG=$SOUND_SERVER_DIR/client.conf
  echo 'autospawn = no' >"$PULSE_CLIENTCONFIG"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$SOUND_SERVER_DIR/runtime/bus
  dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
    >"$SOUND_SERVER_DIR/bus.log" 2>&1 &
  SOUND_SERVER_BUS=$!
  local i
  for i in $(seq 50); do
    [ -S "$SOUND_SERVER_DIR/runtime/bus" ] && break
    sleep 0.1
  done
  cat >"$SOUND_SERVER_DIR/config/pipewire/pipewire.conf.d/sink.conf" <<EOF
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = $SOUND_SERVER_SINK
      media.class = Audio/Sink
      audio.position = [ MONO ]
      audio.rate = 48000
    }
  }
]
EOF
  printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
    >"$SOUND_SERVER_DIR/config/wireplumber/main.lua.d/51-test-only.lua"
  echo 'bluez_monitor.enabled = false' >"$SOUND_SERVER_DIR/config/wireplumber/bluetooth.lua.d/51-test-only.lua"
}

SOUND_SERVER_PIDS=()
sound_server_start() {
  pipewire >>"$SOUND_SERVER_DIR/log" 2>&1 &
  SOUND_SERVER_PIDS=($!)
  local i
  for i in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.1
  done
  wireplumber >>"$SOUND_SERVER_DIR/log" 2>&1 &
  SOUND_SERVER_PIDS+=($!)
  pipewire-pulse >>"$SOUND_SERVER_DIR/log" 2>&1 &
  SOUND_SERVER_PIDS+=($!)
  # Without wireplumber no stream is ever linked. pactl asks only once the
  # PulseAudio server's socket is there: it would make the folder first.
  for i in $(seq 100); do
    kill -0 "${SOUND_SERVER_PIDS[@]}" 2>/dev/null || break
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] &&
      pactl list short sinks 2>/dev/null | grep -q "$SOUND_SERVER_SINK" &&
      pw-cli ls Client 2>/dev/null | grep -q 'application.name = "WirePlumber"' && return 0
    sleep 0.1
  done
  fail "the sound server did not start: $(tail -5 "$SOUND_SERVER_DIR/log")"
}

sound_server_start_alone() {
  pipewire >>"$SOUND_SERVER_DIR/log" 2>&1 &
  SOUND_SERVER_PIDS=($!)
  local i
  for i in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && pw-cli ls Node 2>/dev/null | grep -q "$SOUND_SERVER_SINK" &&
      return 0
    sleep 0.1
  done
  fail "the sound server did not start: $(tail -5 "$SOUND_SERVER_DIR/log")"
}

sound_server_stop() {
  kill "${SOUND_SERVER_PIDS[@]}" 2>/dev/null
  wait "${SOUND_SERVER_PIDS[@]}" 2>/dev/null
}
