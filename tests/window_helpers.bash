# Shared by the window tests: a virtual X server, the game in a window of it,
# keys held as a person holds them. Sourced with the falldowns binary and the
# build directory as $1 and $2; exit 77 means the test was skipped.

BINARY=$(realpath "$1")
BUILD=$(realpath "$2")

source "$(dirname "${BASH_SOURCE[0]}")/test_helpers.bash"

[ -x "$BINARY" ] || skip "no falldowns binary at $BINARY"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
for tool in /usr/bin/import /usr/bin/convert /usr/bin/compare; do
  [ -x $tool ] || skip "ImageMagick's $tool is not installed"
done
WM_CLOSE=$BUILD/wm_close
[ -x "$WM_CLOSE" ] || skip "no $WM_CLOSE (built only where Xlib is)"
[ -f "$BUILD/fall.pic" ] || skip "no fall.pic in $BUILD"

# The games run in folders in memory, where the computer keeps a tmpfs at
# /dev/shm. On a disk's file system a game's files wait for whatever the
# whole computer has written: the save commits high.dat to the disk (its
# fsync, the folder's), and the disk commits everything else with it.
# Beside other busy tests the save's fsync took up to 1.2 s, and making its
# new file 0.5 s, where the rest of the shutdown took 0.13 s at most. In
# memory the save makes every call it makes on a disk, and the time taken
# is the game's own; the order of the commits is the high-score tests' to
# check.
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  WORK=$(mktemp -d -p /dev/shm)
else
  echo "note: no tmpfs at /dev/shm; the games' times include the disk's"
  WORK=$(mktemp -d)
