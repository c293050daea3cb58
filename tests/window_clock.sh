#!/bin/bash
# The machine stands still while nobody can see it: while the window is
# minimised, and while another window has the keyboard (unless asked to run
# on); its title says so meanwhile, it costs no CPU, repaints what another
# window uncovers, and still ends at once when asked. A stopped process goes on where it was,
# without playing the time it missed. Machine and wall time come from the
# frame log.
source "$(dirname "$0")/window_helpers.bash"
start_xvfb
start_wm

# activate WINDOW: gives it the keyboard, once the window manager is up.
activate() {
  local i
  for i in $(seq 100); do
    xdotool windowactivate "$1" 2>/dev/null
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "cannot give the keyboard to window $1"
}

# cpu_ticks PID: the process's user and system time so far, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# gaps LOG: "MACHINE WALL" seconds between successive retraces, for those
# at least half a second of wall time apart.
gaps() {
  awk '$1 == "retrace" { if (wall && $3 - wall > 0.5) printf "%.3f %.3f\n", $2 - machine, $3 - wall
    machine = $2; wall = $3 }' "$1"
}

# top_left SHOT: the part of a shot that the second window uncovers.
top_left() {
  /usr/bin/convert "$1" -crop 700x500+0+0 +repage "$1.part.png"
  echo "$1.part.png"
}

start_game SDL_AUDIODRIVER=dummy
FIRST=$GAME FIRST_RUN=$RUN FIRST_WINDOW=$WINDOW
activate "$FIRST_WINDOW"
shot "$WORK/title.png"

# Another window takes the keyboard: a second game, which is asked to run
# on when it loses the keyboard in turn. Moved over the first and off it
# again, showing its credits, it leaves the first to repaint its title.
start_game SDL_AUDIODRIVER=dummy FALLDOWNS_BACKGROUND=run
SECOND=$GAME SECOND_RUN=$RUN SECOND_WINDOW=$WINDOW
ALSO+=("$SECOND")
activate "$SECOND_WINDOW"
hold c
# title_is WINDOW TITLE WHAT: the window's title, in time.
title_is() {
  local i title
  for i in $(seq 20); do
    title=$(xdotool getwindowname "$1")
    [ "$title" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$3: the title is '$title', not '$2'"
}
title_is "$FIRST_WINDOW" "FALLDOWNS - stands still; click to go on" "standing still"
IFS=+ read -r _ x y < <(window_geometry "$FIRST_WINDOW")
xdotool windowmove "$SECOND_WINDOW" "$x" "$y"
sleep 0.5
xdotool windowmove "$SECOND_WINDOW" $((x + 760)) $((y + 560))
WINDOW=$FIRST_WINDOW
for i in $(seq 10); do
  sleep 0.3
  shot "$WORK/uncovered.png"
  changed=$(differing "$(top_left "$WORK/title.png")" "$(top_left "$WORK/uncovered.png")")
  [ "$changed" -lt 200 ] && break
done
[ "$changed" -lt 200 ] ||
  fail "standing still, the title was not repainted where it was uncovered ($changed pixels differ)"
sleep 1
activate "$FIRST_WINDOW"
sleep 1
title_is "$FIRST_WINDOW" FALLDOWNS "going on"
title_is "$SECOND_WINDOW" FALLDOWNS "running on behind another window"
echo "the title said the game stood still, and went back"
kill -TERM "$SECOND"
wait "$SECOND" || fail "the second game: exit code $?"

hold e # a round, which would lose lives if it went on unseen

# Minimised for three seconds: asleep.
xdotool windowminimize "$FIRST_WINDOW"
sleep 0.5
ticks=$(cpu_ticks "$FIRST")
sleep 3
used=$(($(cpu_ticks "$FIRST") - ticks))
echo "minimised for 3 s: $used clock ticks of CPU"
[ "$used" -le 3 ] || fail "minimised, the game used $used clock ticks of CPU in 3 s"
activate "$FIRST_WINDOW"
sleep 0.5

# Stopped for two seconds and continued.
kill -STOP "$FIRST"
sleep 2
kill -CONT "$FIRST"
sleep 1

# A signal while minimised still ends the game at once.
xdotool windowminimize "$FIRST_WINDOW"
sleep 0.5
GAME=$FIRST RUN=$FIRST_RUN
kill -TERM "$GAME"
expect_end_within 0.5 "SIGTERM while minimised"

log=$FIRST_RUN/frames.log
echo "stood still and went on:"
grep -E '^(stand|go) ' "$log"
echo "retraces far apart (machine s, wall s):"
gaps "$log"
[ "$(grep -c '^stand ' "$log")" -ge 3 ] || fail "the game stood still fewer than three times"
grep -q '^stand ' "$SECOND_RUN/frames.log" &&
  fail "the game asked to run on in the background stood still: $(grep -E '^(stand|go) ' "$SECOND_RUN/frames.log")"
# The minimised time, the time behind the other window and the stop: each
# gap of wall time between two retraces is no more than a frame of machine
# time, and the three add up to the time the game was not seen.
read -r count machine wall < <(gaps "$log" |
  awk '{ n++; if ($1 > m) m = $1; w += $2 } END { print n + 0, m + 0, w + 0 }')
[ "$count" -ge 3 ] || fail "$count gaps of wall time, not the three of minimised, behind and stopped"
awk -v m="$machine" 'BEGIN { exit !(m < 0.05) }' || fail "the machine ran $machine s in a gap"
awk -v w="$wall" 'BEGIN { exit !(w > 6.5) }' || fail "the gaps add up to $wall s of wall time, not 7"
read -r machine wall < <(awk '$1 == "retrace" { m = $2; w = $3 } END { print m, w }' "$log")
echo "last retrace: machine $machine s, wall $wall s"
awk -v m="$machine" -v w="$wall" 'BEGIN { exit !(w - m > 6.5) }' ||
  fail "the machine ran $machine s in $wall s, played time it was not seen"
echo "passed"
