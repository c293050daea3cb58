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

# The browser's sound goes to a sound server of the test's own, with no
# card behind it (a null sink), whose monitor a test may record: without
# one, firefox's audio never starts here.
command -v pulseaudio >/dev/null || missing "pulseaudio is not installed (Debian's package pulseaudio)"
SOUND=$(mktemp -d)
export XDG_RUNTIME_DIR=$SOUND PULSE_SERVER=unix:$SOUND/native PULSE_SINK=falldowns
HOME=$SOUND pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
  -L "module-null-sink sink_name=falldowns rate=48000" \
  -L "module-native-protocol-unix socket=$SOUND/native auth-anonymous=1" 2>"$SOUND/log" &
PULSE=$!
trap 'kill $PULSE ${XVFB:-} 2>/dev/null; rm -rf "$SOUND" ${WORK:+"$WORK"}' EXIT
for _ in $(seq 100); do
  [ -S "$SOUND/native" ] && break
  kill -0 $PULSE 2>/dev/null || break
  sleep 0.1
done
[ -S "$SOUND/native" ] || fail "cannot start pulseaudio: $(tail -3 "$SOUND/log")"

export FALLDOWNS_ENGINE=$ENGINE
node --test "$2"