fi
# The window reads a settings file and keeps its size: the tests' own, so
# that neither a player's nor another test's reaches them.
export XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
XVFB=
GAME=
ALSO=()  # further processes of the test: a window manager, a second game
cleanup() {
  [ -n "$GAME" ] && kill -9 "$GAME" 2>/dev/null
  [ ${#ALSO[@]} -gt 0 ] && kill -9 "${ALSO[@]}" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb() {
  # The server picks a free display itself, so tests may run side by side;
  # -noreset keeps it up between one game and the next, which would
  # otherwise find it resetting when the last client has gone.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB=$!
  local i n=
  for i in $(seq 100); do
    n=$(head -1 "$WORK/display" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 $XVFB 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || skip "cannot start Xvfb: $(tail -3 "$WORK/xvfb.log")"
  export DISPLAY=:$n
  for i in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  skip "Xvfb on $DISPLAY does not answer"
}

# start_wm: a small window manager, for what only a desktop does: minimise,
# give the keyboard to another window.
start_wm() {
  command -v openbox >/dev/null || skip "openbox is not installed"
  command -v xprop >/dev/null || skip "xprop is not installed"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  ALSO+=($!)
  disown $!
  # A window shown before the manager has taken the screen over may never
  # be mapped.
  local i
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not take the screen over within 10 s: $(cat "$WORK/openbox.log")"
}

# start_game [VAR=VALUE...]: runs the game in a fresh directory holding
# fall.pic and waits for its window ($WINDOW), the first of that name that
# was not there before.
start_game() {
  RUN=$(mktemp -d -p "$WORK")
  cp "$BUILD/fall.pic" "$RUN/"
  local before
  before=$(xdotool search --name '^FALLDOWNS$' 2>/dev/null | tr '\n' ' ')
  # With its quit signals caught, as a terminal's foreground job starts it:
  # a script's background job would have SIGINT and SIGQUIT ignored.
  (cd "$RUN" && exec env --default-signal=INT,QUIT FALLDOWNS_FRAME_LOG="$RUN/frames.log" "$@" \
    "$BINARY" >"$RUN/out" 2>"$RUN/err") &
  GAME=$!
  WINDOW=
  local i id
  for i in $(seq $((100 * ${FALLDOWNS_TIME_FACTOR:-1}))); do
    for id in $(xdotool search --onlyvisible --name '^FALLDOWNS$' 2>/dev/null); do
      [[ " $before " == *" $id "* ]] || WINDOW=$id
    done
    [ -n "$WINDOW" ] && break
    kill -0 $GAME 2>/dev/null || fail "the game ended before its window showed: $(cat "$RUN/err")"
    sleep 0.1
  done
  [ -n "$WINDOW" ] || fail "no window titled FALLDOWNS within $((10 * ${FALLDOWNS_TIME_FACTOR:-1})) s"
  sleep 0.5  # the title screen is drawn
}

# hold KEY: down for a tenth of a second, as a person presses a key; a
# shorter tap falls within one frame and the game, as designed, misses it.
hold() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
  sleep 0.3
}

# expect_end_within SECONDS WHAT: the game ends with exit code 0 that soon.
expect_end_within() {
  local start=$EPOCHREALTIME code
  wait $GAME
  code=$?
  local took
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  GAME=
  [ $code -eq 0 ] || fail "$2: exit code $code, $(cat "$RUN/err")"
  # A sanitizer build runs slower and checks for leaks at the end.
  awk -v t="$took" -v limit="$1" -v factor="${FALLDOWNS_TIME_FACTOR:-1}" \
    'BEGIN { exit !(t < limit * factor) }' || fail "$2: took $took s"
  echo "$2: ended in $took s"
  [ -f "$RUN/high.dat" ] || fail "$2: no high.dat: the shutdown did not save the high score"
}

# shot FILE: what the window shows.
shot() {
  /usr/bin/import -window "$WINDOW" "$1"
}

# differing A B: the number of pixels in which two pictures differ by more
# than the shades of one text colour, whose pixels each take a colour of
# their own from the generator.
differing() {
  /usr/bin/compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'
}

# frame_of SHOT X Y W H: the 320x200 frame shown in that part of a shot, one
# sample from the middle of each shown pixel.
frame_of() {
  /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage -sample '320x200!' "$1.frame.png"
  echo "$1.frame.png"
}

# window_geometry [ID]: a window's place and size as X writes them,
# WIDTHxHEIGHT+X+Y; window_size [ID]: WIDTHxHEIGHT. The game's window unless
# told.
window_geometry() {
  xdotool getwindowgeometry --shell "${1:-$WINDOW}" |
    awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 }
      END { print w "x" h "+" x "+" y }'
}
window_size() {
  local geometry
  geometry=$(window_geometry "$@")
  echo "${geometry%%+*}"
}

# shows_title SHOT X [WHAT]: the window, shot into SHOT, shows the harness's
# title screen in the 960x720 area at X,0.
shows_title() {
  local changed
  shot "$1"
  changed=$(differing "$(frame_of "$1" "$2" 0 960 720)" "$HEADLESS_TITLE")
  [ "$changed" -lt 200 ] || fail "${3:+$3: }$changed of 64000 pixels differ from the harness's title screen"
}

# e_starts_round SHOT X SECONDS [WHAT]: E held on the title starts a round:
# SECONDS later the title's texts have given way to the playfield.
e_starts_round() {
  local changed
  hold e
  sleep "$3"
  shot "$1"
  changed=$(differing "$(frame_of "$1" "$2" 0 960 720)" "$HEADLESS_TITLE")
  [ "$changed" -gt 1000 ] || fail "${4:+$4: }E held: the screen still shows the title ($changed pixels changed)"
}

# headless_title: draws the title screen as the test harness sees it, into
# $HEADLESS_TITLE; the window's picture is held against it.
headless_title() {
  local dir=$WORK/headless
  mkdir -p "$dir"
  cp "$BUILD/fall.pic" "$dir/"
  printf '1.0 shot title.png\n1.1 quit\n' >"$dir/input"
  (cd "$dir" && FALLDOWNS_HOST=headless FALLDOWNS_INPUT=input "$BINARY") ||
    fail "the headless title screen"
  HEADLESS_TITLE=$dir/title.png
}
