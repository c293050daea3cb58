#!/usr/bin/env bash
# bench/measure.sh BUILD OUT: runs the game in a real window under Xvfb, and
# DOSBox beside it running bench/retrace.com (a 320x200 picture and a loop
# that polls the retrace, the least a DOS program does), and writes what it
# measured into OUT for bench/figures.py:
#   startup.txt  PROGRAM MS: exec to its picture on the X server
#   cpu.txt      RUN PHASE EDGE PROGRAM EPOCH_S CPU_NS STAT_TICKS SWITCHES MAIN_SWITCHES
#   memory.txt   PROGRAM KB: peak resident memory (VmHWM)
#   phases-RUN.txt  PHASE FROM TO, seconds of the frame log's wall clock
#   frames.log, audio.raw: the frame log and what SDL's disk driver played
#   frames-loaded.log: the frame log of a game with every core busy
#   headless.json: the headless host's speed and tick rates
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
[ -x "$FIRST_PICTURE" ] || fail "no $FIRST_PICTURE (built only where Xlib is)"
[ -f "$RETRACE_COM" ] || fail "no $RETRACE_COM (assembled only where nasm is)"
command -v dosbox >/dev/null || fail "DOSBox is not installed"

DOSBOX=
XVFB_DOSBOX=
LOADS=()
measure_cleanup() {
  [ ${#LOADS[@]} -gt 0 ] && kill "${LOADS[@]}" 2>/dev/null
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

# launch NAME [VAR=VALUE...] PROGRAM...: starts it through first_picture;
# sets $LAUNCHED to its process id and writes its start-up time.
launch() {
  local name=$1 display
  shift
  [ "$name" = dosbox ] && display=$DISPLAY_DOSBOX || display=$DISPLAY_GAME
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

# snapshot RUN PHASE EDGE PROGRAM PID: the process's CPU time so far, all
# its threads, in nanoseconds (schedstat) and clock ticks (stat), and its
# context switches, each a wake-up or a preemption: all its threads', and
# its main thread's.
snapshot() {
  local pid=$5 ns=0 switches=0 task a rest stat main
  for task in /proc/"$pid"/task/*; do
    read -r a rest <"$task/schedstat" 2>/dev/null || continue
    ns=$((ns + a))
    switches=$((switches + $(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null)))
  done
  stat=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$pid"/stat 2>/dev/null)
  main=$(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' /proc/"$pid"/status 2>/dev/null)
  echo "$1 $2 $3 $4 $EPOCHREALTIME $ns ${stat:-0} $switches ${main:-0}" >>"$OUT/cpu.txt"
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
for i in 1 2 3; do
  launch game SDL_DISKAUDIOFILE=/dev/null "$BINARY"
  stop "$LAUNCHED"
  launch dosbox SDL_DISKAUDIOFILE=/dev/null dosbox -conf "$WORK/dosbox.conf"
  stop "$LAUNCHED"
done

echo "measuring: CPU and memory, the game beside DOSBox (50 s)" >&2
export DISPLAY=$DISPLAY_GAME
launch dosbox SDL_DISKAUDIOFILE=/dev/null dosbox -conf "$WORK/dosbox.conf"
DOSBOX=$LAUNCHED
launch game SDL_DISKAUDIOFILE=/dev/null "$BINARY"
GAME=$LAUNCHED
STARTED=$EPOCHREALTIME
sleep 3
window_phase quiet title 15 "$GAME" "$DOSBOX"
# The pause first: a round that nobody plays has its first miss some seconds
# in, and a key pressed during a miss goes unseen.
hold e
sleep 1
hold F9
sleep 1
window_phase quiet pause 12 "$GAME" "$DOSBOX"
hold F9
sleep 1
window_phase quiet play 15 "$GAME" "$DOSBOX"
peak_memory game "$GAME"
peak_memory dosbox "$DOSBOX"
stop "$GAME"
stop "$DOSBOX"
GAME=
DOSBOX=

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
