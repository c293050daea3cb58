#!/bin/bash
# The window shows the frame the machine made, at 4:3, letterboxed when the
# window's shape differs; keys reach the game; closing the window in the
# middle of a round ends the program at once through its normal shutdown.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb

# The title screen as the test harness sees it.
headless_title

start_game SDL_AUDIODRIVER=dummy
[ "$(window_size)" = 960x720 ] || fail "window is $(window_size), not 960x720 (3x at 4:3)"

# Every shown pixel is the machine's.
shows_title "$WORK/title.png" 0

# A wider window: the picture keeps 4:3 between black bars, drawn anew.
xdotool windowsize "$WINDOW" 1200 720
sleep 0.5
shot "$WORK/wide.png"
for point in 0,0 119,360 1080,360 1199,719; do
  colour=$(/usr/bin/convert "$WORK/wide.png" -format "%[pixel:p{$point}]" info:)
  case $colour in
    black | "srgb(0,0,0)") ;;
    *) fail "the bar at $point is $colour, not black" ;;
  esac
done
changed=$(differing "$(frame_of "$WORK/wide.png" 120 0 960 720)" "$HEADLESS_TITLE")
[ "$changed" -lt 200 ] || fail "after resizing $changed of 64000 pixels differ"

# E starts an Easy round: the title texts give way to the playfield.
e_starts_round "$WORK/round.png" 120 0.5

"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 0.5 "closed in a round"
echo "passed"
