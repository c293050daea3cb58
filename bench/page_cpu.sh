#!/usr/bin/env bash
# bench/page_cpu.sh WEB OUT [BUILD]: the page's CPU in Chromium, Firefox ESR
# and WebKitGTK, each a window on an X server of its own, beside the floor
# page (bench/floor.html) in the same browser: all the browser's processes,
# by /proc. The three browsers run side by side. With BUILD (the native
# build, for its retrace.com), the anchor too: DOSBox in WebAssembly from npm
# running retrace.com (bench/jsdos/), after the game's figures so that its
# load is not beside them. Writes OUT/page.txt:
#   ENGINE PAGE PHASE CPU_PCT WAKEUPS_PER_S GAMEPAD_POLLING_THREADS
# (the threads of chromium's look for pads that woke more than 10 times a
# second meanwhile: it keeps the thread once the page stops listening)
# (the floor page's "round" changes its picture as often as the game's does
# in a round, floor.html?changes=3: what the browser spends to show it)
# and OUT/browsers.txt, each browser's version (and js-dos's). WEB is the
# page's folder (build-web/web).
set -u
WEB=$(realpath "$1")
OUT=$(realpath "$2")
BUILD=${3:+$(realpath "$3")}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../tests/test_helpers.bash"
PY=/usr/bin/python3
SETTLE=6
SECONDS_EACH=${PAGE_CPU_SECONDS:-15}

WORK=$(mktemp -d)
PIDS=()
page_cleanup() {
  [ ${#PIDS[@]} -gt 0 ] && kill "${PIDS[@]}" 2>/dev/null
  rm -rf "$WORK"
}
trap page_cleanup EXIT

mkdir -p "$WORK/site"
cp -r "$WEB"/. "$WORK/site/"
cp "$HERE/floor.html" "$WORK/site/"
if [ -n "$BUILD" ]; then
  bash "$HERE/jsdos/prepare.sh" "$BUILD" "$WORK/site" || fail "cannot lay out the js-dos anchor"
fi
PORT=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
$PY -m http.server "$PORT" --bind 127.0.0.1 --directory "$WORK/site" >"$WORK/server.log" 2>&1 &
PIDS+=($!)
for i in $(seq 50); do
  curl -sf "http://127.0.0.1:$PORT/floor.html" >/dev/null 2>&1 && break
  sleep 0.1
done

MINIBROWSER=$(ls /usr/lib/*/webkit2gtk-4.*/MiniBrowser 2>/dev/null | head -1)
: >"$OUT/page.txt"
{
  echo "chromium $(chromium --version 2>/dev/null | awk '{ print $2 }')"
  echo "firefox-esr $(firefox-esr --version 2>/dev/null | awk '{ print $3 }')"
  echo "webkitgtk $(dpkg-query -W -f='${Version}' libwebkit2gtk-4.1-0 2>/dev/null)"
  [ -n "$BUILD" ] && echo "js-dos $($PY -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$BUILD/jsdos/node_modules/js-dos/package.json")"
} >"$OUT/browsers.txt"

# browser ENGINE URL: starts it on $DISPLAY, its process id in $BROWSER.
browser() {
  local profile
  profile=$(mktemp -d -p "$WORK")
  case $1 in
    chromium)
      # As root the sandbox will not start.
      chromium --user-data-dir="$profile" $([ "$(id -u)" = 0 ] && echo --no-sandbox) --no-first-run --no-default-browser-check \
        --disable-background-networking --disable-component-update --password-store=basic \
        --window-position=0,0 --window-size=1000,800 "$2" >"$profile.log" 2>&1 &
      ;;
    firefox)
      cat >"$profile/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("browser.tabs.warnOnClose", false);
EOF
      firefox-esr --no-remote --new-instance --profile "$profile" --width 1000 --height 800 "$2" \
        >"$profile.log" 2>&1 &
      ;;
    webkit)
      # A profile of its own too: the game's service worker, kept from its
      # page at this address, would otherwise answer for the anchor.
      XDG_DATA_HOME=$profile XDG_CACHE_HOME=$profile "$MINIBROWSER" "$2" >"$profile.log" 2>&1 &
      ;;
  esac
  BROWSER=$!
  PIDS+=($BROWSER)
}

# measure ENGINE PAGE PHASE: a line of page.txt for the browser running now.
measure() {
  local figures
  figures=$($PY "$HERE/tree_cpu.py" "$BROWSER" "$SECONDS_EACH" "Gamepad polling")
  echo "$1 $2 $3 $figures" >>"$OUT/page.txt"
}

press() {  # a key held a tenth of a second, into the page
  xdotool mousemove 500 400 click 1
  sleep 0.3
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

one_engine() {
  local engine=$1
  start_display
  browser "$engine" "http://127.0.0.1:$PORT/floor.html"
  sleep "$SETTLE"
  measure "$engine" floor title
  kill "$BROWSER" 2>/dev/null
  wait "$BROWSER" 2>/dev/null
  # In a round the figures step: the picture changes some 3 times a second.
  browser "$engine" "http://127.0.0.1:$PORT/floor.html?changes=3"
  sleep "$SETTLE"
  measure "$engine" floor round
  kill "$BROWSER" 2>/dev/null
  wait "$BROWSER" 2>/dev/null
  browser "$engine" "http://127.0.0.1:$PORT/index.html"
  sleep "$SETTLE"
  measure "$engine" game title
  press e
  sleep 1
  measure "$engine" game round
  kill "$BROWSER" 2>/dev/null
  wait "$BROWSER" 2>/dev/null
  return 0
}

start_display() {
  local file=$WORK/display.$BASHPID n=
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
  PIDS+=($!)
  for i in $(seq 100); do
    n=$(head -1 "$file" 2>/dev/null)
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || fail "cannot start Xvfb"
  export DISPLAY=:$n
}

# The anchor takes about a core in each browser. Measured only once its
# window is the anchor's and shows retrace.com's grey in the middle.
anchor() {
  start_display
  browser "$1" "http://127.0.0.1:$PORT/anchor.html"
  sleep "$SETTLE"
  if [ -z "$(xdotool search --name '^anchor' 2>/dev/null)" ] ||
    ! import -window root -crop 1x1+500+400 txt:- 2>/dev/null | grep -q '(203,203,203)'; then
    echo "js-dos showed no retrace.com in $1" >&2
    return 1
  fi
  measure "$1" anchor title
  kill "$BROWSER" 2>/dev/null
  wait "$BROWSER" 2>/dev/null
  return 0
}

ENGINES=(chromium firefox)
[ -n "$MINIBROWSER" ] && ENGINES+=(webkit)
# each_engine FUNCTION: FUNCTION ENGINE for every engine, side by side.
each_engine() {
  local jobs=() engine
  for engine in "${ENGINES[@]}"; do
    (PIDS=(); trap '[ ${#PIDS[@]} -gt 0 ] && kill "${PIDS[@]}" 2>/dev/null' EXIT; "$1" "$engine") &
    jobs+=($!)
  done
  wait "${jobs[@]}"
}
each_engine one_engine
[ -n "$BUILD" ] && each_engine anchor
for engine in "${ENGINES[@]}"; do
  grep -q "^$engine game round " "$OUT/page.txt" || fail "no figures of $engine"
  [ -z "$BUILD" ] || grep -q "^$engine anchor title " "$OUT/page.txt" || fail "no anchor figures of $engine"
done
