#!/bin/bash
# A cue sounds as long as the machine made it, to a sample: S switches the
# sound off and on again, and switching it on asks for the 5000 Hz cue.
# SDL's disk driver writes what the audio device would play to a file.
source "$(dirname "$0")/window_helpers.bash"
command -v od >/dev/null || skip "od is not installed"
start_xvfb

AUDIO=$WORK/audio.raw
start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
hold s
hold s
sleep 0.3
kill -TERM $GAME
expect_end_within 0.5 "SIGTERM after the cue"

# The speaker's changes as the machine made them, and the tones in the file
# (signed 16-bit mono at 48000 a second).
read -r machine_ms divisor < <(awk '$1 == "speaker" && $3 > 0 { start = $2; d = $3 }
  $1 == "speaker" && $3 == 0 && start { printf "%.3f %d\n", ($2 - start) * 1000, d; exit }' \
  "$RUN/frames.log")
[ -n "$machine_ms" ] || fail "the machine sounded no cue: $(grep speaker "$RUN/frames.log")"
read -r tones samples rises < <(od -An -v -td2 -w2 "$AUDIO" | awk '
  $1 != 0 {
    if (!on) { tones++; n = 0; r = 0 }
    n++
    if ($1 > 0 && last <= 0 && on) r++
    on = 1; last = $1; next
  }
  { on = 0; last = 0 }
  END { print tones + 0, n + 0, r + 0 }')
audio_ms=$(awk -v n="$samples" 'BEGIN { printf "%.3f", n * 1000 / 48000 }')
hz=$(awk -v n="$samples" -v r="$rises" 'BEGIN { printf "%.0f", r * 48000 / n }')
echo "cue: machine $machine_ms ms at divisor $divisor; audio $audio_ms ms, $tones tone(s), about $hz Hz"
[ "$tones" = 1 ] || fail "$tones tones in the audio, not one"
awk -v a="$audio_ms" -v m="$machine_ms" 'BEGIN { d = a - m; exit !(d < 0.05 && d > -0.05) }' ||
  fail "the cue lasted $audio_ms ms in the audio, $machine_ms ms in the machine"
[ "$hz" -ge 4900 ] && [ "$hz" -le 5100 ] || fail "the cue sounded at $hz Hz, not 5013"
echo "passed"
