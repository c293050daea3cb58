#!/bin/bash
# A sound device that never opens: with PipeWire running without its
# session manager, SDL's pipewire driver waits for good in the open. The
# window shows all the same, plays silent, and quits through its normal
# shutdown, saving high.dat, however it is told to.
source "$(dirname "$0")/window_helpers.bash"
for tool in pipewire pw-cli dbus-daemon; do
  command -v $tool >/dev/null && continue
  [ "${CI:-}" = true ] && fail "$tool is not installed"
  skip "$tool is not installed"
done
start_xvfb
headless_title

source "$(dirname "$0")/sound_server.bash"
SERVER=$WORK/server
sound_server_prepare "$SERVER" falldowns-test-sink
ALSO+=("$SOUND_SERVER_BUS")
sound_server_start_alone
ALSO+=("${SOUND_SERVER_PIDS[@]}")

quits=(
  "SIGTERM|kill -TERM \$GAME"
  "SIGINT|kill -INT \$GAME"
  "the window closed|\"\$WM_CLOSE\" \$WINDOW"
)
for entry in "${quits[@]}"; do
  what=${entry%%|*}
  # SDL's driver leaves its blocks behind in the open it never ends.
  start_game SDL_AUDIODRIVER=pipewire ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  shows_title "$RUN/title.png" 0 "$what"
  e_starts_round "$RUN/round.png" 0 0.5 "$what"
  # The open is still held, as the driver holds it: the fault is there.
  grep -q 'the sound device is slow to open' "$RUN/err" && ! grep -q 'the sound is on' "$RUN/err" ||
    fail "$what: the sound device's open was not held: $(cat "$RUN/err")"
  eval "${entry#*|}"
  # Well within the quit signals' grace, which would end it with another code.
  expect_end_within 3 "$what, the open held"
done
echo "passed"
