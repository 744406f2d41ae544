#!/usr/bin/python3
"""Times whole refinements of two builds, or of one build on two processor sets, in alternating rounds.

Usage (from the project root):

    tools/alternate_runs.py A B CPUS ROUNDS [FOLDER SCRIPT]

- A, B: program folders, each a whole copy of build/bin (the program reads its element data
  beside it: a bare copy of the program refines differently). They may be the same folder.
- CPUS: a taskset list for both ("0-7"), or one for A and one for B ("0/0-7": one processor
  against eight).
- ROUNDS: each round runs A and B once, on the same copy of the script; the odd rounds run B
  first, so that neither side always follows the other.
- FOLDER SCRIPT: the script to refine and the folder that holds it and its data (by default
  examples/anglesite and anglesite.dvk). The folder is copied once into a temporary folder;
  the script runs with -W -n, so it is never rewritten and every round starts where the
  first did.

Prints the median over the rounds of B's time over A's (each round's own ratio, so that both
sides of a ratio share the machine's state of that round), for the time the program prints
("total time") and for the wall time of the process, with their ranges; the median times and
peak memories of each side; and the load average at the end. The machines are shared and
their speed drifts within minutes: quote the ratio with its rounds and the load, never a time.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(program_folder, cpus, folder, script):
    """The program's own total time, the wall time (both in ms) and the peak memory (KiB)."""
    start = time.monotonic()
    done = subprocess.run(
        ["/usr/bin/time", "-f", "RSS %M", "taskset", "-c", cpus,
         os.path.join(program_folder, "dovrakel"), script, "-W", "-n"],
        cwd=folder, capture_output=True, text=True)
    wall = (time.monotonic() - start) * 1000
    text = done.stdout + done.stderr
    totals = re.findall(r"total time (\d+)ms", text)
    memory = re.findall(r"RSS (\d+)", text)
    if done.returncode != 0 or not totals:
        sys.exit(f"{program_folder} on {cpus} failed (status {done.returncode}):\n{text[-2000:]}")
    return float(totals[-1]), wall, int(memory[-1]) if memory else 0


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__)
    a, b, cpus, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    source = sys.argv[5] if len(sys.argv) == 7 else os.path.join(root, "examples", "anglesite")
    script = sys.argv[6] if len(sys.argv) == 7 else "anglesite.dvk"
    cpus_a, _, cpus_b = cpus.partition("/")
    cpus_b = cpus_b or cpus_a
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "case")
        shutil.copytree(source, folder)
        sides = {"A": [], "B": []}
        for r in range(rounds):
            order = [("A", a, cpus_a), ("B", b, cpus_b)]
            if r % 2:
                order.reverse()
            for name, program, where in order:
                sides[name].append(run(program, where, folder, script))
    median = statistics.median
    own = [tb[0] / ta[0] for ta, tb in zip(sides["A"], sides["B"])]
    wall = [tb[1] / ta[1] for ta, tb in zip(sides["A"], sides["B"])]
    print(f"{script}, A on {cpus_a}, B on {cpus_b}, {rounds} rounds")
    print(f"  B / A, program's time: {median(own):.3f} ({min(own):.2f}-{max(own):.2f})")
    print(f"  B / A, wall time:      {median(wall):.3f} ({min(wall):.2f}-{max(wall):.2f})")
    for name in ("A", "B"):
        runs = sides[name]
        print(f"  {name}: {median(t[0] for t in runs):.0f} ms, wall {median(t[1] for t in runs):.0f} ms, "
              f"peak memory {median(t[2] for t in runs) / 1024:.1f} MiB")
    print(f"  load average {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    main()
