"""A process and all its descendants, measured.

    /usr/bin/python3 bench/tree_cpu.py PID SECONDS [NAME]
        prints the CPU they took over SECONDS as % of one core, and their
        threads' wake-ups and preemptions a second; with NAME, then how many
        of their threads named NAME woke more than 10 times a second (a
        thread kept idle, as chromium keeps its look for pads once the page
        stops listening, is not counted)

CPU time is each thread's schedstat, summed over the threads alive at either
end; a thread that came and went between the two looks is missed.
"""

import os
import sys
import time


def tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def threads(root):
    """{(pid, tid): (cpu_ns, switches, name)}"""
    seen = {}
    for pid in tree(root):
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{pid}/task/{tid}"
            try:
                with open(base + "/schedstat") as f:
                    ns = int(f.read().split()[0])
                with open(base + "/status") as f:
                    switches = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
                with open(base + "/comm") as f:
                    name = f.read().strip()
            except (OSError, ValueError, IndexError):
                continue
            seen[(pid, tid)] = (ns, switches, name)
    return seen


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: tree_cpu.py PID SECONDS [NAME]")
    root, seconds = int(sys.argv[1]), float(sys.argv[2])
    named = sys.argv[3] if len(sys.argv) == 4 else None
    before, start = threads(root), time.monotonic()
    time.sleep(seconds)
    after, wall = threads(root), time.monotonic() - start
    ns = switches = busy = 0
    for key in set(before) | set(after):
        was = before.get(key, (0, 0, ""))
        now = after.get(key, was)
        ns += now[0] - was[0]
        switches += now[1] - was[1]
        if named is not None and (now[2] or was[2]) == named and now[1] - was[1] > 10 * wall:
            busy += 1
    print(f"{ns / 1e9 / wall * 100:.3f} {switches / wall:.1f}" + ("" if named is None else f" {busy}"))


if __name__ == "__main__":
    main()
