#!/bin/bash
# Ends what wine_start.sh started. Run with the Windows build folder as $1.
BUILD=$(realpath "$1")
export WINEPREFIX=$BUILD/wine
[ -d "$WINEPREFIX" ] || exit 0
/usr/lib/wine/wineserver64 -k 2>/dev/null
# The server itself too, which -k cannot reach once its prefix is gone.
for started in wineserver xvfb; do
  if [ -f "$WINEPREFIX/$started.pid" ]; then
    kill "$(cat "$WINEPREFIX/$started.pid")" 2>/dev/null
    rm -f "$WINEPREFIX/$started.pid"
  fi
done
rm -f "$WINEPREFIX/display"
exit 0
