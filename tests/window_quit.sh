#!/bin/bash
# Closing the window or a SIGINT/SIGTERM ends the program from any screen
# within half a second, through the normal shutdown; without a display the
# program says so and fails; without a sound device it plays silent. Either
# way the terminal has the game's one line, and nothing of the libraries'.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb

# No sound device: the game still runs, silent, and says so in one line of
# its own. No sound server answers, and ALSA knows no device: the libraries
# SDL tries in turn say nothing on the terminal.
NOWHERE=$WORK/no-sound
mkdir -p -m 700 "$NOWHERE"
echo 'autospawn = no' >"$NOWHERE/client.conf"
: >"$NOWHERE/asound.conf"
start_game XDG_RUNTIME_DIR="$NOWHERE" PULSE_SERVER="unix:$NOWHERE/none" \
  PULSE_CLIENTCONFIG="$NOWHERE/client.conf" PIPEWIRE_REMOTE="$NOWHERE/none" \
  ALSA_CONFIG_PATH="$NOWHERE/asound.conf"
kill -TERM $GAME
expect_end_within 0.5 "SIGTERM on the title screen, no sound device"
[ "$(wc -l <"$RUN/err")" = 1 ] && grep -q '^falldowns: no sound device (.*): the game plays silent$' "$RUN/err" ||
  fail "without a sound device the terminal said: $(cat "$RUN/err")"
echo "without a sound device: $(cat "$RUN/err")"
start_game SDL_AUDIODRIVER=no_such_driver
kill -TERM $GAME
expect_end_within 0.5 "SIGTERM on the title screen, no such sound driver"

start_game SDL_AUDIODRIVER=dummy
kill -INT $GAME
expect_end_within 0.5 "SIGINT on the title screen"

# Alt+Enter and F11 go into fullscreen and back. On the credits screen any
# key returns to the menu (Alt too), but F11 is the window's own key: the
# game never sees it.
start_game SDL_AUDIODRIVER=dummy
shot "$WORK/title.png"
hold alt+Return
shot "$WORK/fullscreen.png"
changed=$(differing "$WORK/title.png" "$WORK/fullscreen.png")
[ "$changed" -gt 1000 ] || fail "Alt+Enter: the picture was not drawn for fullscreen"
hold alt+Return
shot "$WORK/after.png"
changed=$(differing "$WORK/title.png" "$WORK/after.png")
[ "$changed" -lt 200 ] || fail "Alt+Enter twice: the title did not come back ($changed pixels changed)"
hold c
shot "$WORK/credits.png"
hold F11
shot "$WORK/fullscreen.png"
changed=$(differing "$WORK/credits.png" "$WORK/fullscreen.png")
[ "$changed" -gt 1000 ] || fail "F11: the picture was not drawn for fullscreen"
hold F11
shot "$WORK/after.png"
changed=$(differing "$WORK/credits.png" "$WORK/after.png")
[ "$changed" -lt 200 ] || fail "F11 twice: the credits did not come back ($changed pixels changed)"
hold space
shot "$WORK/after.png"
changed=$(differing "$WORK/credits.png" "$WORK/after.png")
[ "$changed" -gt 1000 ] || fail "Space did not end the credits"
"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 0.5 "closed on the credits screen"

start_game SDL_AUDIODRIVER=dummy
hold h
kill -TERM $GAME
expect_end_within 0.5 "SIGTERM in a Hard round"

# No display and no driver asked for: SDL would fall back to a driver that
# shows nothing, and the game would run unseen.
RUN=$(mktemp -d -p "$WORK")
cp "$BUILD/fall.pic" "$RUN/"
code=0
(cd "$RUN" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
  timeout 10 "$BINARY" 2>"$RUN/err") || code=$?
[ $code -ne 0 ] && [ $code -ne 124 ] || fail "without a display: exit code $code"
# One line, the game's own: not Wayland's complaint about its runtime
# folder before it.
[ "$(wc -l <"$RUN/err")" = 1 ] && grep -q "^falldowns: cannot open a window" "$RUN/err" ||
  fail "without a display: said '$(cat "$RUN/err")'"
echo "without a display: exit code $code, '$(cat "$RUN/err")'"

# Asked for by name, the offscreen driver is the user's choice. In a
# sanitizer build its leaks are not looked for: the system's GL libraries it
# loads leave blocks behind and are unloaded before the leak check, which
# then cannot name them to pass them over.
(cd "$RUN" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
  SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$BINARY" 2>"$RUN/err") &
GAME=$!
sleep 1
kill -0 $GAME 2>/dev/null || fail "SDL_VIDEODRIVER=offscreen: ended early: $(cat "$RUN/err")"
rm -f "$RUN/high.dat"
kill -TERM $GAME
expect_end_within 0.5 "SIGTERM with the offscreen driver asked for"
echo "passed"
