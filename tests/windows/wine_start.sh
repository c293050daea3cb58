#!/bin/bash
# The Windows tests' wine64, once for the whole run: a fresh prefix in the
# build folder, a virtual X server of its own and a wineserver that stays
# until wine_stop.sh. Run with the Windows build folder as $1.
set -e
BUILD=$(realpath "$1")
source "$(dirname "$0")/../test_helpers.bash"
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || skip "wine64 is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
export WINEPREFIX=$BUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
bash "$(dirname "$0")/wine_stop.sh" "$BUILD" >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# Its own session, so that CTest does not wait for the server to end.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$WINEPREFIX/display.new" >"$WINEPREFIX/xvfb.log" 2>&1 </dev/null &
echo $! >"$WINEPREFIX/xvfb.pid"
for _ in $(seq 100); do
  [ -s "$WINEPREFIX/display.new" ] && break
  sleep 0.1
done
[ -s "$WINEPREFIX/display.new" ] || fail "cannot start Xvfb: $(tail -3 "$WINEPREFIX/xvfb.log")"
export DISPLAY=:$(head -1 "$WINEPREFIX/display.new")
start=$EPOCHREALTIME
# Kept between the tests' programs, and gone by itself 30 s after the last
# should wine_stop.sh never run.
setsid /usr/lib/wine/wineserver64 -p30 </dev/null >/dev/null 2>&1 &
echo $! >"$WINEPREFIX/wineserver.pid"
"$WINE" wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1 ||
  fail "wineboot failed: $(tail -5 "$WINEPREFIX/wineboot.log")"
mv "$WINEPREFIX/display.new" "$WINEPREFIX/display"
awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "wine prefix made in %.1f s\n", b - a }'
