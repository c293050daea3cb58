"""bench/figures.py reads a frame log and a played sound as ./run-benchmarks
leaves them: small fixtures with known answers."""

import os
import sys
import tempfile
import unittest

try:
    import numpy as np
except ImportError:
    if os.environ.get("CI") == "true":
        raise
    print("skipped: numpy is not installed (Debian's python3-numpy)")
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import figures  # noqa: E402

FRAME = figures.FRAME_S


def frame_log(lateness_ms, presented=()):
    """A frame log of retraces at the VGA's period, each woken this late."""
    lines = []
    for i, late in enumerate(lateness_ms):
        machine = 1 + i * FRAME
        lines.append(f"retrace {machine:.6f} {machine + late / 1000:.6f} {int(i in presented)}")
    return "\n".join(lines) + "\n"


def square(hz, seconds, rate=figures.AUDIO_RATE, amplitude=5000):
    """A square wave sampled naively, as the speaker's wave was at first."""
    t = np.arange(int(seconds * rate)) / rate
    return np.where((t * hz) % 1 < 0.5, amplitude, -amplitude).astype("<i2")


class FrameLogTest(unittest.TestCase):
    def test_retrace_and_speaker_lines_are_read_and_a_malformed_one_is_refused(self):
        retraces, speaker, buffers = figures.parse_frame_log(
            "retrace 0.014268 0.015000 1\naudio 0.015 256\nspeaker 0.020000 238\n\n"
            "audio rest\nretrace 0.028536 0.029100 0\nclock skip 0.3\n")
        self.assertEqual(retraces.shape, (2, 3))
        self.assertAlmostEqual(retraces[1, 1], 0.0291)
        self.assertEqual(speaker, [(0.02, 238)])
        self.assertEqual(buffers.tolist(), [[0.015, 256]])
        for bad in ("retrace 0.1 0.2\n", "retrace 0.1 x 1\n", "speaker 0.5 5000.5\n", "audio 0.1\n"):
            with self.subTest(bad=bad), self.assertRaisesRegex(ValueError, "line 1"):
                figures.parse_frame_log(bad)

    def test_pacing_takes_lateness_from_its_least_value_within_the_phase(self):
        # 100 retraces 2 ms late, one of them 7 ms: only the one counts.
        lateness = [2.0] * 100
        lateness[50] = 7.0
        retraces, _, _ = figures.parse_frame_log(frame_log(lateness, presented={10, 20}))
        result = figures.pacing(retraces, 0, 100)
        self.assertAlmostEqual(result["period_ms"], FRAME * 1000, places=3)
        self.assertAlmostEqual(result["max_ms"], 5.0, places=3)
        self.assertAlmostEqual(result["sd_ms"], np.std([0.0] * 99 + [5.0]), places=3)
        self.assertEqual(result["frames"], 100)
        self.assertAlmostEqual(result["presents_per_s"], 2 / (99 * FRAME), places=3)
        # Outside the phase's wall-clock span nothing counts.
        self.assertIsNone(figures.pacing(retraces, 50, 60))


