#!/bin/bash
# The window's look in each scale mode: the sharp default gives every row
# of the frame the same height, nearest keeps the old uneven rows, fill
# covers the whole window; fullscreen without a window manager fills the
# screen's 4:3 area rather than cropping it.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb

# The title screen as the test harness sees it.
headless_title

# stripes SHOT X FROM TO: the height of each dark stripe crossing column X
# between rows FROM and TO, a blended row counting by how dark it is.
stripes() {
  /usr/bin/convert "$1" -crop "1x$(($4 - $3))+$2+$3" +repage -depth 8 txt:- |
    awk -F'[()]' 'NR > 1 { split($2, v, ","); print v[1] + v[2] + v[3] }' |
    awk '{ level[NR] = $1; if ($1 > light) light = $1 }
      END {
        for (i = 1; i <= NR; i++) {
          d = (light - level[i]) / light
          if (d > 0.01) { sum += d; on = 1 } else if (on) { printf "%.2f ", sum; sum = 0; on = 0 }
        }
        print ""
      }'
}

close_game() {
  kill -TERM $GAME
  wait $GAME
  GAME=
}

colour_at() {
  /usr/bin/convert "$1" -format "%[pixel:p{$2}]" info:
}

is_black() {
  case $(colour_at "$1" "$2") in
    black | "srgb(0,0,0)") return 0 ;;
  esac
  return 1
}

# The six bars at the playfield's left, three frame rows each, at 960x720:
# 3.6 output rows a frame row.
start_game SDL_AUDIODRIVER=dummy
[ "$(window_size)" = 960x720 ] || fail "the window is $(window_size), not 960x720"
shot "$WORK/sharp.png"
changed=$(differing "$(frame_of "$WORK/sharp.png" 0 0 960 720)" "$HEADLESS_TITLE")
[ "$changed" -lt 200 ] || fail "sharp: $changed of 64000 pixels differ from the harness's title"
heights=$(stripes "$WORK/sharp.png" 60 60 300)
echo "sharp: bars $heights"
echo "$heights" | awk '{ if (NF != 6) exit 1; for (i = 1; i <= NF; i++) if ($i < 10.7 || $i > 10.9) exit 1 }' ||
  fail "sharp: the bars are not all 10.8 rows high: $heights"

# Fullscreen with no window manager: the screen's 4:3 area, 1280x960 on
# this 1280x1024 screen, with bars above and below.
hold F11
sleep 0.5
[ "$(window_size)" = 1280x1024 ] || fail "fullscreen: the window is $(window_size), not the screen"
/usr/bin/import -window root "$WORK/fullscreen.png"
changed=$(differing "$(frame_of "$WORK/fullscreen.png" 0 32 1280 960)" "$HEADLESS_TITLE")
[ "$changed" -lt 200 ] || fail "fullscreen: $changed of 64000 pixels differ from the harness's title"
for point in 640,16 640,1008; do
  is_black "$WORK/fullscreen.png" $point || fail "fullscreen: the bar at $point is not black"
done
is_black "$WORK/fullscreen.png" 4,512 && fail "fullscreen: the picture does not reach the screen's left edge"
hold F11
sleep 0.5
[ "$(window_size)" = 960x720 ] || fail "back from fullscreen: the window is $(window_size), not 960x720"
close_game

# Nearest: the old look, every output row one frame row's colour, and so
# rows of 3 and 4.
start_game SDL_AUDIODRIVER=dummy FALLDOWNS_SCALE=nearest
shot "$WORK/nearest.png"
changed=$(differing "$(frame_of "$WORK/nearest.png" 0 0 960 720)" "$HEADLESS_TITLE")
[ "$changed" -lt 200 ] || fail "nearest: $changed of 64000 pixels differ from the harness's title"
heights=$(stripes "$WORK/nearest.png" 60 60 300)
echo "nearest: bars $heights"
[ "$heights" = "11.00 11.00 11.00 10.00 11.00 11.00 " ] || fail "nearest: the bars are $heights"
close_game

# Fill: a wider window is covered edge to edge, where sharp leaves bars.
for mode in fill sharp; do
  start_game SDL_AUDIODRIVER=dummy FALLDOWNS_SCALE=$mode
  # At the screen's corner, so that the whole window is on the screen.
  xdotool windowmove "$WINDOW" 0 0 windowsize "$WINDOW" 1200 720
  sleep 0.5
  [ "$(window_size)" = 1200x720 ] || fail "$mode: the window is $(window_size), not 1200x720"
  shot "$WORK/wide-$mode.png"
  if [ $mode = fill ]; then
    is_black "$WORK/wide-$mode.png" 2,360 && fail "fill: a bar at the left of a 1200x720 window"
    changed=$(differing "$(frame_of "$WORK/wide-$mode.png" 0 0 1200 720)" "$HEADLESS_TITLE")
  else
    is_black "$WORK/wide-$mode.png" 2,360 || fail "sharp: no bar at the left of a 1200x720 window"
    changed=$(differing "$(frame_of "$WORK/wide-$mode.png" 120 0 960 720)" "$HEADLESS_TITLE")
  fi
  [ "$changed" -lt 200 ] || fail "$mode at 1200x720: $changed of 64000 pixels differ"
  close_game
done

echo "passed"
