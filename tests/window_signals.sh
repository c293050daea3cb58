#!/bin/bash
# SIGINT, SIGTERM, SIGHUP and SIGQUIT end the game from every screen within
# half a second, through the normal shutdown: exit code 0 and high.dat
# written, holding the score of the round the signal cut short; so do two
# signals back to back, as a logout or a closed terminal sends them. A lost
# display ends it through the same shutdown, with exit code 74 and a word
# on standard error.
#
# What the game does is followed in its frame log, by the cues it sounds:
# M the menu's (and the pause's), L a figure's step, C a catch, X a step of
# the miss sequence. Every catch scores a point, so the score is the number
# of C. One row of the table a signal, each with its own X server, side by
# side; the row of the lost display beside them.
source "$(dirname "$0")/window_helpers.bash"
WESTON=

SIGNALS=(INT TERM HUP QUIT)
SCREENS=(title credits round pause miss game-over)

# The cues heard so far, one letter each.
cues() {
  awk '$1 == "speaker" && $3 != 0 {
    if ($3 == 238) c = "M"; else if ($3 == 1193) c = "C"
    else if ($3 == 11931 || $3 == 9178) c = "X"
    else if ($3 == 5965 || $3 == 2982 || $3 == 1988) c = "L"
    else c = "?"
    printf "%s", c
  } END { print "" }' "$RUN/frames.log"
}

speaker_lines() {
  grep -c '^speaker' "$RUN/frames.log"
}

# wait_until SECONDS WHAT COMMAND...: polls until the command succeeds.
wait_until() {
  local limit=$1 what=$2 i
  shift 2
  for i in $(seq $((limit * 20))); do
    "$@" && return 0
    kill -0 $GAME 2>/dev/null || fail "$what: the game ended by itself"
    sleep 0.05
  done
  fail "$what: not reached within $limit s (cues $(cues))"
}

in_miss() { [[ $(cues) == *X ]]; }
out_of_miss() { [[ $(cues) != *X ]]; }
just_caught() { [[ $(cues) == *C ]]; }
fourth_miss() { [ "$(cues | grep -o 'X\+' | wc -l)" -ge 4 ]; }

# reach_SCREEN: from the title screen to that screen; the pattern that the
# cues up to the signal must match to show that it was that screen.
reach_title() { PATTERN='^$'; }
reach_credits() {
  hold c
  PATTERN='^M$'
}
reach_round() {
  # In play, just after a catch if one comes soon: the score must count.
  # A catch is judged a step away from any miss.
  hold h
  local i
  for i in $(seq 160); do
    if just_caught; then
      PATTERN='^M[LCX]*C$'
      return
    fi
    sleep 0.05
  done
  wait_until 10 "a round" out_of_miss
  PATTERN='^M[LCX]*$'  # a miss may have begun since
}
reach_pause() {
  # In play a figure steps at least once a cycle, about 1.3 s; paused,
  # nothing sounds. The pause's own cue is lost when a step has just
  # sounded.
  hold h
  hold F9
  local before
  before=$(cues)
  sleep 2
  [ "$(cues)" = "$before" ] || fail "F9 did not pause the round (cues $before, then $(cues))"
  PATTERN='^M[LC]*M?$'
}
reach_miss() {
  # Every figure that falls outside the middle is missed.
  hold h
  wait_until 60 "a miss" in_miss
  PATTERN='^M[LC]*X+$'
}
reach_game_over() {
  hold h
  wait_until 120 "the fourth miss" fourth_miss
  # The sequence sounds every half second; Game Over is quiet for ten.
  local lines quiet=0
  lines=$(speaker_lines)
  while [ $quiet -lt 6 ]; do
    sleep 0.25
    kill -0 $GAME 2>/dev/null || fail "Game Over: the game ended by itself"
    if [ "$(speaker_lines)" = "$lines" ]; then
      quiet=$((quiet + 1))
    else
      lines=$(speaker_lines)
      quiet=0
    fi
  done
  PATTERN='^M[LC]*(X+[LC]+){3}X+$'
}

# saved WHAT: high.dat holds the score reached, and the cues show the screen.
saved() {
  local heard score
  heard=$(cues)
  [[ $heard =~ $PATTERN ]] || fail "$1: the cues $heard do not show that screen"
  score=$(tr -cd C <<<"$heard" | wc -c)
  printf '%s\r\n' "$score" | cmp -s - "$RUN/high.dat" ||
    fail "$1: high.dat holds '$(tr -d '\r\n' <"$RUN/high.dat")', not the score $score"
  echo "$1: high.dat holds the score, $score"
}

row() {
  local signal=$1 screen
  for screen in "${SCREENS[@]}"; do
    start_game SDL_AUDIODRIVER=dummy
    "reach_${screen//-/_}"
    kill -"$signal" $GAME
    expect_end_within 0.5 "SIG$signal on the $screen screen"
    saved "SIG$signal on the $screen screen"
  done
}

