#!/usr/bin/python3
"""Writes the Laue-group rotations acting on Miller indices, per Laue class and axis code.

Run: /usr/bin/python3 tools/gen_popa_rotations_reference.py [--check]
Needs the Debian package python3-spglib.

The contrast-factor invariants of the dislocation and strain terms depend on the Laue class of
the phase and on the axis code of its lattice. This script groups the 530 settings of spglib's
database by the pair (Laue index, axis code) that the lattice gives them:
  - monoclinic groups (3-15): 1 when the axis letter of the setting is c, 2 when it is a, else 0;
  - hexagonal lattice system (143-194 without the rhombohedral-axes settings): the -31m groups
    149, 151, 153, 157, 159, 162, 163 give 11 on axes with gamma = 120 and 1 on axes with
    gamma = 60; the -3m1 groups 150, 152, 154, 155, 156, 158, 160, 161, 164, 165, 166, 167 give
    0 and 21; every other hexagonal-system group 0 and 1;
  - rhombohedral axes: 2; every other setting 0.
spglib's settings have gamma = 120 on hexagonal axes; the gamma = 60 axes are made from them by
a' = a, b' = a + b, c' = c. Each setting contributes its point-group rotations closed with the
inversion (the Laue group). Every setting of one pair must give the same set, else the script
fails.

Output: tests/profiles/popa_rotations_reference.txt. Per pair a header line
    set laue <index> code <code> order <n> groups <space-group numbers>
followed by n lines of nine integers: the matrix, row by row, that maps the column (h, k, l) of
Miller indices to an equivalent one (the transpose of the rotation acting on coordinates).
With --check the file is compared with a fresh rendering instead of written.
"""
import argparse
import os
import sys

import numpy as np
import spglib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "tests", "profiles", "popa_rotations_reference.txt")
HALL_NUMBERS = range(1, 531)
MINUS_31M = {149, 151, 153, 157, 159, 162, 163}
MINUS_3M1 = {150, 152, 154, 155, 156, 158, 160, 161, 164, 165, 166, 167}
# a' = a, b' = a + b, c' = c: the columns are the new axes in the old ones.
TO_GAMMA_60 = np.array([[1, 1, 0], [0, 1, 0], [0, 0, 1]])


def laue_index(number):
    for last, index in ((2, 0), (15, 1), (74, 2), (88, 3), (142, 4), (148, 5), (167, 6), (176, 7),
                        (194, 8), (206, 9), (230, 10)):
        if number <= last:
            return index
    raise ValueError(number)


def monoclinic_code(choice):
    for c in choice:
        if c.isalpha():
            return 1 if c == "c" else 2 if c == "a" else 0
    return 0


def hexagonal_codes(number):
    """(code with gamma = 120, code with gamma = 60) of a hexagonal-system setting."""
    if number in MINUS_31M:
        return 11, 1
    if number in MINUS_3M1:
        return 0, 21
    return 0, 1


def laue_group(rotations):
    """The rotations with the inversion, as matrices acting on Miller-index columns."""
    found = {}
    for w in rotations:
        for m in (w.T, -w.T):
            found[tuple(int(x) for x in m.flatten())] = True
    return frozenset(found)


def to_gamma_60(rotations):
    p = TO_GAMMA_60
    p_inverse = np.round(np.linalg.inv(p)).astype(int)
    return [p_inverse @ w @ p for w in rotations]


def collect():
    sets = {}
    for hall in HALL_NUMBERS:
        kind = spglib.get_spacegroup_type(hall)
        number = kind["number"]
        choice = kind["choice"]
        rotations = [np.array(w, dtype=int) for w in spglib.get_symmetry_from_database(hall)["rotations"]]
        laue = laue_index(number)
        variants = []
        if 3 <= number <= 15:
            variants.append((monoclinic_code(choice), rotations))
        elif 143 <= number <= 194 and choice != "R":
            code120, code60 = hexagonal_codes(number)
            variants.append((code120, rotations))
            variants.append((code60, to_gamma_60(rotations)))
        elif choice == "R":
            variants.append((2, rotations))
        else:
            variants.append((0, rotations))
        for code, group in variants:
            key = (laue, code)
            matrices = laue_group(group)
            if key in sets and sets[key][0] != matrices:
                sys.exit(f"settings of Laue {laue} code {code} differ (Hall number {hall})")
            sets.setdefault(key, (matrices, set()))[1].add(number)
    return sets


def render():
    lines = [
        "# Laue-group rotations on Miller indices per (Laue index, axis code), from spglib "
        f"{spglib.__version__} (get_symmetry_from_database; gamma = 60 axes by a' = a, b' = a + b).",
        "# Written by tools/gen_popa_rotations_reference.py; each matrix maps the column (h, k, l).",
    ]
    for (laue, code), (matrices, numbers) in sorted(collect().items()):
        groups = ",".join(str(n) for n in sorted(numbers))
        lines.append(f"set laue {laue} code {code} order {len(matrices)} groups {groups}")
        for m in sorted(matrices):
            lines.append(" ".join(str(x) for x in m))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    text = render()
    if args.check:
        with open(OUTPUT, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"{OUTPUT} differs from a fresh rendering")
        print("reference is current")
        return
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {OUTPUT}")


if __name__ == "__main__":
    main()
