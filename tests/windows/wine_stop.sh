#!/bin/bash
# Ends what wine_start.sh started. Run with the Windows build folder as $1.
BUILD=$(realpath "$1")
export WINEPREFIX=$BUILD/wine
[ -d "$WINEPREFIX" ] || exit 0
/usr/lib/wine/wineserver64 -k 2>/dev/null
if [ -f "$WINEPREFIX/xvfb.pid" ]; then
  kill "$(cat "$WINEPREFIX/xvfb.pid")" 2>/dev/null
  rm -f "$WINEPREFIX/xvfb.pid"
fi
rm -f "$WINEPREFIX/display"
exit 0