# back_to_back SCREEN SIGNAL...: the signals sent at once, as a logout
# (SIGTERM, then SIGHUP) or a closed terminal (SIGHUP twice) sends them:
# the later ones do not cut the save short.
back_to_back() {
  local screen=$1 signal what=
  shift
  for signal in "$@"; do what+="${what:+, then }SIG$signal"; done
  what+=" on the $screen screen"
  start_game SDL_AUDIODRIVER=dummy
  "reach_${screen//-/_}"
  for signal in "$@"; do kill -"$signal" $GAME; done
  expect_end_within 0.5 "$what"
  saved "$what"
}

# lose_display WHAT SIGNAL PID: the display's server, PID, ends by SIGNAL;
# the game ends within a second with 74, says so, and has saved.
lose_display() {
  local what=$1 start code took
  kill -"$2" "$3"
  start=$EPOCHREALTIME
  wait $GAME
  code=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  GAME=
  { wait "$3"; } 2>/dev/null
  [ $code -eq 74 ] || fail "$what: exit code $code, $(cat "$RUN/err")"
  awk -v t="$took" -v factor="${FALLDOWNS_TIME_FACTOR:-1}" 'BEGIN { exit !(t < factor) }' ||
    fail "$what: took $took s"
  grep -q '^falldowns: the display was lost; ' "$RUN/err" ||
    fail "$what: said '$(cat "$RUN/err")'"
  [ -f "$RUN/high.dat" ] || fail "$what: no high.dat"
  echo "$what: exit code 74 in $took s"
  saved "$what"
}

# lost_x HOW SCREEN: the X server is killed with signal HOW.
lost_x() {
  start_xvfb
  start_game SDL_AUDIODRIVER=dummy
  "reach_$2"
  lose_display "X server killed with SIG$1 on the $2 screen" "$1" $XVFB
  XVFB=
}

# lost_x_unsaved: the X server ends while a folder stands where high.dat
# goes: the failed save's own code wins, with both reasons said.
lost_x_unsaved() {
  local what="X server ended, high.dat a folder" code
  start_xvfb
  start_game SDL_AUDIODRIVER=dummy
  mkdir "$RUN/high.dat"
  kill -TERM $XVFB
  wait $GAME
  code=$?
  GAME=
  { wait $XVFB; } 2>/dev/null
  XVFB=
  [ $code -eq 5 ] || fail "$what: exit code $code, $(cat "$RUN/err")"
  grep -q '^falldowns: the display was lost$' "$RUN/err" && grep -q 'access denied' "$RUN/err" ||
    fail "$what: said '$(cat "$RUN/err")'"
  echo "$what: exit code 5, both reasons said"
}

# The title screen has been up for half a second.
on_title() { [ "$(grep -s '^retrace' "$RUN/frames.log" | wc -l)" -gt 35 ]; }

# lost_wayland: the game in a window of a Wayland compositor (weston, itself
# in a window of Xvfb), which ends.
lost_wayland() {
  if ! command -v weston >/dev/null; then
    [ "${CI:-}" = true ] && fail "weston is not installed"
    echo "skipped: the Wayland compositor, as weston is not installed"
    return 0
  fi
  start_xvfb
  export XDG_RUNTIME_DIR=$WORK/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --socket=falldowns --shell=desktop-shell.so \
    --no-config >"$WORK/weston.log" 2>&1 &
  WESTON=$!
  local i
  for i in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/falldowns" ] && break
    kill -0 $WESTON 2>/dev/null || fail "weston did not start: $(tail -3 "$WORK/weston.log")"
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/falldowns" ] || fail "weston did not start within 10 s"
  RUN=$(mktemp -d -p "$WORK")
  cp "$BUILD/fall.pic" "$RUN/"
  (cd "$RUN" && exec env WAYLAND_DISPLAY=falldowns SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
    FALLDOWNS_FRAME_LOG="$RUN/frames.log" "$BINARY" >"$RUN/out" 2>"$RUN/err") &
  GAME=$!
  wait_until 10 "the title screen on Wayland" on_title
  reach_title
  lose_display "Wayland compositor ended on the title screen" TERM $WESTON
  WESTON=
}

# Each job in a subshell of its own, with its own folder and X server.
job() {
  trap '[ -n "$GAME" ] && kill -9 $GAME 2>/dev/null
    [ -n "$WESTON" ] && kill $WESTON 2>/dev/null
    [ -n "$XVFB" ] && kill $XVFB 2>/dev/null' EXIT
  WORK=$(mktemp -d -p "$WORK")
  "$@"
}

declare -A JOBS
for signal in "${SIGNALS[@]}"; do
  (job eval 'start_xvfb; row '"$signal") >"$WORK/$signal.log" 2>&1 &
  JOBS[$signal]=$!
done
(job eval 'start_xvfb; back_to_back round TERM HUP; back_to_back title HUP HUP') >"$WORK/twice.log" 2>&1 &
JOBS[twice]=$!
(job eval 'lost_x TERM title; lost_x KILL round; lost_x_unsaved; lost_wayland') >"$WORK/lost.log" 2>&1 &
JOBS[lost]=$!

result=0
for name in "${SIGNALS[@]}" twice lost; do
  wait "${JOBS[$name]}"
  code=$?
  cat "$WORK/$name.log"
  [ $code -eq 77 ] && [ $result -eq 0 ] && result=77
  [ $code -ne 0 ] && [ $code -ne 77 ] && result=1
done
[ $result -eq 0 ] && echo "passed"
exit $result
