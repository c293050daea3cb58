#!/bin/bash
# Fullscreen under a window manager: the manager makes the window cover the
# screen, and back from fullscreen it has its old size and place again,
# however often the player toggles.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb
start_wm

start_game SDL_AUDIODRIVER=dummy
xdotool windowactivate --sync "$WINDOW" 2>/dev/null
windowed=$(window_geometry)
echo "windowed: $windowed"
for round in 1 2; do
  hold F11
  sleep 0.5
  [ "$(window_geometry)" = "1280x1024+0+0" ] || fail "fullscreen $round: the window is $(window_geometry)"
  hold F11
  sleep 0.5
  [ "$(window_geometry)" = "$windowed" ] || fail "back from fullscreen $round: $(window_geometry), not $windowed"
done
echo "passed"
