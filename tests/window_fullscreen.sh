#!/bin/bash
# Fullscreen under a window manager: the manager makes the window cover the
# screen, and back from fullscreen it has its old size and place again,
# however often the player toggles.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb
start_wm

geometry() {
  xdotool getwindowgeometry --shell "$WINDOW" |
    awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } /WIDTH/ { w = $2 } /HEIGHT/ { h = $2 }
      END { print w "x" h "+" x "+" y }'
}

start_game SDL_AUDIODRIVER=dummy
xdotool windowactivate --sync "$WINDOW" 2>/dev/null
windowed=$(geometry)
echo "windowed: $windowed"
for round in 1 2; do
  hold F11
  sleep 0.5
  [ "$(geometry)" = "1280x1024+0+0" ] || fail "fullscreen $round: the window is $(geometry)"
  hold F11
  sleep 0.5
  [ "$(geometry)" = "$windowed" ] || fail "back from fullscreen $round: $(geometry), not $windowed"
done
echo "passed"
