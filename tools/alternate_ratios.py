#!/usr/bin/python3
"""Times the speed-up of two builds from one processor set to another, both in every round.

Usage (from the project root):

    tools/alternate_ratios.py A B ONE MANY ROUNDS [FOLDER SCRIPT]

- A, B: program folders, each a whole copy of build/bin, as for tools/alternate_runs.py.
- ONE, MANY: taskset lists, the set the ratio is over and the set it is of ("0" and "0-7").
- ROUNDS: each round runs A and B on both sets, four runs in an order that turns by one each
  round, on the same copy of the script (-W -n).
- FOLDER SCRIPT: as for tools/alternate_runs.py (by default the anglesite example).

Prints for each build the median over the rounds of its wall time on MANY over its wall time
on ONE (each round's own ratio), with the range, its median time on ONE and its peak memories;
and the load average at the end. Both builds meet the same states of the machine, so their
ratios can be compared; tools/alternate_runs.py times one build against the other.
"""

import os
import shutil
import statistics
import sys
import tempfile

from alternate_runs import run


def main():
    if len(sys.argv) not in (6, 8):
        sys.exit(__doc__)
    a, b, one, many, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    source = sys.argv[6] if len(sys.argv) == 8 else os.path.join(root, "examples", "anglesite")
    script = sys.argv[7] if len(sys.argv) == 8 else "anglesite.dvk"
    kinds = [(a, one), (a, many), (b, one), (b, many)]
    times = {kind: [] for kind in kinds}
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "case")
        shutil.copytree(source, folder)
        for r in range(rounds):
            turn = r % len(kinds)
            for program, cpus in kinds[turn:] + kinds[:turn]:
                times[(program, cpus)].append(run(program, cpus, folder, script))
    median = statistics.median
    print(f"{script}, {many} against {one}, {rounds} rounds")
    for program in (a, b):
        ratios = [m[1] / o[1] for o, m in zip(times[(program, one)], times[(program, many)])]
        print(f"  {program}: wall {median(ratios):.3f} ({min(ratios):.2f}-{max(ratios):.2f}), "
              f"{median(t[1] for t in times[(program, one)]):.0f} ms on {one}, peak memory "
              f"{median(t[2] for t in times[(program, one)]) / 1024:.1f} / "
              f"{median(t[2] for t in times[(program, many)]) / 1024:.1f} MiB")
    print(f"  load average {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    main()
