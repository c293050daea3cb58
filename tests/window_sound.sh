#!/bin/bash
# A cue sounds as long as the machine made it, to a sample, and clean: S
# switches the sound off and on again, and switching it on asks for the
# 5000 Hz cue. SDL's disk driver writes what the audio device would play to
# a file; its spectrum has no partial but the tone's own harmonics within
# 60 dB of the tone. Before the cue, on the silent title, the audio thread
# sleeps.
source "$(dirname "$0")/window_helpers.bash"
PYTHON=/usr/bin/python3
$PYTHON -c 'import numpy' 2>/dev/null || skip "$PYTHON has no numpy (Debian's python3-numpy)"
start_xvfb

AUDIO=$WORK/audio.raw
start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
hold s
hold s
sleep 0.3
kill -TERM $GAME
# How fast a shutdown is, window_quit and window_signals check; here only
# that the game ends by itself and saves.
expect_end_within 5 "SIGTERM after the cue"

# The speaker's changes as the machine made them.
read -r machine_ms divisor < <(awk '$1 == "speaker" && $3 > 0 { start = $2; d = $3 }
  $1 == "speaker" && $3 == 0 && start { printf "%.3f %d\n", ($2 - start) * 1000, d; exit }' \
  "$RUN/frames.log")
[ -n "$machine_ms" ] || fail "the machine sounded no cue: $(grep speaker "$RUN/frames.log")"
# The tones in the file (signed 16-bit mono at 48000 a second).
$PYTHON "$(dirname "$0")/window_sound_partials.py" "$AUDIO" 48000 >"$WORK/tones" ||
  fail "cannot read the audio: $(cat "$WORK/tones")"
tones=$(wc -l <"$WORK/tones")
read -r start samples hz worst <"$WORK/tones"
audio_ms=$(awk -v n="$samples" 'BEGIN { printf "%.3f", n * 1000 / 48000 }')
echo "cue: machine $machine_ms ms at divisor $divisor; audio $audio_ms ms, $tones tone(s), $hz Hz, worst other partial $worst dB"
[ "$tones" = 1 ] || fail "$tones tones in the audio, not one: $(cat "$WORK/tones")"
awk -v a="$audio_ms" -v m="$machine_ms" 'BEGIN { d = a - m; exit !(d < 0.05 && d > -0.05) }' ||
  fail "the cue lasted $audio_ms ms in the audio, $machine_ms ms in the machine"
awk -v hz="$hz" -v d="$divisor" 'BEGIN { f = 1193180 / d; exit !(hz > f * 0.995 && hz < f * 1.005) }' ||
  fail "the cue sounded at $hz Hz, not $(awk -v d="$divisor" 'BEGIN { printf "%.1f", 1193180 / d }')"
awk -v w="$worst" 'BEGIN { exit !(w <= -60) }' || fail "a partial that is no harmonic at $worst dB"

# On the silent title the audio thread sleeps until the cue: no buffer
# between its rest and the S that woke it.
read -r rests asleep < <(awk '$1 == "audio" && $2 == "rest" { rests++; resting = 1; next }
  $1 == "audio" && resting && !cue { awake++ }
  $1 == "speaker" && $3 > 0 { cue = 1 }
  END { print rests + 0, awake + 0 }' "$RUN/frames.log")
echo "the audio thread rested $rests time(s); buffers while it should have slept: $asleep"
[ "$rests" -ge 1 ] || fail "the audio thread never rested on the silent title"
[ "$asleep" = 0 ] || fail "the audio thread took $asleep buffers while the speaker was silent"

# In a game, the lanes' cues (200, 400 and 600 Hz) and whatever else sounds:
# each tone as long, at the pitch and as clean as the machine made it, though
# the audio thread sleeps and wakes between them. The disk driver's clock,
# 5 ms a 5.3 ms buffer, runs fast, and the lead grows by what it gains over
# a long tone only once it has been measured: here it takes 6 ms a buffer.
AUDIO=$WORK/play.raw
start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" SDL_DISKAUDIODELAY=6
hold e
sleep 4
kill -TERM $GAME
expect_end_within 5 "SIGTERM in a game"
$PYTHON "$(dirname "$0")/window_sound_partials.py" "$AUDIO" 48000 >"$WORK/tones" ||
  fail "cannot read the audio: $(cat "$WORK/tones")"
$PYTHON - "$RUN/frames.log" "$WORK/tones" <<'CHECK' || fail "the game's tones differ from the machine's"
import sys
machine, start = [], None
for line in open(sys.argv[1]):
    words = line.split()
    if words[0] != "speaker":
        continue
    if int(words[2]) and start is None:
        start, divisor = float(words[1]), int(words[2])
    elif not int(words[2]) and start is not None:
        machine.append(((float(words[1]) - start) * 1000, 1193180 / divisor))
        start = None
heard = [[float(w) for w in line.split()] for line in open(sys.argv[2])]
# The last tone may be cut short by the shutdown closing the device.
count = min(len(machine), len(heard)) - 1
ok = count >= 3 and abs(len(machine) - len(heard)) <= 1
pitches = set()
for (ms, hz), (_, samples, heard_hz, worst) in zip(machine[:count], heard[:count]):
    heard_ms = samples * 1000 / 48000
    good = abs(heard_ms - ms) < 0.05 and abs(heard_hz / hz - 1) < 0.005 and worst <= -60
    pitches.add(round(hz))
    print(f"{hz:7.1f} Hz {ms:7.3f} ms: heard {heard_hz:7.1f} Hz {heard_ms:7.3f} ms, "
          f"worst other partial {worst} dB{'' if good else '  <- wrong'}")
    ok = ok and good
print(f"{len(machine)} tones made, {len(heard)} heard; pitches {sorted(pitches)}")
sys.exit(0 if ok and {200, 400, 600} & pitches else 1)
CHECK
echo "passed"
