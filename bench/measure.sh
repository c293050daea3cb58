#!/usr/bin/env bash
# bench/measure.sh BUILD OUT: runs the game in a real window under Xvfb, and
# DOSBox beside it running bench/retrace.com (a 320x200 picture and a loop
# that polls the retrace, the least a DOS program does), and writes what it
# measured into OUT for bench/figures.py:
# It runs the floor program (bench/floor.cpp) beside them in its three
# variants, which the figures are held against as ratios.
#   startup.txt  PROGRAM MS: exec to its picture on the X server
#   keys-PROGRAM-PHASE.txt  a key to its picture on the X server, ms a press
#   cpu.txt      RUN PHASE EDGE PROGRAM EPOCH_S CPU_NS STAT_TICKS SWITCHES MAIN_SWITCHES MAIN_NS
#   threads.txt  RUN PHASE EDGE EPOCH_S TID NAME SWITCHES: the game's threads
#   memory.txt   PROGRAM KB: peak resident memory (VmHWM)
#   phases-RUN.txt  PHASE FROM TO, seconds of the frame log's wall clock
#   frames.log, audio.raw: the frame log and what SDL's disk driver played
#   frames-loaded.log: the frame log of a game with every core busy
#   headless.json: the headless host's speed and tick rates
#   pw-DRIVER.*: the sound through a PipeWire server (bench/pipewire.sh)
#   page.txt, browsers.txt: the page's CPU in three browsers (bench/page_cpu.sh)
#   machine.txt  about the run
# Audio goes to SDL's disk driver, which wakes as a real device does, one
# buffer at a time.
set -u
BUILD=$(realpath "$1")
OUT=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$OUT"
rm -f "$OUT"/*.txt "$OUT"/*.log "$OUT"/audio.raw "$OUT"/headless.json

# The window tests' Xvfb, game start and key presses.
source "$HERE/../tests/window_helpers.bash" "$BUILD/falldowns" "$BUILD"
FIRST_PICTURE=$BUILD/bench/first_picture
RETRACE_COM=$BUILD/bench/retrace.com
FLOOR=$BUILD/bench/floor
KEY_PICTURE=$BUILD/bench/key_picture
[ -x "$FIRST_PICTURE" ] || fail "no $FIRST_PICTURE (built only where Xlib is)"
[ -x "$FLOOR" ] || fail "no $FLOOR (built only where SDL2 and Xlib are)"
[ -x "$KEY_PICTURE" ] || fail "no $KEY_PICTURE (built only where XTest and XDamage are)"
[ -f "$RETRACE_COM" ] || fail "no $RETRACE_COM (assembled only where nasm is)"
command -v dosbox >/dev/null || fail "DOSBox is not installed"

DOSBOX=
XVFB_DOSBOX=
LOADS=()
FLOORS=()
measure_cleanup() {
  [ ${#LOADS[@]} -gt 0 ] && kill "${LOADS[@]}" 2>/dev/null
  [ ${#FLOORS[@]} -gt 0 ] && kill "${FLOORS[@]}" 2>/dev/null
  [ -n "$DOSBOX" ] && kill -9 "$DOSBOX" 2>/dev/null
  [ -n "$XVFB_DOSBOX" ] && kill "$XVFB_DOSBOX" 2>/dev/null
  cleanup
}
trap measure_cleanup EXIT

# DOSBox gets an X server of its own, so that the keys meant for the game
# never reach it.
start_xvfb
XVFB_DOSBOX=$XVFB
DISPLAY_DOSBOX=$DISPLAY
start_xvfb
DISPLAY_GAME=$DISPLAY

mkdir -p "$WORK/dos" "$WORK/home"
cp "$RETRACE_COM" "$WORK/dos/"
cat >"$WORK/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[render]
aspect=false
scaler=normal2x
[cpu]
core=auto
cycles=auto
[mixer]
nosound=false
rate=48000
[speaker]
pcspeaker=true
[autoexec]
mount c $WORK/dos
c:
retrace.com
exit
EOF

# The title's middle and retrace.com's picture are both the game's
# background grey, (50, 50, 50) of the VGA's 6-bit levels.
GREY=(203 203 203)

# launch NAME [VAR=VALUE...] PROGRAM...: starts it through first_picture,
# on the game's X server or, for the others, DOSBox's (LAUNCH_DISPLAY to
# choose);
# sets $LAUNCHED to its process id and writes its start-up time.
launch() {
  local name=$1 display
  shift
  [ "$name" = game ] && display=$DISPLAY_GAME || display=$DISPLAY_DOSBOX
  display=${LAUNCH_DISPLAY:-$display}
  local run=$WORK/run-$name
  mkdir -p "$run"
  cp "$BUILD/fall.pic" "$run/"
  (cd "$run" && exec env DISPLAY="$display" HOME="$WORK/home" SDL_AUDIODRIVER=disk \
    "$FIRST_PICTURE" "${GREY[@]}" -- bash -c 'exec env "$@" >out 2>err' _ "$@") \
    >"$WORK/launched" </dev/null || fail "$name did not start: $(cat "$run/err" 2>/dev/null)"
  local ms
  read -r LAUNCHED ms <"$WORK/launched"
  echo "$name $ms" >>"$OUT/startup.txt"
}

switches_of() {  # switches_of STATUS_FILE: its voluntary and involuntary switches
  awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$1" 2>/dev/null
}
# snapshot RUN PHASE EDGE PROGRAM PID: the process's CPU time so far, all
# its threads, in nanoseconds (schedstat) and clock ticks (stat), and its
# context switches, each a wake-up or a preemption: all its threads', and
# its main thread's; and the main thread's CPU time apart (the machine's
# waits, presents and events, without the sound's threads).
snapshot() {
  local pid=$5 ns=0 switches=0 task a rest stat main n
  for task in /proc/"$pid"/task/*; do
    read -r a rest <"$task/schedstat" 2>/dev/null || continue
    ns=$((ns + a))
    n=$(switches_of "$task/status")
    switches=$((switches + n))
    [ "$4" != game ] || echo "$1 $2 $3 $EPOCHREALTIME ${task##*/}" \
      "$(tr -c '[:alnum:]\n' _ <"$task/comm" 2>/dev/null) $n" >>"$OUT/threads.txt"
  done
  stat=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$pid"/stat 2>/dev/null)
  main=$(switches_of /proc/"$pid"/status)
  read -r a rest <"/proc/$pid/task/$pid/schedstat" 2>/dev/null || a=0
  echo "$1 $2 $3 $4 $EPOCHREALTIME $ns ${stat:-0} $switches ${main:-0} $a" >>"$OUT/cpu.txt"
}

