#!/bin/bash
# F12 saves what the window shows, as the player sees it: scaled as on the
# screen (without bars) and at 320x200, into the pictures folder that
# user-dirs.dirs names, else the game's own folder; the terminal says where.
# F12 is the window's own key: it never reaches the game.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb
headless_title

mkdir -p "$WORK/config" "$WORK/home/Bilder"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$WORK/config/user-dirs.dirs"
start_game SDL_AUDIODRIVER=dummy HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" FALLDOWNS_LCD=ghost
xdotool key F12
sleep 0.5
shot "$WORK/window.png"
shots() { ls "$1"/falldowns-*.png 2>/dev/null | grep -v -- -320x200.png; }
picture=$(shots "$WORK/home/Bilder")
[ -n "$picture" ] || fail "no screenshot in the pictures folder: $(cat "$RUN/err")"
[[ $(basename "$picture") =~ ^falldowns-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.png$ ]] ||
  fail "the screenshot is named $(basename "$picture")"
grep -qF "screenshot saved as $picture" "$RUN/out" || fail "the terminal said '$(cat "$RUN/out")'"
[ "$(/usr/bin/identify -format %wx%h "$picture")" = 960x720 ] ||
  fail "the screenshot is $(/usr/bin/identify -format %wx%h "$picture"), not 960x720 as shown"
changed=$(differing "$picture" "$WORK/window.png")
[ "$changed" -lt 200 ] || fail "$changed pixels of the screenshot differ from the window"
small=${picture%.png}-320x200.png
[ "$(/usr/bin/identify -format %wx%h "$small")" = 320x200 ] || fail "no 320x200 screenshot beside it"
changed=$(differing "$small" "$HEADLESS_TITLE")
[ "$changed" -lt 200 ] || fail "$changed pixels of the 320x200 screenshot differ from the title"
grep -q '^key .* 0x58$\|^key .* 0xD8$' "$RUN/frames.log" && fail "F12 reached the game"

# A second shot within the second takes a name of its own; with no
# pictures folder the shots go to the game's folder.
xdotool key F12 F12
sleep 0.5
[ "$(shots "$WORK/home/Bilder" | wc -l)" -ge 2 ] || fail "a second shot took the first one's name"
"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 2 "closed"

start_game SDL_AUDIODRIVER=dummy HOME="$WORK/nohome" XDG_CONFIG_HOME="$WORK/noconfig"
xdotool key F12
sleep 0.5
[ -n "$(shots "$RUN")" ] || fail "no screenshot in the game's folder: $(cat "$RUN/err")"
"$WM_CLOSE" "$WINDOW"
expect_end_within 2 "closed"
echo "passed"
