#!/usr/bin/env bash
# bench/pipewire.sh BUILD OUT: the game's sound through a real PipeWire
# server of its own (pipewire, wireplumber and pipewire-pulse, started for
# the run with a null sink), once with SDL's pipewire driver and once with
# its pulseaudio driver, recorded from the sink's monitor. Writes for each
# DRIVER: pw-DRIVER.log (the frame log), pw-DRIVER.raw (what reached the
# sink) and pw-DRIVER.times (when each piece of it arrived).
# Sourced parts: tests/window_helpers.bash (Xvfb, start_game, hold).
set -u
BUILD=$(realpath "$1")
OUT=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/window_helpers.bash" "$BUILD/falldowns" "$BUILD"
for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl parecord; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done

SERVERS=()
RECORDER=
pipewire_cleanup() {
  [ -n "$RECORDER" ] && kill "$RECORDER" 2>/dev/null
  [ ${#SERVERS[@]} -gt 0 ] && kill "${SERVERS[@]}" 2>/dev/null
  cleanup
}
trap pipewire_cleanup EXIT

# The servers' sockets in a folder of the run's, away from any session's.
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PIPEWIRE_REMOTE
# wireplumber wants a session bus: one of the run's own.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$WORK/bus" 4>"$WORK/bus.pid" ||
  fail "cannot start a session bus"
SERVERS+=($(cat "$WORK/bus.pid"))
export DBUS_SESSION_BUS_ADDRESS=$(cat "$WORK/bus")
pipewire >"$WORK/pipewire.log" 2>&1 &
SERVERS+=($!)
for i in $(seq 50); do
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
  sleep 0.1
done
wireplumber >"$WORK/wireplumber.log" 2>&1 &
SERVERS+=($!)
pipewire-pulse >"$WORK/pipewire-pulse.log" 2>&1 &
SERVERS+=($!)
for i in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "pipewire-pulse did not answer: $(tail -3 "$WORK/pipewire-pulse.log")"
pactl load-module module-null-sink sink_name=bench >/dev/null || fail "no null sink"
pactl set-default-sink bench
sleep 1  # wireplumber takes the new default
pgrep -x wireplumber >/dev/null || fail "wireplumber ended: $(tail -3 "$WORK/wireplumber.log")"

start_xvfb
for driver in pipewire pulseaudio; do
  /usr/bin/python3 "$HERE/record_sink.py" bench.monitor "$OUT/pw-$driver.raw" "$OUT/pw-$driver.times" &
  RECORDER=$!
  sleep 1
  start_game SDL_AUDIODRIVER=$driver
  cp "$RUN/frames.log" "$OUT/pw-$driver.log" 2>/dev/null
  hold s  # sound off
  hold s  # and on: the 5000 Hz cue
  hold e
  # The catcher's moves, each a cue.
  for i in $(seq 12); do
    hold Left
    hold Right
  done
  sleep 0.5
  kill -TERM "$GAME"
  wait "$GAME"
  GAME=
  cp "$RUN/frames.log" "$OUT/pw-$driver.log"
  kill -TERM "$RECORDER"
  wait "$RECORDER"
  RECORDER=
done
