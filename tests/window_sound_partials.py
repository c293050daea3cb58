#!/usr/bin/python3
"""The tones in a raw recording of the speaker (signed 16-bit mono): for each,
its start and length in samples, its pitch, and its worst partial that is no
harmonic of the pitch, in dB against the strongest one.

Usage: window_sound_partials.py FILE [RATE]; one line a tone:
  START LENGTH HZ WORST_DB
A tone is a stretch of sound between silences of at least 2 ms; it starts and
ends where it crosses half its level, as a step through the middle of a
band-limited edge does."""
import sys

import numpy as np


def tones(samples, rate):
    loud = np.flatnonzero(samples != 0)
    if loud.size == 0:
        return []
    gap = int(rate * 0.002)
    breaks = np.flatnonzero(np.diff(loud) > gap)
    firsts = np.concatenate(([loud[0]], loud[breaks + 1]))
    lasts = np.concatenate((loud[breaks], [loud[-1]]))
    return [(first, last + 1) for first, last in zip(firsts, lasts)]


def blackman_harris(n):
    t = 2 * np.pi * np.arange(n) / (n - 1)
    return 0.35875 - 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) - 0.01168 * np.cos(3 * t)


def pitch(x, rate):
    # Rising zero crossings, each placed between its two samples.
    rises = np.flatnonzero((x[:-1] < 0) & (x[1:] >= 0))
    if rises.size < 2:
        return 0.0
    at = rises + x[rises] / (x[rises] - x[rises + 1])
    return (rises.size - 1) * rate / (at[-1] - at[0])


def worst_partial(x, rate, hz):
    window = blackman_harris(x.size)
    power = np.abs(np.fft.rfft(x * window)) ** 2
    db = 10 * np.log10(np.maximum(power, 1e-30) / power.max())
    bin_hz = rate / x.size
    freqs = np.arange(power.size) * bin_hz
    # The window's main lobe reaches four bins either side of a partial.
    lobe = 6 * bin_hz + hz * 0.002
    nearest = np.round(freqs / hz) * hz
    other = np.abs(freqs - nearest) > lobe
    return db[other].max() if other.any() else -300.0


def main():
    path = sys.argv[1]
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 48000
    samples = np.fromfile(path, dtype="<i2").astype(np.float64)
    for first, end in tones(samples, rate):
        x = samples[first:end]
        level = np.sqrt(np.mean(x * x))
        half = np.flatnonzero(np.abs(x) >= level / 2)
        start, length = first + half[0], half[-1] - half[0] + 1
        # The steady middle, clear of the start and end.
        margin = min(64, (end - first) // 4)
        middle = x[margin:-margin] if margin else x
        hz = pitch(middle, rate)
        worst = worst_partial(middle, rate, hz) if hz > 0 else 0.0
        print(f"{start} {length} {hz:.2f} {worst:.1f}")


if __name__ == "__main__":
    main()