class CueTest(unittest.TestCase):
    RATE = figures.AUDIO_RATE

    def played(self, tones, total, clock=1.0):
        """The sound of (start_s, length_s, hz) tones, placed by a device
        whose clock runs `clock` times the machine's."""
        samples = np.zeros(int(total * self.RATE), dtype="<i2")
        for start, length, hz in tones:
            tone = square(hz, length)
            first = int(round(start * clock * self.RATE))
            samples[first:first + len(tone)] = tone
        return samples

    def test_tones_played_as_scheduled_are_exact_and_a_naive_square_wave_aliases(self):
        divisor = 238  # the 5000 Hz cue
        hz = figures.MACHINE_HZ / divisor
        schedule = [(0.5, 0.05, divisor), (1.25, 0.04, divisor), (2.0, 0.26, 11931)]
        speaker = []
        for start, length, d in schedule:
            speaker += [(start, d), (start + length, 0)]
        samples = self.played([(s, l, figures.MACHINE_HZ / d) for s, l, d in schedule], 3, clock=1.05)
        result = figures.cue_accuracy(speaker, samples)
        self.assertEqual((result["tones"], result["matched"]), (3, 3))
        self.assertAlmostEqual(result["clock_pct"], 5.0, delta=0.05)
        self.assertLess(result["start_ms"], 0.05)
        self.assertLess(result["length_ms"], 0.05)
        self.assertLess(result["freq_pct"], 0.05)
        # Its third harmonic folds back from 25 kHz to 23 kHz, 14 dB down.
        self.assertEqual(result["partial_hz"], round(hz))
        self.assertAlmostEqual(result["partial_db"], -14, delta=2)

    def test_a_pure_tone_has_no_partial_and_a_late_or_long_tone_shows(self):
        t = np.arange(int(0.05 * self.RATE)) / self.RATE
        pure = (5000 * np.sin(2 * np.pi * 5013.4 * t)).astype("<i2")
        self.assertLess(figures.worst_partial_db(pure, 5013.4), -60)

        speaker = [(0.5, 238), (0.55, 0), (1.0, 238), (1.05, 0), (1.5, 238), (1.55, 0)]
        tones = [(0.5, 0.05, 5013.4), (1.002, 0.05, 5013.4), (1.5, 0.0607, 5013.4)]
        result = figures.cue_accuracy(speaker, self.played(tones, 2))
        self.assertGreater(result["start_ms"], 1)
        self.assertAlmostEqual(result["length_ms"], 10.7, delta=0.1)

    def test_with_the_audio_buffers_logged_each_start_is_placed_by_its_buffer(self):
        # The device sleeps between cues, so the file holds only the cues; the
        # log tells when each buffer of 256 samples was rendered: 20 ms after
        # each change, one of them 23 ms.
        rate, buffer = self.RATE, 256
        speaker, samples, buffers = [], [], []
        for i, start in enumerate((0.5, 1.0, 1.5, 2.0, 2.5)):
            speaker += [(start, 238), (start + 0.05, 0)]
            lead = 0.023 if i == 2 else 0.020
            tone = np.concatenate((square(figures.MACHINE_HZ / 238, 0.05), np.zeros(4 * buffer, "<i2")))
            tone = np.concatenate((tone, np.zeros(-len(tone) % buffer, "<i2")))
            first = sum(len(part) for part in samples)
            for b in range(0, len(tone), buffer):
                buffers.append((start + lead + b / rate, first + b))
            samples.append(tone)
        result = figures.cue_accuracy(speaker, np.concatenate(samples), np.array(buffers))
        self.assertEqual(result["matched"], 5)
        self.assertAlmostEqual(result["lead_ms"], 20, places=3)
        self.assertAlmostEqual(result["lead_max_ms"], 23, places=3)
        self.assertAlmostEqual(result["start_ms"], 3, places=3)
        self.assertLess(result["length_ms"], 0.05)

    def test_no_sound_gives_no_figures(self):
        self.assertIsNone(figures.cue_accuracy([(0.5, 238), (0.55, 0)], np.zeros(48000, "<i2")))


class ThreadWakesTest(unittest.TestCase):
    def test_each_thread_counts_its_own_wakes_between_the_edges(self):
        rows = [line.split() for line in """
            quiet play from 10.0 100 falldowns 50
            quiet play from 10.0 101 SDLAudioP2 1000
            quiet play from 10.0 102 sound_keeper 7
            quiet play from 10.0 103 falldowns 5
            quiet play from 10.0 104 falldowns 3
            quiet play to 20.0 100 falldowns 1050
            quiet play to 20.0 101 SDLAudioP2 2000
            quiet play to 20.0 102 sound_keeper 107
            quiet play to 20.0 103 falldowns 105
        """.strip().splitlines()]
        wakes = figures.thread_wakes(rows)
        self.assertEqual(wakes[("quiet", "play", "SDLAudioP2")], 100)
        self.assertEqual(wakes[("quiet", "play", "sound_keeper")], 10)
        # Two threads of a name add up; one that ended before the last edge
        # is left out.
        self.assertEqual(wakes[("quiet", "play", "falldowns")], 110)


class SinkTest(unittest.TestCase):
    """Cues recorded from a sink: the log's machine times set on the steady
    clock by its start and retraces, the recording's samples by when its
    pieces arrived."""

    START = 100.0  # the log's zero on the steady clock
    RATE = figures.AUDIO_RATE

    def run_case(self, leads_ms, late_retraces_ms=0.3, sooner_after_ms=0):
        # Retraces woken a little late; cues every half second.
        lines = [f"start {self.START:.6f}"]
        for i in range(int(6 / FRAME)):
            machine = i * FRAME
            lines.append(f"retrace {machine:.6f} {machine + late_retraces_ms / 1000 + (i % 3) * 1e-4:.6f} 0")
        changes = []
        for k, lead in enumerate(leads_ms):
            at = 0.5 + 0.5 * k
            changes.append((at, lead))
            lines += [f"speaker {at:.6f} 238", f"speaker {at + 0.05:.6f} 0"]
        text = "\n".join(lines) + "\n"
        # The recording began at steady 99.9; its pieces of 256 samples
        # arrived as they were complete, or a little after; once the game
        # had gone, `sooner_after_ms` sooner, and so before it began.
        begin = self.START - 0.1
        samples = np.zeros(int(8 * self.RATE), "<i2")
        for at, lead in changes:
            first = int((self.START + at + late_retraces_ms / 1000 + lead / 1000 - begin) * self.RATE)
            samples[first:first + int(0.05 * self.RATE)] = square(5000, 0.05)
        ends = np.arange(256, len(samples), 256)
        arrived = begin + ends / self.RATE + (ends % 768 == 0) * 0.002
        away = (arrived > self.START + 6) | (arrived < self.START)
        arrivals = np.column_stack((arrived - away * sooner_after_ms / 1000, ends))
        return figures.sink_leads(text, samples, arrivals)

    def test_each_cue_is_found_at_its_lead_and_one_late_cue_stands_out(self):
        leads, errors = self.run_case([15, 15, 15, 15, 21, 15, 15])
        self.assertEqual(len(leads), 7)
        for got, wanted in zip(leads, [15, 15, 15, 15, 21, 15, 15]):
            self.assertAlmostEqual(got * 1000, wanted, delta=0.1)
        self.assertAlmostEqual(max(errors) * 1000, 6, delta=0.2)

    def test_pieces_from_before_and_after_the_game_set_no_cue(self):
        # The cues to the game's last second and from its first, against a
        # sink that delivers 5 ms sooner once the game's stream has gone.
        leads, errors = self.run_case([15] * 11, sooner_after_ms=5)
        self.assertEqual(len(leads), 11)
        for got in leads:
            self.assertAlmostEqual(got * 1000, 15, delta=0.1)
        self.assertLess(max(errors) * 1000, 0.2)

    def test_a_log_without_its_start_gives_no_figures(self):
        leads, errors = figures.sink_leads("retrace 0.1 0.1 0\nspeaker 0.5 238\nspeaker 0.6 0\n",
                                           square(5000, 1), np.array([[1.0, 256], [1.1, 512], [1.2, 768]]))
        self.assertEqual((leads, errors), ([], []))


