#!/bin/bash
# A game played in the window is kept in last.replay. The test harness plays
# that file to the same key bytes at the same machine times as the window's
# frame log has them, and to the score the window saved. The window plays
# it back at its own pace: the same picture at the same machine time, F9
# pauses, a held key runs it fast, Esc stops it, and high.dat is never
# written.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb

start_game SDL_AUDIODRIVER=dummy
PLAYED=$RUN
hold e
sleep 1
hold Left
hold Right
# Back in the middle lane the catcher catches what falls there: a point
# every seven seconds or so.
sleep 20
hold Escape # the round ends: "Game Over"
sleep 3
"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 2 "closed after a game"
[ -f "$PLAYED/last.replay" ] || fail "no last.replay after a game: $(cat "$PLAYED/err")"
grep -q '^quit [0-9]*$' "$PLAYED/last.replay" || fail "the replay has no quit line"
score=$(tr -d '\r' <"$PLAYED/high.dat")

# The bytes the window placed on the keyboard's link, in order, are the
# replay's; a release placed after the machine had ended never reached it.
awk '$1 == "key" { print $3 }' "$PLAYED/frames.log" >"$WORK/window-keys"
awk '$2 ~ /^[0-9A-F][0-9A-F]$/ { print "0x" $2 }' "$PLAYED/last.replay" >"$WORK/replay-keys"
[ "$(wc -l <"$WORK/window-keys")" -ge 12 ] || fail "only $(wc -l <"$WORK/window-keys") key bytes in the frame log"
head -n "$(wc -l <"$WORK/replay-keys")" "$WORK/window-keys" | cmp -s - "$WORK/replay-keys" ||
  fail "the replay's key bytes differ from the window's: $(diff "$WORK/window-keys" "$WORK/replay-keys" | head -5)"
tail -n +"$(($(wc -l <"$WORK/replay-keys") + 1))" "$WORK/window-keys" | grep -qv '^0x[89A-F]' &&
  fail "key presses the replay does not have: $(diff "$WORK/window-keys" "$WORK/replay-keys" | head -5)"

# The harness plays it at full speed to the score high.dat got, its
# keyboard handler given the same bytes, each once the controller had it.
out=$(cd "$PLAYED" && FALLDOWNS_HOST=headless FALLDOWNS_REPLAY=last.replay \
  FALLDOWNS_TRACE="$WORK/trace" "$BINARY") || fail "--verify of the window's game: exit code $?"
[[ $out == "score $score after "* ]] || fail "the harness says '$out'; high.dat holds $score"
awk '$2 == "key" { print $1, $3 }' "$WORK/trace" >"$WORK/traced-keys"
awk '$2 ~ /^[0-9A-F][0-9A-F]$/ { printf "%.6f 0x%s\n", $1 / 1193180, $2 }' "$PLAYED/last.replay" \
  >"$WORK/replayed-keys"
paste -d ' ' "$WORK/traced-keys" "$WORK/replayed-keys" | awk '
  NF != 4 || $2 != $4 || $1 < $3 { print "line " NR ": traced " $1 " " $2 ", recorded " $3 " " $4; bad = 1 }
  END { exit bad }' || fail "the replayed trace's keys are not the recorded ones"
if [ "$score" -gt 0 ]; then
  cmp -s "$PLAYED/last.replay" "$PLAYED/best.replay" || fail "a new best score, and best.replay is not its game"
fi
echo "a game of $(wc -l <"$WORK/window-keys") key bytes to a score of $score, $(wc -c <"$PLAYED/last.replay") bytes"

# The machine and wall time of the frame log's last frame, woken for or not.
last_frame() {
  awk '$1 == "retrace" || $1 == "unseen" { t = $2; w = $3 } END { print t, w }' "$RUN/frames.log"
}

# Watched in the window: paused with F9, the picture is the harness's at the
# machine time of the last frame shown.
start_game SDL_AUDIODRIVER=dummy FALLDOWNS_REPLAY="$PLAYED/last.replay"
sleep 3
xdotool key F9
sleep 0.5
stood=$(last_frame | cut -d' ' -f1)
shot "$WORK/paused.png"
sleep 1
[ "$(last_frame | cut -d' ' -f1)" = "$stood" ] ||
  fail "F9 did not pause the replay"
mkdir -p "$WORK/shot"
cp "$BUILD/fall.pic" "$WORK/shot/"
echo "0\r" >"$WORK/shot/high.dat"
at=$(awk -v t="$stood" 'BEGIN { printf "%.6f", t - 0.000001 }')
printf '%s shot frame.png\n' "$at" >"$WORK/shot/input"
(cd "$WORK/shot" && FALLDOWNS_HOST=headless FALLDOWNS_REPLAY="$PLAYED/last.replay" \
  FALLDOWNS_INPUT=input "$BINARY" >/dev/null) || fail "the harness's shot of the replay"
changed=$(differing "$(frame_of "$WORK/paused.png" 0 0 960 720)" "$WORK/shot/frame.png")
[ "$changed" -lt 200 ] || fail "at $stood s $changed of 64000 pixels differ from the harness's frame"

# Going on, a held key runs the machine well ahead of the wall clock.
xdotool key F9
sleep 0.5
before=$(last_frame)
xdotool keydown space
sleep 1
xdotool keyup space
after=$(last_frame)
awk -v b="$before" -v a="$after" 'BEGIN { split(b, x, " "); split(a, y, " ");
  exit !((y[1] - x[1]) > 3 * (y[2] - x[2])) }' ||
  fail "a held key did not run the replay fast: from '$before' to '$after' (machine, wall)"

# Esc stops it at once, and the player's folder gets no high.dat.
xdotool key Escape
for i in $(seq $((30 * ${FALLDOWNS_TIME_FACTOR:-1}))); do
  kill -0 $GAME 2>/dev/null || break
  sleep 0.1
done
kill -0 $GAME 2>/dev/null && fail "Esc did not stop the replay"
wait $GAME || fail "the stopped replay: exit code $?, $(cat "$RUN/err")"
GAME=
[ ! -e "$RUN/high.dat" ] || fail "watching a replay wrote high.dat"
[ ! -e "$RUN/last.replay" ] || fail "watching a replay kept itself as last.replay"
grep -q "^falldowns: watching .*last.replay: hold any key" "$RUN/out" || fail "said '$(cat "$RUN/out")'"
echo "passed"
