#!/bin/bash
# The window's settings file: written with every setting commented out on
# the first start; its words taken on the next (the volume: at 0 no sound
# device is opened, which SDL's disk driver shows by the file it makes or
# not); a bad line named by its number while the game still starts; the
# environment before it. The window keeps its fullscreen and its size
# across two runs.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb
CONFIG=$XDG_CONFIG_HOME/falldowns/falldowns.conf

# run_and_close WHAT [VAR=VALUE...]: a game started and closed by its window.
run_and_close() {
  local what=$1
  shift
  start_game "$@"
  "$WM_CLOSE" "$WINDOW" || fail "$what: cannot send WM_DELETE_WINDOW"
  expect_end_within 2 "$what"
}

run_and_close "first start" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/first.raw"
[ -f "$CONFIG" ] || fail "the first start wrote no $CONFIG"
for line in '# scale = sharp' '# lcd = plain' '# volume = 30' '# keys = letter' '# background = stand'; do
  grep -qxF "$line" "$CONFIG" || fail "the fresh settings file lacks '$line': $(cat "$CONFIG")"
done
[ -f "$WORK/first.raw" ] || fail "the first start opened no sound device"
[ -s "$RUN/err" ] && fail "the first start said: $(cat "$RUN/err")"
echo "first start: wrote $CONFIG, $(grep -c '^# [a-z]* = ' "$CONFIG") settings commented out"

# A player's file: the volume at 0, and two lines the game cannot take.
printf 'volume = 0\nlcd = blue\n\ncolour = red\n' >"$CONFIG"
cases=(
  "from the file||no"
  "the environment first|FALLDOWNS_VOLUME=30|yes"
)
for case in "${cases[@]}"; do
  IFS='|' read -r what setting opened <<<"$case"
  rm -f "$WORK/sound.raw"
  run_and_close "$what" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.raw" $setting
  [ "$([ -f "$WORK/sound.raw" ] && echo yes || echo no)" = "$opened" ] ||
    fail "$what: a sound device opened: $opened expected"
  grep -qxF "falldowns: $CONFIG line 2: lcd must be plain or ghost, not 'blue'; it stays plain" \
    "$RUN/err" && grep -qF "falldowns: $CONFIG line 4: no setting is called 'colour'" "$RUN/err" ||
    fail "$what: the bad lines were not named: $(cat "$RUN/err")"
  echo "$what: a sound device opened: $opened; the terminal said: $(tr '\n' ' ' <"$RUN/err")"
done
rm "$CONFIG"

# Fullscreen kept: the next start opens fullscreen (the whole screen, with
# no window manager); out of it, the window has its old size.
start_game SDL_AUDIODRIVER=dummy
windowed=$(window_size)
hold alt+Return
"$WM_CLOSE" "$WINDOW" && expect_end_within 2 "closed in fullscreen"
grep -qx 'fullscreen = yes' "$XDG_STATE_HOME/falldowns/window.conf" ||
  fail "fullscreen was not kept: $(cat "$XDG_STATE_HOME/falldowns/window.conf")"
start_game SDL_AUDIODRIVER=dummy
sleep 0.5
[ "$(window_geometry)" = "1280x1024+0+0" ] || fail "the second start is not fullscreen: $(window_geometry)"
hold alt+Return
[ "$(window_size)" = "$windowed" ] || fail "out of fullscreen the window is $(window_size), not $windowed"
# A size kept: the player's, once out of fullscreen.
xdotool windowsize "$WINDOW" 700 500
sleep 0.5
"$WM_CLOSE" "$WINDOW" && expect_end_within 2 "closed at 700x500"
start_game SDL_AUDIODRIVER=dummy
[ "$(window_size)" = 700x500 ] || fail "the third start is $(window_size), not 700x500"
"$WM_CLOSE" "$WINDOW" && expect_end_within 2 "closed again"
echo "fullscreen and the size kept: $(tr '\n' ' ' <"$XDG_STATE_HOME/falldowns/window.conf")"
echo "passed"
