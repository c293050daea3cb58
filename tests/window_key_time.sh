#!/bin/bash
# A key wakes the machine at once: the byte of a key pressed on the X
# server reaches the keyboard controller at the machine time of the press's
# wall time, within a millisecond, rather than at the next look for events.
# The presses go through XTest at times taken on the steady clock; the frame
# log tells the byte's machine time, and its retraces how machine time lies
# on that clock.
source "$(dirname "$0")/window_helpers.bash"
KEY_PICTURE=$BUILD/bench/key_picture
[ -x "$KEY_PICTURE" ] || skip "no $KEY_PICTURE (built only where XTest and XDamage are)"
start_xvfb
start_game SDL_AUDIODRIVER=dummy
xdotool mousemove --window "$WINDOW" 10 10
# C shows the credits and the next C the title again: each press is seen.
"$KEY_PICTURE" "$WINDOW" 20 c >"$WORK/presses" || fail "the presses: $(cat "$WORK/presses")"
# In the pause the machine waits for its ticks alone, and C changes nothing
# on the screen: its byte still comes at the press.
hold e
hold F9
"$KEY_PICTURE" "$WINDOW" 10 c >"$WORK/presses-pause" || fail "the presses: $(cat "$WORK/presses-pause")"
kill -TERM "$GAME"
wait "$GAME"
GAME=
# The credits and the title wait for their ticks alone, so their retraces
# pass unwoken for; a C drawn after such a retrace belongs to the next
# frame, as on a monitor, and must not show early with the one passed by.
early=$(awk '$1 == "unseen" && $4 == 1' "$RUN/frames.log" | head -3)
[ -z "$early" ] || fail "a retrace passed by showed what was drawn after it: $early"
for presses in presses presses-pause; do
  /usr/bin/python3 - "$RUN/frames.log" "$WORK/$presses" "${FALLDOWNS_TIME_FACTOR:-1}" <<'EOF' || fail "the keys came late ($presses)"
import statistics
import sys

log, presses, factor = sys.argv[1], sys.argv[2], float(sys.argv[3])
start, offset, keys = None, None, []
for line in open(log):
    words = line.split()
    if words[:1] == ["start"]:
        start = float(words[1])
    elif words[:1] == ["retrace"]:
        late = float(words[2]) - float(words[1])
        offset = late if offset is None else min(offset, late)
    elif words[:1] == ["key"] and words[2] == "0x2E":  # C's make code
        keys.append(float(words[1]))
if start is None or offset is None:
    sys.exit("the frame log has no start or no retraces")
pressed = [float(line.split()[0]) for line in open(presses)]
delays = []
for press in pressed:
    walls = [start + key + offset for key in keys]
    after = [wall - press for wall in walls if wall - press > -0.002]
    if not after:
        sys.exit(f"no byte for the press at {press:.6f}")
    delays.append(min(after) * 1000)
print("press to byte (ms):", " ".join(f"{d:.2f}" for d in delays))
median = statistics.median(delays)
# A busy machine may wake a test's game late now and then; the sanitizers'
# game runs slower throughout.
late = [d for d in delays if d > 1.0 * factor]
if median > 1.0 * factor or len(late) > len(delays) // 5:
    sys.exit(f"the median {median:.2f} ms, {len(late)} of {len(delays)} past {factor:.0f} ms")
EOF
done
echo "passed"
