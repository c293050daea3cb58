#!/bin/bash
# The real window under wine64: the title as the harness draws it, E starts
# a round, Left and Right move the catcher, closing the window ends the
# game through its shutdown, which saves high.dat.
source "$(dirname "$0")/wine_helpers.bash"
export FALLDOWNS_EXE=$EXE
# The window tests' helpers, with the game run through wine64.
set -- "$(dirname "$0")/falldowns-wine" "$LINUX_BUILD"
source "$(dirname "$0")/../window_helpers.bash"

headless_title
start_game SDL_AUDIODRIVER=dummy
[ "$(window_size)" = 960x720 ] || fail "window is $(window_size), not 960x720 (3x at 4:3)"
shows_title "$WORK/title.png" 0
e_starts_round "$WORK/round.png" 0 0.3

# The catcher's row of the frame, below the falling figures.
catcher_row() {
  /usr/bin/convert "$(frame_of "$1" 0 0 960 720)" -crop 320x32+0+128 +repage "$1.row.png"
  echo "$1.row.png"
}
middle=$(catcher_row "$WORK/round.png")
hold Left
shot "$WORK/left.png"
changed=$(differing "$middle" "$(catcher_row "$WORK/left.png")")
[ "$changed" -gt 100 ] || fail "Left held: the catcher did not move ($changed pixels changed)"
hold Right
shot "$WORK/back.png"
changed=$(differing "$middle" "$(catcher_row "$WORK/back.png")")
[ "$changed" -lt 20 ] || fail "Right held: the catcher is not back in the middle ($changed pixels)"

rm -f "$RUN/high.dat"
"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 3 "closed in a round"
[ "$(cat "$RUN/high.dat")" = $'0\r' ] || fail "high.dat holds '$(od -c "$RUN/high.dat")'"
cp "$WORK/round.png" "$WINDOWS_BUILD/wine-round.png"
echo "passed"