class ReportTest(unittest.TestCase):
    """The table holds each figure against the anchors measured in the same
    run, from a run's folder with the least of what measure.sh writes."""

    def report(self, page):
        with tempfile.TemporaryDirectory() as out:
            # Three looks at the title, 10 s each, each beside a floor of its
            # own: the game takes 0.6 % of a core over 0.4 (1.5x), 0.5 over 0.5
            # (1x) and 0.9 over 0.45 (2x); DOSBox 6 %.
            cpu = "".join(f"quiet title{look} {edge} {program} {t} {busy * (t - 100) * 1e9:.0f} 0 0 0\n"
                          for look, game, floor in ((1, 0.006, 0.004), (2, 0.005, 0.005), (3, 0.009, 0.0045))
                          for program, busy in (("game", game), ("floor-ppoll", floor), ("dosbox", 0.06))
                          for edge, t in (("from", 100), ("to", 110)))
            files = {
                "machine.txt": "date now\n", "cpu.txt": cpu,
                "memory.txt": "game 15360\nfloor-ppoll 10240\ndosbox 76800\n",
                "startup.txt": "game 45\nfloor 50\ndosbox 700\n",
                "phases-log.txt": "", "phases-loaded.txt": "", "frames.log": "", "frames-loaded.log": "",
                "headless.json": '{"benchmarks": []}', "audio.raw": "", "page.txt": page,
                "browsers.txt": "chromium 1\nfirefox-esr 2\njs-dos 8.4.1\n",
            }
            for name, text in files.items():
                with open(os.path.join(out, name), "w") as f:
                    f.write(text)
            return figures.report(out).splitlines()

    @staticmethod
    def figures_of(lines, name, after=None):
        """The words after the name of the first line so named (after the
        line `after`)."""
        start = lines.index(after) if after else 0
        for line in lines[start:]:
            if line.strip().startswith(name):
                return line.strip()[len(name):].split()
        raise AssertionError(f"no line {name!r} in\n" + "\n".join(lines))

    def test_each_figure_stands_beside_its_floor_and_dosbox_as_ratios(self):
        lines = self.report("chromium floor title 2.0 70 0\nchromium game title 3.0 70 0\n"
                            "chromium game round 8.0 300 0\nchromium anchor title 90.0 20000 0\n"
                            "firefox floor title 4.0 70 0\nfirefox game title 5.0 70 0\n")
        # The title's medians, and its ratio the median of the looks' ratios
        # (the medians' would be 1.33x).
        self.assertEqual(self.figures_of(lines, "title"),
                         ["0.600", "<=", "1.15x", "0.450", "1.50x", "6.00", "10.0x"])
        self.assertEqual(self.figures_of(lines, "title, each look over its floor"), ["1.50", "1.00", "2.00"])
        self.assertEqual(self.figures_of(lines, "Peak memory, VmHWM (MB)"),
                         ["15.00", "10.00", "1.50x", "75.00", "5.0x"])
        self.assertEqual(self.figures_of(lines, "Start-up, exec to picture (ms, median of 1; < 100)"),
                         ["45.00", "<=", "1.3x", "50.00", "0.90x", "700.0", "15.6x"])
        # The page: the floor page and js-dos in the same browser; a browser
        # without js-dos's figure has none.
        self.assertEqual(self.figures_of(lines, "the game, round", "  chromium 1"),
                         ["8.00", "<=", "2.0x", "2.00", "4.00x", "90.00", "11.2x"])
        self.assertEqual(self.figures_of(lines, "the game, title", "  firefox-esr 2"),
                         ["5.00", "<=", "1.5x", "4.00", "1.25x"])

if __name__ == "__main__":
    unittest.main()
