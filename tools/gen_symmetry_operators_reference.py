#!/usr/bin/python3
"""Writes the operator set of every space-group setting as a reference for the symmetry closure.

Run: /usr/bin/python3 tools/gen_symmetry_operators_reference.py [--check]
Needs the Debian package python3-spglib. spglib's Hall number is the table's row index + 1
(tools/check_spacegroups_spglib.py confirms the correspondence row by row).

Output: tests/crystal/symmetry_operators_reference.txt. Per row a header line
    row <index> number <n> setting <spglib choice or -> order <operators> centro <0|1>
(centro 1 when spglib's Hall symbol of the setting begins with "-": the inversion is a
generator, not only a product of them as in "F 4D 2 3 -1D")
followed by one line per operator: the nine rotation entries row by row, then the translation
as three numerators over 12 in [0, 12) (every translation of the table is a multiple of 1/12).
With --check the file is compared with a fresh rendering instead of written.
"""
import argparse
import os
import sys

import numpy as np
import spglib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "tests", "crystal", "symmetry_operators_reference.txt")
ROWS = 530
DENOMINATOR = 12


def twelfths(value):
    scaled = value * DENOMINATOR
    numerator = int(round(scaled))
    if abs(scaled - numerator) > 1e-9:
        sys.exit(f"translation {value} is no multiple of 1/{DENOMINATOR}")
    return numerator % DENOMINATOR


def render():
    lines = [
        "# Operator sets of the 530 space-group settings, from spglib "
        f"{spglib.__version__} (get_symmetry_from_database, Hall number = row + 1).",
        "# Written by tools/gen_symmetry_operators_reference.py; do not edit.",
    ]
    for row in range(ROWS):
        symmetry = spglib.get_symmetry_from_database(row + 1)
        kind = spglib.get_spacegroup_type(row + 1)
        choice, number, hall = (getattr(kind, name) if hasattr(kind, name) else kind[name]
                                for name in ("choice", "number", "hall_symbol"))
        rotations, translations = symmetry["rotations"], symmetry["translations"]
        centro = int(hall.startswith("-"))
        lines.append(f"row {row} number {number} setting {choice or '-'} order {len(rotations)} centro {centro}")
        for r, t in zip(rotations, translations):
            entries = [str(int(v)) for v in np.array(r).flatten()]
            lines.append(" ".join(entries + [str(twelfths(float(v))) for v in t]))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare only")
    args = parser.parse_args()
    text = render()
    if args.check:
        with open(OUTPUT, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"{OUTPUT} differs from spglib's operator sets")
        print("reference up to date")
        return
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {OUTPUT}")


if __name__ == "__main__":
    main()
