#!/bin/bash
# FALLDOWNS_LCD=ghost in the window: the title is as the harness draws it,
# with no unlit segment showing; in a round the elements that are not lit
# show in the shade of an unlit segment, and nothing else does; back on the
# title they are gone again. The window redraws only what changes, so each
# switch of element 255 must redraw every unlit segment.
source "$(dirname "$0")/window_helpers.bash"
PYTHON=/usr/bin/python3
[ -x $PYTHON ] || skip "no $PYTHON"
start_xvfb
headless_title

# tally SHOT: "UNLIT OTHER ELEMENTS": of the frame shown in the window, the
# pixels of elements (indices 1..100 of the picture) in the unlit shade,
# the pixels of anything else in it, and the elements' pixels in all.
tally() {
  /usr/bin/convert "$(frame_of "$1" 0 0 960 720)" -depth 8 rgb:"$1.rgb"
  $PYTHON - "$BUILD/fall.pic" "$1.rgb" <<'EOF'
import sys
picture = open(sys.argv[1], "rb").read()
rgb = open(sys.argv[2], "rb").read()
shade = 44 << 2 | 44 >> 4  # the unlit shade on the ground's grey of 50
unlit = other = elements = 0
for p, index in enumerate(picture):
    r, g, b = rgb[3 * p : 3 * p + 3]
    dim = max(abs(r - shade), abs(g - shade), abs(b - shade)) <= 4
    if 1 <= index <= 100:
        elements += 1
        unlit += dim
    else:
        other += dim
print(unlit, other, elements)
EOF
}

# look NAME title|round: a shot of the window, its difference from the
# harness's title ($changed) and its tally ($unlit $other $elements),
# taken again for up to 5 s until it shows the screen named, so that a
# busy machine's late frame is waited for.
look() {
  local i
  for i in $(seq $((20 * ${FALLDOWNS_TIME_FACTOR:-1}))); do
    shot "$WORK/$1.png"
    changed=$(differing "$(frame_of "$WORK/$1.png" 0 0 960 720)" "$HEADLESS_TITLE")
    read -r unlit other elements < <(tally "$WORK/$1.png")
    if [ "$2" = round ]; then
      [ "$unlit" -gt 0 ] && break
    else
      [ "$changed" -lt 200 ] && [ "$unlit" -eq 0 ] && break
    fi
    sleep 0.25
  done
  echo "$1: $changed pixels differ from the harness's title; $unlit unlit, $other others in the shade, of $elements element pixels"
}

start_game SDL_AUDIODRIVER=dummy FALLDOWNS_LCD=ghost
look title title
[ "$changed" -lt 200 ] || fail "title: $changed of 64000 pixels differ from the harness's title"
[ "$unlit" -eq 0 ] && [ "$other" -lt 50 ] || fail "the title shows unlit segments"

# A round: the catcher at one place and the score's lit segments are
# black; the other elements, the larger part, show faintly.
hold e
look round round
[ "$unlit" -gt $((elements / 2)) ] || fail "the round shows too few unlit segments"
[ "$other" -lt 50 ] || fail "the round shows the unlit shade off the elements"

# Esc ends the game; a key takes "Game Over" back to the title.
hold Escape
hold space
look again title
[ "$changed" -lt 200 ] || fail "title again: $changed of 64000 pixels differ from the harness's title"
[ "$unlit" -eq 0 ] && [ "$other" -lt 50 ] || fail "the title again shows unlit segments"

"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 0.5 "closed on the title"
echo "passed"
