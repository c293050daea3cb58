#!/bin/bash
# Sound that survives the sound server. The test runs a PipeWire of its own
# (with wireplumber and its PulseAudio server, one null sink and no real
# device), stops it for 3 s and starts it again, under SDL's pipewire and
# pulseaudio drivers, mid-round and on the silent title (where the audio
# thread sleeps and only the next cue finds the loss). The machine runs on
# meanwhile, the game says what happened, and the next cue is found in a
# recording of the sink's monitor, as long and at the pitch the machine
# made it. The mixer shows the stream by the game's name and icon.
source "$(dirname "$0")/window_helpers.bash"
PYTHON=/usr/bin/python3
$PYTHON -c 'import numpy' 2>/dev/null || skip "$PYTHON has no numpy (Debian's python3-numpy)"
for tool in pipewire wireplumber pipewire-pulse pw-record pw-cli pw-link pactl dbus-daemon; do
  command -v $tool >/dev/null && continue
  [ "${CI:-}" = true ] && fail "$tool is not installed"
  skip "$tool is not installed"
done
start_xvfb

source "$(dirname "$0")/sound_server.bash"
SERVER=$WORK/server
sound_server_prepare "$SERVER" falldowns-test-sink
ALSO+=("$SOUND_SERVER_BUS")
start_server() {
  sound_server_start
  ALSO+=("${SOUND_SERVER_PIDS[@]}")
}

# stream_props: the game's stream as the mixer sees it (the one game's,
# by its name), empty when it has none.
stream_props() {
  pactl list sink-inputs 2>/dev/null | awk '/^Sink Input/ { if (found) exit; block = "" }
    { block = block $0 "\n" } /application.name = "FALLDOWNS"/ { found = 1 }
    END { if (found) printf "%s", block }'
}
wait_stream() {
  local i
  for i in $(seq 100); do
    [ -n "$(stream_props)" ] && return 0
    sleep 0.1
  done
  fail "$1: the game's stream is not in the mixer: $(cat "$RUN/err"); $(pactl list sink-inputs)"
}

# heard_cue WHAT RECORDING: the recording holds the last tone the machine
# made, at its pitch. How long it lasts the window's sound test measures
# exactly; a busy computer may break a real server's stream, so here the
# pieces at that pitch make at least half of it.
heard_cue() {
  local what=$1
  read -r machine_ms divisor < <(awk '$1 == "speaker" && $3 > 0 { start = $2; d = $3 }
    $1 == "speaker" && $3 == 0 && start { ms = ($2 - start) * 1000; last = d; start = 0 }
    END { printf "%.3f %d\n", ms, last }' "$RUN/frames.log")
  [ "$divisor" -gt 0 ] 2>/dev/null || fail "$what: the machine sounded no cue"
  $PYTHON - "$2" "$WORK/recording.raw" <<'EOF' || fail "$what: cannot read the recording"
import sys, wave
with wave.open(sys.argv[1]) as w:
    open(sys.argv[2], "wb").write(w.readframes(w.getnframes()))
EOF
  $PYTHON "$(dirname "$0")/window_sound_partials.py" "$WORK/recording.raw" 48000 >"$WORK/tones" ||
    fail "$what: cannot read the tones: $(cat "$WORK/tones")"
  awk -v m="$machine_ms" -v d="$divisor" 'BEGIN { f = 1193180 / d }
    $3 > f * 0.995 && $3 < f * 1.005 { ms += $2 * 1000 / 48000 }
    END { exit !(ms > m / 2 && ms < m + 0.1) }' "$WORK/tones" ||
    fail "$what: the cue of $machine_ms ms at divisor $divisor is not in the recording: $(cat "$WORK/tones"); the game said: $(cat "$RUN/err")"
  echo "$what: heard the cue of $machine_ms ms at $(awk -v d="$divisor" 'BEGIN { printf "%.1f", 1193180 / d }') Hz"
}

# record FILE: the sink's monitor into FILE, from once wireplumber has tied
# the recorder to it ($RECORDER).
record() {
  pw-record --target falldowns-test-sink -P '{ stream.capture.sink = true }' --rate 48000 \
    --channels 1 --format s16 "$1" 2>>"$SERVER/log" &
  RECORDER=$!
  local i
  for i in $(seq 100); do
    pw-link -l 2>/dev/null | grep -A1 '^falldowns-test-sink:monitor' | grep -q -- '->' && return 0
    sleep 0.1
  done
  fail "the recorder was not tied to the sink's monitor: $(tail -5 "$SERVER/log")"
}

start_server
cases=(
  "pipewire round"
  "pipewire title"
  "pulseaudio round"
  "pulseaudio title"
)
for case in "${cases[@]}"; do
  read -r driver where <<<"$case"
  # In a sanitizer build its leaks are not looked for: SDL's sound drivers
  # leave blocks of their own behind when their server went away under an
  # open device (the game closes it, as it should).
  start_game SDL_AUDIODRIVER=$driver ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  wait_stream "$case"
  if [ "$driver" = pipewire ]; then
    # The stream's names, as the mixer lists them; either driver gives the
    # same.
    props=$(stream_props)
    for prop in 'application.name = "FALLDOWNS"' 'media.name = "Speaker"' \
      'application.icon_name = "falldowns"'; do
      grep -qF "$prop" <<<"$props" || fail "$case: the stream lacks $prop: $props"
    done
  fi
  [ "$where" = round ] && hold e && sleep 1
  sound_server_stop
  sleep 3
  start_server
  if [ "$where" = round ]; then
    # The round's own cues find the loss: the stream is back by itself.
    wait_stream "$case, after the server came back"
    hold Escape
    sleep 0.5
  fi
  record "$WORK/recording.wav"
  hold s
  hold s
  sleep 1
  kill $RECORDER
  wait $RECORDER 2>/dev/null
  heard_cue "$case" "$WORK/recording.wav"
  kill -TERM $GAME
  expect_end_within 5 "$case: SIGTERM"
  grep -q 'the sound device was lost' "$RUN/err" && grep -q 'the sound is back' "$RUN/err" ||
    fail "$case: the game did not say what happened to the sound: $(cat "$RUN/err")"
  # No frame waited for the sound: the machine ran on through the loss.
  gap=$(awk '$1 == "retrace" || $1 == "unseen" { if (last && $3 - last > gap) gap = $3 - last; last = $3 }
    END { printf "%.3f", gap }' "$RUN/frames.log")
  awk -v g="$gap" -v f="${FALLDOWNS_TIME_FACTOR:-1}" 'BEGIN { exit !(g < 0.1 * f) }' ||
    fail "$case: the frames stopped for $gap s"
  echo "$case: the longest wait between two frames was $gap s; the game said: $(tr '\n' ' ' <"$RUN/err")"
done
echo "passed"
