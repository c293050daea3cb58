#!/usr/bin/env bash
# One file of browser tests in one engine (chromium, firefox or webkit),
# run by node's test runner against the built page; the CMake build gives
# its folders in FALLDOWNS_WEB_DIR, FALLDOWNS_NATIVE and
# FALLDOWNS_NODE_MODULES. A missing tool skips the test (exit 77), but not
# in CI, where the tests must run.
#   run.sh ENGINE FILE
source "$(dirname "$0")/../test_helpers.bash"

missing() {
  [ "${CI:-}" = true ] && fail "$* (CI must run the browser tests)"
  skip "$*"
}

ENGINE=$1
command -v node >/dev/null || missing "node is not installed"
[ -f "$FALLDOWNS_WEB_DIR/index.html" ] || fail "no page in $FALLDOWNS_WEB_DIR"
[ -x "$FALLDOWNS_NATIVE/falldowns" ] || fail "no headless game in $FALLDOWNS_NATIVE"
module() {
  [ -d "$FALLDOWNS_NODE_MODULES/$1" ] ||
    missing "$1 is not in $FALLDOWNS_NODE_MODULES (npm was not found at configure time)"
}

case $ENGINE in
chromium)
  CHROMIUM=${FALLDOWNS_CHROMIUM:-$(command -v chromium)}
  [ -x "$CHROMIUM" ] || missing "chromium is not installed (Debian's package chromium)"
  export FALLDOWNS_CHROMIUM=$CHROMIUM
  module playwright-core
  ;;
firefox)
  [ -x "${FALLDOWNS_FIREFOX:-/usr/bin/firefox-esr}" ] ||
    missing "firefox-esr is not installed (Debian's package firefox-esr)"
  module puppeteer-core
  ;;
webkit)
  command -v WebKitWebDriver >/dev/null ||
    missing "WebKitWebDriver is not installed (Debian's package webkit2gtk-driver)"
  command -v Xvfb >/dev/null || missing "Xvfb is not installed (Debian's package xvfb)"
  module selenium-webdriver
  # WebKitGTK draws in a window: a virtual X server of the test's own, on
  # a display it picks itself so that tests run side by side.
  WORK=$(mktemp -d)
  trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 $XVFB 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$WORK/display" ] || fail "cannot start Xvfb: $(tail -3 "$WORK/xvfb.log")"
  export DISPLAY=:$(head -1 "$WORK/display")
  # No desktop session: WebKitGTK's processes need no bus of their own.
  export NO_AT_BRIDGE=1
  ;;
*) fail "unknown engine '$ENGINE' (chromium, firefox or webkit)" ;;
esac

# The browser's sound goes to a sound server of the test's own, PipeWire
# with its session manager and its PulseAudio server, and one null sink,
# whose monitor a test may record: without one, firefox's audio never
# starts here. Its sockets, settings, state and session bus are the
# test's alone, and it looks for no sound card of the computer's.
for tool in pipewire wireplumber pipewire-pulse dbus-daemon pactl parec; do
  command -v $tool >/dev/null ||
    missing "$tool is not installed (Debian's pipewire, wireplumber, pipewire-pulse, dbus-daemon, pulseaudio-utils)"
done
SOUND=$(mktemp -d)
PIDS=()
trap 'kill ${PIDS[*]} ${XVFB:-} 2>/dev/null; rm -rf "$SOUND" ${WORK:+"$WORK"}' EXIT
mkdir -p "$SOUND/config/pipewire/pipewire.conf.d" "$SOUND/config/wireplumber/main.lua.d" \
  "$SOUND/config/wireplumber/bluetooth.lua.d" "$SOUND/state"
mkdir -m 700 "$SOUND/runtime"
export XDG_RUNTIME_DIR=$SOUND/runtime XDG_CONFIG_HOME=$SOUND/config XDG_STATE_HOME=$SOUND/state
unset PULSE_SERVER PIPEWIRE_REMOTE
# No PulseAudio of the computer's starts in its place.
export PULSE_CLIENTCONFIG=$SOUND/client.conf
echo 'autospawn = no' >"$PULSE_CLIENTCONFIG"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$SOUND/runtime/bus
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >"$SOUND/bus.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do
  [ -S "$SOUND/runtime/bus" ] && break
  sleep 0.1
done
cat >"$SOUND/config/pipewire/pipewire.conf.d/sink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = falldowns
      media.class = Audio/Sink
      audio.position = [ MONO ]
      audio.rate = 48000
    }
  }
]
EOF
printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
  >"$SOUND/config/wireplumber/main.lua.d/51-test-only.lua"
echo 'bluez_monitor.enabled = false' >"$SOUND/config/wireplumber/bluetooth.lua.d/51-test-only.lua"
pipewire >>"$SOUND/log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
  sleep 0.1
done
wireplumber >>"$SOUND/log" 2>&1 &
PIDS+=($!)
pipewire-pulse >>"$SOUND/log" 2>&1 &
PIDS+=($!)
started=
for _ in $(seq 100); do
  kill -0 "${PIDS[@]}" 2>/dev/null || break
  # Asked only once its socket is there: pactl would make the folder first.
  [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && pactl list short sinks 2>/dev/null | grep -q falldowns &&
    started=1 && break
  sleep 0.1
done
[ -n "$started" ] || fail "the sound server did not start: $(tail -5 "$SOUND/log")"

export FALLDOWNS_ENGINE=$ENGINE
node --test "$2"
