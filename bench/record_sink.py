"""Records a PulseAudio source (a null sink's monitor) with each piece's
time of arrival, so that a sample's time on the sink can be told.

    /usr/bin/python3 bench/record_sink.py SOURCE RAW TIMES

Writes RAW, 16-bit mono at 48000 Hz, and TIMES, a line a piece:
CLOCK_MONOTONIC seconds at its arrival, and the samples so far. Runs until
it is sent SIGTERM.
"""

import os
import signal
import subprocess
import sys
import time


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: record_sink.py SOURCE RAW TIMES")
    source, raw_path, times_path = sys.argv[1:]
    recorder = subprocess.Popen(
        ["parecord", f"--device={source}", "--raw", "--format=s16le", "--rate=48000",
         "--channels=1", "--latency-msec=2", "--process-time-msec=1"],
        stdout=subprocess.PIPE, bufsize=0)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    total = 0
    with open(raw_path, "wb") as raw, open(times_path, "w") as times:
        while not stop:
            try:
                piece = os.read(recorder.stdout.fileno(), 65536)
            except InterruptedError:
                continue
            if not piece:
                break
            arrived = time.monotonic()
            raw.write(piece)
            total += len(piece)
            times.write(f"{arrived:.6f} {total // 2}\n")
    recorder.terminate()
    recorder.wait()


if __name__ == "__main__":
    main()