peak_memory() {
  echo "$1 $(awk '/^VmHWM:/ { print $2 }' /proc/"$2"/status)" >>"$OUT/memory.txt"
}

stop() {
  kill -TERM "$1" 2>/dev/null
  local i
  for i in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
}

# Seconds of the frame log's clock, which starts as the window opens, a few
# tens of milliseconds after exec: close enough for phases that leave a
# second's margin either way.
since() {
  awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

window_phase() {  # window_phase RUN PHASE SECONDS GAME_PID [DOSBOX_PID]
  local from
  from=$(since "$STARTED")
  snapshot "$1" "$2" from game "$4"
  [ -n "${5:-}" ] && snapshot "$1" "$2" from dosbox "$5"
  sleep "$3"
  snapshot "$1" "$2" to game "$4"
  [ -n "${5:-}" ] && snapshot "$1" "$2" to dosbox "$5"
  echo "$2 $from $(since "$STARTED")" >>"$OUT/phases-$1.txt"
}

echo "measuring: start-up" >&2
for i in 1 2 3 4 5; do
  launch game SDL_DISKAUDIOFILE=/dev/null "$BINARY"
  stop "$LAUNCHED"
  launch floor "$FLOOR" ppoll
  stop "$LAUNCHED"
  [ "$i" -le 3 ] || continue
  launch dosbox SDL_DISKAUDIOFILE=/dev/null dosbox -conf "$WORK/dosbox.conf"
  stop "$LAUNCHED"
done

echo "measuring: CPU and memory, the game beside DOSBox and the floors (100 s)" >&2
export DISPLAY=$DISPLAY_GAME
launch dosbox SDL_DISKAUDIOFILE=/dev/null dosbox -conf "$WORK/dosbox.conf"
DOSBOX=$LAUNCHED
launch game SDL_DISKAUDIOFILE=/dev/null "$BINARY"
GAME=$LAUNCHED
STARTED=$EPOCHREALTIME
FLOOR_NAMES=(sleep ppoll nopump)
# Programs that all wake at 70.086 Hz keep their phase against each other
# for as long as they run, and whichever wakes just after another finds the
# caches warm: two floors side by side differ by up to 1.4 times. So the
# floors are started afresh for each look, a new phase each time, and the
# title's ratio is the median of its looks' ratios.
start_floors() {
  local variant
  for variant in "${FLOOR_NAMES[@]}"; do
    launch "floor-$variant" "$FLOOR" "$variant"
    FLOORS+=($LAUNCHED)
  done
  sleep 1
}
stop_floors() {
  local floor
  for floor in "${FLOORS[@]}"; do stop "$floor"; done
  FLOORS=()
}
sleep 2
floor_snapshot() {  # floor_snapshot RUN PHASE EDGE
  local i
  for i in "${!FLOORS[@]}"; do snapshot "$1" "$2" "$3" "floor-${FLOOR_NAMES[$i]}" "${FLOORS[$i]}"; done
}
# The title five times, the median taken.
for i in 1 2 3 4 5; do
  start_floors
  floor_snapshot quiet "title$i" from
  window_phase quiet "title$i" 15 "$GAME" "$DOSBOX"
  floor_snapshot quiet "title$i" to
  stop_floors
done
start_floors
# The pause first: a round that nobody plays has its first miss some seconds
# in, and a key pressed during a miss goes unseen.
hold e
sleep 1
hold F9
sleep 1
floor_snapshot quiet pause from
window_phase quiet pause 12 "$GAME" "$DOSBOX"
floor_snapshot quiet pause to
hold F9
sleep 1
floor_snapshot quiet play from
window_phase quiet play 15 "$GAME" "$DOSBOX"
floor_snapshot quiet play to
peak_memory game "$GAME"
peak_memory dosbox "$DOSBOX"
for i in "${!FLOORS[@]}"; do peak_memory "floor-${FLOOR_NAMES[$i]}" "${FLOORS[$i]}"; done
stop_floors
stop "$GAME"
stop "$DOSBOX"
GAME=
DOSBOX=

echo "measuring: a key to its picture (80 s)" >&2
# Each program alone on the game's X server, where the keys go. The
# catcher's area of the window, for play: the rest changes by itself.
export DISPLAY=$DISPLAY_GAME
key_picture() {  # key_picture OUTNAME WINDOW_NAME PRESSES KEY... [--area ...]
  local out=$1 name=$2 window
  shift 2
  window=$(xdotool search --onlyvisible --name "^$name\$" | head -1)
  [ -n "$window" ] || fail "no window $name for the keys"
  xdotool mousemove --window "$window" 10 10
  "$KEY_PICTURE" "$window" "$@" >"$OUT/keys-$out.txt" || fail "key_picture on $name failed"
}
for variant in sleep ppoll; do
  LAUNCH_DISPLAY=$DISPLAY_GAME launch "floor-$variant" "$FLOOR" "$variant"
  FLOOR_KEYS=$LAUNCHED
  sleep 1
  key_picture "floor-$variant-title" floor 40 c
  stop "$FLOOR_KEYS"
done
launch game SDL_DISKAUDIOFILE=/dev/null "$BINARY"
GAME=$LAUNCHED
sleep 1
# C shows the credits, and the next C the title again.
key_picture game-title FALLDOWNS 40 c
hold e
sleep 1
# The catcher, 86-171 by 133-157 of the frame, at the window's first size.
key_picture game-play FALLDOWNS 40 Left Right --area 258 479 255 87
stop "$GAME"
GAME=

echo "measuring: retrace pacing and cues from the frame log (90 s)" >&2
# start_logged NAME AUDIO: as start_game, with the frame log NAME.log and
# the played sound kept.
start_logged() {
  RUN=$(mktemp -d -p "$WORK")
  cp "$BUILD/fall.pic" "$RUN/"
  STARTED=$EPOCHREALTIME
  (cd "$RUN" && exec env FALLDOWNS_FRAME_LOG="$OUT/$1.log" SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$2" "$BINARY" >"$RUN/out" 2>"$RUN/err") &
  GAME=$!
  sleep 2
}
start_logged frames "$OUT/audio.raw"
hold s  # sound off
hold s  # and on: the 5000 Hz cue
sleep 1
window_phase log title 20 "$GAME"
hold e
sleep 1
hold F9
sleep 1
window_phase log pause 8 "$GAME"
hold F9
sleep 1
window_phase log play 20 "$GAME"
stop "$GAME"

# A fresh game with a load on every core.
start_logged frames-loaded /dev/null
hold e
for i in $(seq "$(nproc)"); do
  bash -c 'while :; do :; done' &
  LOADS+=($!)
done
sleep 1
window_phase loaded play 20 "$GAME"
kill "${LOADS[@]}" 2>/dev/null
LOADS=()
stop "$GAME"
GAME=

echo "measuring: the sound through PipeWire (30 s)" >&2
bash "$HERE/pipewire.sh" "$BUILD" "$OUT" || fail "the PipeWire figures failed"

if [ -d "$BUILD/../build-web/web" ]; then
  echo "measuring: the page in three browsers, then js-dos in each (100 s)" >&2
  bash "$HERE/page_cpu.sh" "$BUILD/../build-web/web" "$OUT" "$BUILD" || fail "the page's figures failed"
fi

echo "measuring: the headless host" >&2
"$BUILD/bench/falldowns_bench" --benchmark_filter='BM_IdleMenu/600/0|BM_TickRate' \
  --benchmark_format=json --benchmark_out="$OUT/headless.json" --benchmark_out_format=json >/dev/null ||
  fail "the headless benchmark failed"

{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  # The commit measured: the source tree's, unless BENCH_COMMIT names the
  # build's (a build kept from another commit).
  echo "commit ${BENCH_COMMIT:-$(git -C "$HERE/.." rev-parse --short HEAD 2>/dev/null)}"
  echo "cores $(nproc)"
  echo "clock_ticks $(getconf CLK_TCK)"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "dosbox $(dpkg-query -W -f='${Version}' dosbox 2>/dev/null)"
} >"$OUT/machine.txt"
