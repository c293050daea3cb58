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

# The browser's sound goes to a PipeWire of the test's own
# (sound_server.bash), whose null sink's monitor a test may record: without
# one, firefox's audio never starts here.
for tool in pipewire wireplumber pipewire-pulse pw-cli dbus-daemon pactl parec; do
  command -v $tool >/dev/null ||
    missing "$tool is not installed (Debian's pipewire, wireplumber, pipewire-pulse, dbus-daemon, pulseaudio-utils)"
done
source "$(dirname "$0")/../sound_server.bash"
SOUND=$(mktemp -d)
trap 'kill ${SOUND_SERVER_PIDS[*]} ${SOUND_SERVER_BUS:-} ${XVFB:-} 2>/dev/null; rm -rf "$SOUND" ${WORK:+"$WORK"}' EXIT
sound_server_prepare "$SOUND" falldowns
sound_server_start

export FALLDOWNS_ENGINE=$ENGINE
node --test "$2"
