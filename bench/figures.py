"""The figures of ./run-benchmarks, from what bench/measure.sh wrote.

    /usr/bin/python3 bench/figures.py OUT

Prints each figure with its target and, where DOSBox ran beside the game,
DOSBox's figure and how many times the game's it is. Needs numpy.
"""

import json
import os
import statistics
import sys

import numpy as np

MACHINE_HZ = 1193180
FRAME_S = 428590256 / 25175 / MACHINE_HZ  # the VGA's frame, 70.086 a second
AUDIO_RATE = 48000
TIMER_HZ = MACHINE_HZ / (MACHINE_HZ // 100)  # the game's timer, 100.007 a second
# The system's clock gets every sixth tick and raises the user tick once more.
TICKS_BUSY = TIMER_HZ * 7 / 6
# In play the waits for the retrace merge the ticks into one a frame.
TICKS_PLAY = 1 / FRAME_S * 7 / 6


def read_lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


# ---- The frame log ----


def parse_frame_log(text):
    """Retraces as (machine_s, wall_s, presented), speaker changes as
    (machine_s, divisor) and audio buffers as (machine_s, first_sample),
    from `retrace M W P`, `speaker M D` and `audio M SAMPLE` lines; the log's
    other lines (`audio rest`) are passed over."""
    retraces, speaker, buffers = [], [], []
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split()
        if not words or words[0] not in ("retrace", "speaker", "audio") or words[1:] == ["rest"]:
            continue
        try:
            if words[0] == "retrace" and len(words) == 4:
                retraces.append((float(words[1]), float(words[2]), int(words[3])))
                continue
            if words[0] == "speaker" and len(words) == 3:
                speaker.append((float(words[1]), int(words[2])))
                continue
            if words[0] == "audio" and len(words) == 3:
                buffers.append((float(words[1]), int(words[2])))
                continue
        except ValueError:
            pass
        raise ValueError(f"frame log line {number}: a malformed {words[0]} line: {line!r}")
    return (np.array(retraces, dtype=float).reshape(-1, 3), speaker,
            np.array(buffers, dtype=float).reshape(-1, 2))


def pacing(retraces, start, end):
    """Mean wall period (ms) and the sd and 99th percentile of lateness (ms)
    of the retraces whose wall time lies in [start, end), lateness being
    wall minus machine time less its least value there; and presents a second.
    The period is a frame's machine time in wall time, so that the frames the
    machine did not wake for (the log's `unseen` lines, not among these)
    count in it."""
    inside = retraces[(retraces[:, 1] >= start) & (retraces[:, 1] < end)]
    if len(inside) < 3:
        return None
    machine, wall, presented = inside[:, 0], inside[:, 1], inside[:, 2]
    lateness = wall - machine
    lateness = (lateness - lateness.min()) * 1000
    span = wall[-1] - wall[0]
    return {
        "period_ms": FRAME_S * span / (machine[-1] - machine[0]) * 1000,
        "sd_ms": float(lateness.std()),
        "p99_ms": float(np.percentile(lateness, 99)),
        "max_ms": float(lateness.max()),
        "presents_per_s": float(presented.sum() / span),
        "frames": len(inside),
    }


def machine_tones(speaker, until=float("inf")):
    """(start_s, length_s, divisor) of each tone the machine sounded and
    ended by `until`; a tone still sounding at the end of the log is left out."""
    tones = []
    for (time, divisor), (next_time, _) in zip(speaker, speaker[1:]):
        if divisor and next_time <= until:
            tones.append((time, next_time - time, divisor))
    return tones


PHASE_MARGIN_S = 0.25


def phase_warnings(speaker, phases):
    """Whether each phase of the logged game was what it was meant to be, by
    its cues: none on the title, no figure's on the pause, some in play.
    A key that missed the game (pressed during a miss, say) shows here."""
    cue = 1193180 // 5000
    warnings = []
    for phase, (start, end) in sorted(phases.items()):
        divisors = [d for t, d in speaker if start <= t < end and d]
        figures_heard = [d for d in divisors if d != cue]
        if phase == "title" and divisors:
            warnings.append(f"the title phase heard {len(divisors)} cue(s)")
        if phase == "pause" and figures_heard:
            warnings.append(f"the pause phase heard {len(figures_heard)} figure cue(s): not paused")
        if phase == "play" and not figures_heard:
            warnings.append("the play phase heard no figure move: not in play")
    return warnings


# ---- The audio ----

NEIGHBOURS_S = 3


def audio_tones(samples, rate=AUDIO_RATE):
    """(first_sample, end_sample) of each stretch of sound: samples past a
    quarter of the loudest, joined across the few samples round each zero
    crossing."""
    if len(samples) == 0:
        return []
    level = np.abs(samples.astype(float))
    peak = level.max()
    if peak == 0:
        return []
    loud = np.flatnonzero(level > peak / 4)
    gap = rate // 2000  # half a millisecond
    breaks = np.flatnonzero(np.diff(loud) > gap)
    firsts = np.concatenate(([loud[0]], loud[breaks + 1]))
    lasts = np.concatenate((loud[breaks], [loud[-1]]))
    return list(zip(firsts.tolist(), (lasts + 1).tolist()))


def frequency(samples, rate=AUDIO_RATE):
    """The tone's frequency from its upward zero crossings, each placed
    between its two samples."""
    x = samples.astype(float)
    x = x - x.mean()
    up = np.flatnonzero((x[:-1] <= 0) & (x[1:] > 0))
    if len(up) < 3:
        return None
    crossings = up + x[up] / (x[up] - x[up + 1])
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def worst_partial_db(samples, f0, rate=AUDIO_RATE):
    """The loudest partial that is no harmonic of f0, in dB against the
    fundamental: a Blackman-Harris window (side lobes below -92 dB) over the
    tone less a millisecond at each end, each harmonic's main lobe left out."""
    trim = rate // 1000
    x = samples[trim:-trim].astype(float)
    n = len(x)
    if n < 256:
        return None
    k = np.arange(n)
    window = (0.35875 - 0.48829 * np.cos(2 * np.pi * k / n) + 0.14128 * np.cos(4 * np.pi * k / n)
              - 0.01168 * np.cos(6 * np.pi * k / n))
    size = 1 << int(np.ceil(np.log2(n * 4)))
    spectrum = np.abs(np.fft.rfft((x - x.mean()) * window, size))
    freqs = np.fft.rfftfreq(size, 1 / rate)
    lobe = 4.5 * rate / n  # half the main lobe of this window, and a little
    harmonic = np.round(freqs / f0)
    near = (harmonic >= 1) & (np.abs(freqs - harmonic * f0) < lobe)
    fundamental = spectrum[np.abs(freqs - f0) < lobe].max()
    rest = spectrum[~near & (freqs > lobe)]
    if len(rest) == 0 or fundamental == 0:
        return None
    return 20 * np.log10(max(rest.max(), 1e-12) / fundamental)


def rendered_at(buffers, sample, rate=AUDIO_RATE):
    """The machine time at which the audio thread rendered a sample: its
    buffer's time, and the samples before it in the buffer at the rate."""
    i = int(np.searchsorted(buffers[:, 1], sample, side="right")) - 1
    if i < 0:
        return None
    return buffers[i, 0] + (sample - buffers[i, 1]) / rate


def cue_accuracy(speaker, samples, buffers=None, rate=AUDIO_RATE, until=float("inf")):
    """Each machine tone that ended by `until` matched with a stretch of the
    sound the audio thread rendered. With the log's audio buffers, a tone's
    start is placed in machine time by the buffer it was rendered in: the
    delay from the change to its rendering is the lead, which may wander
    slowly with the device's clock; the start error is a lead's distance
    from the median lead of the cues within NEIGHBOURS_S (at least three).
    Without them (a host that logs no
    buffers, and sound that never rests) each start is held against the line
    through the starts of the tones before and after it, within
    NEIGHBOURS_S: the device's clock is its own, SDL's disk driver running
    some per cent fast. Lengths and frequencies count samples at the nominal
    rate. The partials are those of tones of 1000 Hz and up, where the
    harmonics leave room to see between them."""
    tones = machine_tones(speaker, until)
    heard = audio_tones(samples, rate)
    if not tones or not heard:
        return None
    if buffers is not None and len(buffers):
        pairs, leads = match_by_buffers(tones, heard, buffers, rate)
        if len(pairs) < 1:
            return None
        starts = np.array([start for start, _, _, _ in pairs])
        leads = np.array(leads)
        errors = []
        for start, lead in zip(starts, leads):
            near = np.abs(starts - start) <= NEIGHBOURS_S
            if near.sum() >= 3:
                errors.append(abs(lead - np.median(leads[near])))
        result = {"lead_ms": float(np.median(leads)) * 1000, "lead_min_ms": leads.min() * 1000,
                  "lead_max_ms": leads.max() * 1000,
                  "start_ms": max(errors) * 1000 if errors else None, "starts_judged": len(errors)}
    else:
        pairs, result = match_by_neighbours(tones, heard, rate)
        if result is None:
            return None
    result.update({"tones": len(tones), "matched": len(pairs), "freq_pct": 0.0,
                   "length_ms": 0.0, "partial_db": None, "partial_hz": None})
    for start, length, divisor, (first, end) in pairs:
        wanted = MACHINE_HZ / divisor
        tone = samples[first:end]
        got = frequency(tone, rate)
        if got:
            result["freq_pct"] = max(result["freq_pct"], abs(got - wanted) / wanted * 100)
        result["length_ms"] = max(result["length_ms"], abs((end - first) / rate - length) * 1000)
        if wanted >= 1000:
            db = worst_partial_db(tone, got or wanted, rate)
            if db is not None and (result["partial_db"] is None or db > result["partial_db"]):
                result["partial_db"], result["partial_hz"] = db, round(wanted)
    return result


MAX_LEAD_S = 0.2


def match_by_buffers(tones, heard, buffers, rate):
    """Pairs (start, length, divisor, (first, end)) and each pair's lead:
    a tone goes with the stretch rendered soonest after its start, within
    MAX_LEAD_S, each stretch taken once."""
    rendered = np.array([rendered_at(buffers, first, rate) or -1.0 for first, _ in heard])
    pairs, leads, taken = [], [], set()
    for start, length, divisor in tones:
        after = [(rendered[i] - start, i) for i in range(len(heard))
                 if i not in taken and 0 <= rendered[i] - start <= MAX_LEAD_S]
        if not after:
            continue
        lead, i = min(after)
        taken.add(i)
        pairs.append((start, length, divisor, heard[i]))
        leads.append(lead)
    return pairs, leads


def match_by_neighbours(tones, heard, rate):
    starts = np.array([first for first, _ in heard]) / rate
    offset, last = starts[0] - tones[0][0], tones[0][0]
    pairs = []
    for start, length, divisor in tones:
        i = int(np.argmin(np.abs(starts - (start + offset))))
        # The line drifts a little between matches.
        if abs(starts[i] - (start + offset)) > 0.030 + 0.1 * (start - last):
            continue
        offset, last = starts[i] - start, start
        pairs.append((start, length, divisor, heard[i]))
    if len(pairs) < 3:
        return pairs, None
    machine = np.array([start for start, _, _, _ in pairs])
    device = np.array([first / rate for _, _, _, (first, _) in pairs])
    slope = np.polyfit(machine, device, 1)[0]
    start_error, judged = 0.0, 0
    for i in range(1, len(pairs) - 1):
        a, b = i - 1, i + 1
        if machine[b] - machine[a] > NEIGHBOURS_S:
            continue  # the device's clock wanders too far between them
        line = device[a] + (device[b] - device[a]) * (machine[i] - machine[a]) / (machine[b] - machine[a])
        start_error = max(start_error, abs(device[i] - line))
        judged += 1
    return pairs, {"clock_pct": (slope - 1) * 100, "start_ms": start_error * 1000,
                   "starts_judged": judged}


# ---- CPU, memory, start-up ----


def cpu_shares(rows, clock_ticks=100):
    """{(run, phase, program): (% of a core by schedstat, % by stat, wake-ups a
    second of all threads, of the main thread, % of a core of the main
    thread)} from snapshot rows RUN PHASE EDGE PROGRAM EPOCH NS TICKS
    SWITCHES [MAIN_SWITCHES [MAIN_NS]]."""
    edges = {}
    for run, phase, edge, program, *numbers in rows:
        edges[(run, phase, program, edge)] = [float(n) for n in numbers] + [0.0] * (6 - len(numbers))
    shares = {}
    for (run, phase, program, edge), start in edges.items():
        if edge != "from" or (run, phase, program, "to") not in edges:
            continue
        end = edges[(run, phase, program, "to")]
        wall = end[0] - start[0]
        shares[(run, phase, program)] = (
            (end[1] - start[1]) / 1e9 / wall * 100,
            (end[2] - start[2]) / clock_ticks / wall * 100,
            (end[3] - start[3]) / wall,
            (end[4] - start[4]) / wall if end[4] else None,
            (end[5] - start[5]) / 1e9 / wall * 100 if end[5] else None,
        )
    return shares


def thread_wakes(rows):
    """{(run, phase, thread name): wake-ups and preemptions a second} from
    snapshot rows RUN PHASE EDGE EPOCH TID NAME SWITCHES, one a thread;
    threads of one name add up, a thread missing at either edge counts not."""
    edges = {}
    for run, phase, edge, epoch, tid, name, switches in rows:
        edges[(run, phase, edge, tid)] = (float(epoch), name, int(switches))
    wakes = {}
    for (run, phase, edge, tid), (start, name, before) in edges.items():
        end = edges.get((run, phase, "to", tid))
        if edge != "from" or end is None or end[0] <= start:
            continue
        key = (run, phase, name)
        wakes[key] = wakes.get(key, 0.0) + (end[2] - before) / (end[0] - start)
    return wakes


def frame_log_start(text):
    """The steady clock's reading, in seconds, at which the log's wall times
    start (its `start S` line), or None."""
    for line in text.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "start":
            return float(words[1])
    return None


def sink_leads(text, samples, arrivals, rate=AUDIO_RATE):
    """The delay from each speaker change to its sound on the sink, from a
    frame log with its start, the sink's monitor recorded, and when each
    piece of the recording arrived ((steady_s, samples_so_far) rows).
    A change's wall time is its machine time through the retraces near it
    that woke soonest; a sample's time on the sink, the earliest the pieces
    around it allow, from the pieces that came while the game sounded: from
    its first tone to its last retrace (before the game's stream joins the
    server's graph and after it leaves, the server delivers its pieces with
    another delay; the last ones came some 5 ms sooner). Returns (leads in
    s, each cue's start error in s: its lead's distance from the median
    lead of the cues within NEIGHBOURS_S)."""
    start = frame_log_start(text)
    retraces, speaker, _ = parse_frame_log(text)
    if start is None or len(retraces) < 3 or len(arrivals) < 3:
        return [], []
    offsets = retraces[:, 1] - retraces[:, 0]
    tones = machine_tones(speaker)
    if tones:
        sounded = start + tones[0][0] + offsets.min()
        arrivals = arrivals[(arrivals[:, 0] >= sounded) & (arrivals[:, 0] <= start + retraces[-1, 1])]
    at = arrivals[:, 0] - arrivals[:, 1] / rate  # the recording's first sample, by each piece
    heard = audio_tones(samples, rate)
    heard_at = []
    for first, _ in heard:
        near = np.abs(arrivals[:, 1] / rate - first / rate) < 1.0
        heard_at.append(at[near].min() + first / rate if near.any() else None)
    leads, starts = [], []
    taken = set()
    for time, _, _ in tones:
        near = np.abs(retraces[:, 0] - time) < 0.5
        if not near.any():
            continue
        change = start + time + offsets[near].min()
        after = [(h - change, i) for i, h in enumerate(heard_at)
                 if h is not None and i not in taken and -0.005 <= h - change <= MAX_LEAD_S]
        if not after:
            continue
        lead, i = min(after)
        taken.add(i)
        leads.append(lead)
        starts.append(time)
    starts, leads = np.array(starts), np.array(leads)
    errors = []
    for when, lead in zip(starts, leads):
        near = np.abs(starts - when) <= NEIGHBOURS_S
        if near.sum() >= 3:
            errors.append(abs(lead - np.median(leads[near])))
    return leads.tolist(), errors


def presses(path):
    """(answered ms, unanswered count) from a key_picture output."""
    answered, missed = [], 0
    for words in read_lines(path):
        if words[-1] == "-":
            missed += 1
        else:
            answered.append(float(words[-1]))
    return answered, missed


def page_rows(path):
    """{(engine, page, phase): (cpu %, wake-ups a second, gamepad threads)}"""
    rows = {}
    for engine, page, phase, cpu, wakeups, threads in read_lines(path):
        rows[(engine, page, phase)] = (float(cpu), float(wakeups), int(threads))
    return rows


# ---- The table ----


def ratio(below, above, digits=1):
    """How many times `below` `above` is, or "" where either is missing."""
    if not isinstance(below, (int, float)) or not isinstance(above, (int, float)) or below <= 0:
        return ""
    return f"{above / below:.{digits}f}x"


NAME_WIDTH = 52
HEADER = ("figure", "game", "target", "floor", "x floor", "DOSBox", "x game")


def row(name, game, target, dosbox=None, floor=None, floor_ratio=None):
    """A figure, its target, and its anchors measured in the same run: the
    floor and the game's figure over it (`floor_ratio` where the figures are
    no plain numbers), DOSBox (js-dos for the page) and its figure over the
    game's."""
    def show(value):
        if value is None:
            return "-"
        return value if isinstance(value, str) else f"{value:.{precision(value)}f}"

    if floor_ratio is None:
        floor_ratio = ratio(floor, game, 2)
    return (f"{name:<{NAME_WIDTH}} {show(game):>11} {target:>9} {show(floor) if floor is not None else '':>10} "
            f"{floor_ratio:>7} {show(dosbox) if dosbox else '':>9} {ratio(game, dosbox):>7}").rstrip()


def precision(value):
    if value == 0:
        return 2
    magnitude = abs(value)
    return 3 if magnitude < 1 else 2 if magnitude < 100 else 1


def report(out):
    lines = []
    info = dict((words[0], " ".join(words[1:])) for words in read_lines(os.path.join(out, "machine.txt")))
    lines.append(f"FALLDOWNS figures, {info.get('date', '?')}, commit {info.get('commit', '?')}, "
                 f"{info.get('cores', '?')} cores, load before the headless run {info.get('load', '?')}, "
                 f"DOSBox {info.get('dosbox', '?')}")
    lines.append("floor: the floor program (ppoll on the X connection) or the floor page, beside the game; "
                 "x floor: the game's figure over it, which an x target is held to")
    lines.append("DOSBox: native DOSBox on retrace.com, for the page js-dos (DOSBox in WebAssembly); "
                 "x game: its figure over the game's")
    name, game, target, floor, times_floor, dosbox, times_game = HEADER
    lines.append(f"{name:<{NAME_WIDTH}} {game:>11} {target:>9} {floor:>10} {times_floor:>7} {dosbox:>9} "
                 f"{times_game:>7}")

    shares = cpu_shares(read_lines(os.path.join(out, "cpu.txt")), int(info.get("clock_ticks", 100)))

    def share(run, phase, program, part=0):
        value = shares.get((run, phase, program))
        return None if value is None else value[part]

    # The title was measured five times: its figures are their medians.
    titles = sorted({phase for _, phase, _ in shares if phase[:5] == "title" and phase[5:].isdigit()})
    for program in {program for _, _, program in shares}:
        for part in range(5):
            values = [shares[("quiet", t, program)][part] for t in titles
                      if ("quiet", t, program) in shares and shares[("quiet", t, program)][part] is not None]
            if values:
                shares.setdefault(("quiet", "title", program), [None] * 5)
                shares[("quiet", "title", program)] = list(shares[("quiet", "title", program)])
                shares[("quiet", "title", program)][part] = statistics.median(values)
    floors = ("sleep", "ppoll", "nopump")
    lines.append(f"CPU, % of one core (audio: SDL's disk driver, the frame log off; the title the median "
                 f"of {len(titles)} x 15 s)")
    # The floor shows its picture whatever the game's phase: its figure of
    # the same seconds.
    def floor_share(phase, part=0):
        return share("quiet", phase, "floor-ppoll", part)

    # The floors start afresh for each title look: its ratio is the median
    # of the looks' own.
    looks = [shares[("quiet", t, "game")][0] / shares[("quiet", t, "floor-ppoll")][0] for t in titles
             if ("quiet", t, "game") in shares and shares.get(("quiet", t, "floor-ppoll"), [0])[0]]
    for phase, target in (("title", "1.15x"), ("pause", "1.5x"), ("play", "2.0x")):
        paired = f"{statistics.median(looks):.2f}x" if phase == "title" and looks else None
        lines.append(row(f"  {phase}", share("quiet", phase, "game"), f"<= {target}",
                         share("quiet", phase, "dosbox"), floor_share(phase), floor_ratio=paired))
    if looks:
        lines.append(row("  title, each look over its floor", " ".join(f"{v:.2f}" for v in looks), ""))
    lines.append(row("  title, by /proc/PID/stat (10 ms ticks)", share("quiet", "title", "game", 1), "",
                     share("quiet", "title", "dosbox", 1), floor_share("title", 1)))
    for variant in floors:
        lines.append(row(f"  the floor program, {variant}, title", share("quiet", "title", f"floor-{variant}"), ""))
    # The machine's own share, without the sound's threads (the audio
    # device's and its keeper's).
    for phase in ("title", "pause", "play"):
        lines.append(row(f"  {phase}, the main thread", share("quiet", phase, "game", 4), "", None,
                         floor_share(phase)))
    for phase in ("title", "pause", "play"):
        lines.append(row(f"  {phase}, with the frame log on", share("log", phase, "game"), ""))
    lines.append("Wake-ups and preemptions a second: all threads, the main thread, the sound's two")
    for phase in ("title", "pause", "play"):
        lines.append(row(f"  {phase}", share("quiet", phase, "game", 2), "",
                         share("quiet", phase, "dosbox", 2), floor_share(phase, 2)))
        lines.append(row(f"  {phase}, main thread", share("quiet", phase, "game", 3), "",
                         share("quiet", phase, "dosbox", 3), floor_share(phase, 3)))

    threads_path = os.path.join(out, "threads.txt")
    if os.path.exists(threads_path):
        wakes = thread_wakes(read_lines(threads_path))

        def thread(phase, named):
            # The title's five runs give their median.
            runs = titles if phase == "title" else [phase]
            values = [sum(v for (run, p, name), v in wakes.items() if run == "quiet" and p == one and named(name))
                      for one in runs if any(p == one for _, p, _ in wakes)]
            return statistics.median(values) if values else None

        for phase in ("title", "pause", "play"):
            # SDL names its audio thread by the device's number.
            lines.append(row(f"  {phase}, the audio thread", thread(phase, lambda n: n.startswith("SDLAudio")), ""))
            lines.append(row(f"  {phase}, the sound keeper", thread(phase, lambda n: n == "sound_keeper"), ""))
    memory = dict((words[0], int(words[1]) / 1024) for words in read_lines(os.path.join(out, "memory.txt")))
    lines.append(row("Peak memory, VmHWM (MB)", memory.get("game"), "", memory.get("dosbox"),
                     memory.get("floor-ppoll")))
    for variant in floors:
        lines.append(row(f"  the floor program, {variant}", memory.get(f"floor-{variant}"), ""))

    startup = {}
    for program, ms in read_lines(os.path.join(out, "startup.txt")):
        startup.setdefault(program, []).append(float(ms))
    median = {p: statistics.median(v) for p, v in startup.items()}
    runs = len(startup.get("game", []))
    lines.append(row(f"Start-up, exec to picture (ms, median of {runs}; < 100)", median.get("game"),
                     "<= 1.3x", median.get("dosbox"), median.get("floor")))
    for program in ("game", "floor"):
        if startup.get(program):
            lines.append(row(f"  {program}, each (ms)", " ".join(f"{v:.0f}" for v in startup[program]), ""))

    lines.append("Key to picture on the X server (ms: median / p90, answered of pressed; x floor of the "
                 "medians)")

    def keys(name):
        path = os.path.join(out, f"keys-{name}.txt")
        if not os.path.exists(path):
            return None, None
        answered, missed = presses(path)
        if not answered:
            return None, f"no press answered of {missed}"
        median = statistics.median(answered)
        return median, (f"{median:.1f} / {np.percentile(answered, 90):.1f}",
                        f"{len(answered)} of {len(answered) + missed}")

    floor_median, floor_keys = keys("floor-ppoll-title")
    for name, label, target in (("floor-sleep-title", "the floor, sleep then pump", ""),
                                ("floor-ppoll-title", "the floor, ppoll on the X fd", ""),
                                ("game-title", "the game, title (C)", "10 / 16"),
                                ("game-play", "the game, play (Left, Right)", "10 / 16")):
        median, shown = keys(name)
        if shown is None:
            continue
        if median is None:
            lines.append(row(f"  {label}: {shown}", None, target))
            continue
        anchored = name.startswith("game") and floor_median
        lines.append(row(f"  {label}, {shown[1]}", shown[0], target,
                         floor=floor_keys[0] if anchored else None,
                         floor_ratio=ratio(floor_median, median, 2) if anchored else ""))

    def frame_log(name):
        with open(os.path.join(out, name + ".log")) as f:
            return parse_frame_log(f.read())

    # The phases are told in seconds since exec, the log's clock starts as
    # the window opens: a quarter of a second off each end keeps the keys
    # that begin and end a phase out of it.
    def phases_of(run):
        return {words[0]: (float(words[1]) + PHASE_MARGIN_S, float(words[2]) - PHASE_MARGIN_S)
                for words in read_lines(os.path.join(out, f"phases-{run}.txt"))}

    retraces, speaker, buffers = frame_log("frames")
    phases = phases_of("log")
    loaded, loaded_speaker, _ = frame_log("frames-loaded")
    loaded_phases = phases_of("loaded")
    first_present = retraces[retraces[:, 2] == 1]
    if len(first_present):
        lines.append(row("  the first present, window open to its retrace (ms)",
                         first_present[0, 1] * 1000, ""))
    lines.append(f"Retrace pacing, 20 s each (a frame is {FRAME_S * 1000:.4f} ms)")
    for name, log, span in (("title", retraces, phases.get("title")),
                            ("play", retraces, phases.get("play")),
                            (f"play, {info.get('cores', '?')} cores busy", loaded, loaded_phases.get("play"))):
        figures = pacing(log, *span) if span else None
        if not figures:
            lines.append(row(f"  {name}: no retraces", None, ""))
            continue
        error = (figures["period_ms"] / (FRAME_S * 1000) - 1) * 100
        lines.append(row(f"  {name}: mean period (ms)", figures["period_ms"], "14.268"))
        lines.append(row(f"  {name}: period against the frame (%)", error, "+-0.01"))
        lines.append(row(f"  {name}: lateness sd (ms)", figures["sd_ms"], "0.2"))
        lines.append(row(f"  {name}: lateness p99 (ms)", figures["p99_ms"], "0.5"))
        lines.append(row(f"  {name}: lateness max (ms)", figures["max_ms"], ""))
        lines.append(row(f"  {name}: presents a second", figures["presents_per_s"], ""))

    with open(os.path.join(out, "headless.json")) as f:
        benchmarks = {b["name"]: b for b in json.load(f)["benchmarks"]}
    lines.append("Tick rate, TickCount a machine second (headless, counted at the tick handler)")
    for name, label, designed in (("BM_TickRate/pause:1", "busy wait (the pause)", TICKS_BUSY),
                                  ("BM_TickRate/pause:0", "play", TICKS_PLAY)):
        b = benchmarks.get(name)
        lines.append(row(f"  {label}", b and b["ticks_per_s"], f"{designed:.2f}"))
    title = pacing(retraces, *phases["title"]) if "title" in phases else None
    if title:
        lines.append(row("  machine seconds a wall second in the window", FRAME_S * 1000 / title["period_ms"],
                         "1"))

    samples = np.fromfile(os.path.join(out, "audio.raw"), dtype="<i2")
    # The shutdown cuts the sound short.
    cues = cue_accuracy(speaker, samples, buffers, until=retraces[-1, 0] - 0.2 if len(retraces) else 0)
    lines.append("Cues, from SDL's disk driver against the frame log's speaker changes")
    if cues:
        lines.append(row(f"  tones matched of the machine's", f"{cues['matched']} of {cues['tones']}", "all"))
        lines.append(row("  frequency, worst error (%)", cues["freq_pct"], "0.5"))
        if "lead_ms" in cues:
            lines.append(row("  lead, a change to its rendering, median (ms)", cues["lead_ms"], "< 20"))
            lines.append(row("  lead, least and most (ms)",
                             f"{cues['lead_min_ms']:.1f}-{cues['lead_max_ms']:.1f}", ""))
            lines.append(row(f"  start, worst from its neighbours' lead (ms, {cues['starts_judged']})",
                             cues["start_ms"], "1"))
        else:
            lines.append(row("  the device's clock against the machine's (%)", cues["clock_pct"], ""))
            lines.append(row(f"  start against its neighbours' (ms, {cues['starts_judged']} cues)",
                             cues["start_ms"], "1"))
        lines.append(row("  length, worst error (ms)", cues["length_ms"], "1"))
        lines.append(row(f"  loudest partial no harmonic (dB, {cues['partial_hz']} Hz)", cues["partial_db"],
                         "-60"))
    else:
        lines.append("  no cue was heard")

    for warning in phase_warnings(speaker, phases) + [
            w.replace("the play", "the busy play") for w in phase_warnings(loaded_speaker, loaded_phases)]:
        lines.append(f"WARNING: {warning}; the keys did not reach the game as meant")
    lines.append("Cues through a PipeWire server of the run's own, recorded from its null sink's monitor")
    for driver, target in (("pipewire", "12"), ("pulseaudio", "")):
        base = os.path.join(out, f"pw-{driver}")
        if not os.path.exists(base + ".log"):
            continue
        with open(base + ".log") as f:
            text = f.read()
        arrivals = np.array([[float(a), float(b)] for a, b in read_lines(base + ".times")]).reshape(-1, 2)
        leads, errors = sink_leads(text, np.fromfile(base + ".raw", dtype="<i2"), arrivals)
        tones = len(machine_tones(parse_frame_log(text)[1]))
        if not leads:
            lines.append(f"  {driver}: no cue was heard")
            continue
        lines.append(row(f"  SDL's {driver} driver: change to the sink, median (ms, {len(leads)} of {tones})",
                         float(np.median(leads)) * 1000, target))
        lines.append(row("    least and most (ms)", f"{min(leads) * 1000:.1f}-{max(leads) * 1000:.1f}", ""))
        if errors:
            lines.append(row(f"    start, worst from its neighbours' lead (ms, {len(errors)})",
                             max(errors) * 1000, "1"))

    page = os.path.join(out, "page.txt")
    if os.path.exists(page):
        browsers = dict((words[0], " ".join(words[1:])) for words in read_lines(os.path.join(out, "browsers.txt")))
        rows = page_rows(page)
        lines.append(f"The page, % of one core, all the browser's processes (floor: the floor page; DOSBox: "
                     f"js-dos {browsers.get('js-dos', '')} on retrace.com, each measured after the game)")
        for engine, name in (("chromium", "chromium"), ("firefox", "firefox-esr"), ("webkit", "webkitgtk")):
            floor = rows.get((engine, "floor", "title"))
            if not floor:
                continue
            lines.append(f"  {name} {browsers.get(name, '')}")
            anchor = rows.get((engine, "anchor", "title"))
            for phase, target in (("title", "1.5x"), ("round", "2.0x")):
                game = rows.get((engine, "game", phase))
                if not game:
                    continue
                lines.append(row(f"    the game, {phase}", game[0], f"<= {target}", anchor and anchor[0], floor[0]))
                # Beside the floor page changing its picture as often.
                changing = rows.get((engine, "floor", phase)) if phase == "round" else None
                if changing:
                    lines.append(row("    the same, the floor page changing as often", game[0], "", None, changing[0]))
                lines.append(row(f"    threads polling gamepads, {phase}", str(game[2]), "0"))

    idle = benchmarks.get("BM_IdleMenu/600/0")
    lines.append(row("Headless speed, machine s a wall s", idle and idle["machine_s_per_s"], ""))
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: figures.py OUT (the folder bench/measure.sh wrote)")
    try:
        print(report(sys.argv[1]))
    except (OSError, ValueError, KeyError) as error:
        sys.exit(f"figures.py: {error}")


if __name__ == "__main__":
    main()
