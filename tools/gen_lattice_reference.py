#!/usr/bin/python3
"""Reference tables for the lattice and Laue-family tests, from cctbx (Debian python3-cctbx).

Writes, beside the crystal tests:
  lattice_reference.tsv  50 random cells per lattice system (angles 60-120 degrees): the cell,
                         volume, direct and reciprocal metric tensors, and d of 16 random index
                         triples with |h|, |k|, |l| <= 4, as cctbx.uctbx computes them.
  laue_reference.tsv     one space group per Laue class (plus both -3m settings on hexagonal
                         axes and the three monoclinic unique axes): the reciprocal-space
                         rotations h' = R^T h of its point group, and cctbx's multiplicity
                         (anomalous flag off) of every non-zero triple of [-3, 3]^3.

Run: /usr/bin/python3 tools/gen_lattice_reference.py   (the output is committed; CI needs no Python)
"""

import os
import random

from cctbx import sgtbx, uctbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "crystal")

# Lattice-system codes of the crystal model.
CUBIC, HEXAGONAL, TETRAGONAL, RHOMBOHEDRAL, ORTHORHOMBIC, MONOCLINIC, TRICLINIC = range(7)


def edge(rng):
    return round(rng.uniform(2.0, 25.0), 4)


def angle(rng):
    return round(rng.uniform(60.0, 120.0), 3)


def random_cell(system, rng):
    """(axis choice, cell) of one random cell of the system; axis choice only for monoclinic."""
    if system == CUBIC:
        a = edge(rng)
        return 0, (a, a, a, 90.0, 90.0, 90.0)
    if system == HEXAGONAL:
        a, c = edge(rng), edge(rng)
        return 0, (a, a, c, 90.0, 90.0, 120.0)
    if system == TETRAGONAL:
        a, c = edge(rng), edge(rng)
        return 0, (a, a, c, 90.0, 90.0, 90.0)
    if system == RHOMBOHEDRAL:
        a = edge(rng)
        al = round(rng.uniform(60.0, 119.0), 3)
        return 0, (a, a, a, al, al, al)
    if system == ORTHORHOMBIC:
        return 0, (edge(rng), edge(rng), edge(rng), 90.0, 90.0, 90.0)
    if system == MONOCLINIC:
        axis = rng.randrange(3)  # 0 unique b, 1 unique c, 2 unique a
        angles = [90.0, 90.0, 90.0]
        angles[{0: 1, 1: 2, 2: 0}[axis]] = angle(rng)
        return axis, (edge(rng), edge(rng), edge(rng), *angles)
    while True:
        cell = (edge(rng), edge(rng), edge(rng), angle(rng), angle(rng), angle(rng))
        try:
            if uctbx.unit_cell(cell).volume() > 0.3 * cell[0] * cell[1] * cell[2]:
                return 0, cell
        except RuntimeError:
            pass  # not a cell


def write_lattices(rng):
    rows = ["# system\taxisChoice\ta\tb\tc\talpha\tbeta\tgamma\tV"
            "\tG11\tG22\tG33\tG12\tG13\tG23\tG*11\tG*22\tG*33\tG*12\tG*13\tG*23"
            "\tthen 16 x (h\tk\tl\td)"]
    for system in range(7):
        for _ in range(50):
            axis, cell = random_cell(system, rng)
            uc = uctbx.unit_cell(cell)
            fields = [system, axis, *cell, uc.volume(), *uc.metrical_matrix(),
                      *uc.reciprocal_metrical_matrix()]
            for _ in range(16):
                hkl = (0, 0, 0)
                while hkl == (0, 0, 0):
                    hkl = tuple(rng.randint(-4, 4) for _ in range(3))
                fields += [*hkl, uc.d(hkl)]
            rows.append("\t".join(repr(f) for f in fields))
    with open(os.path.join(OUT, "lattice_reference.tsv"), "w") as out:
        out.write("\n".join(rows) + "\n")


# (symbol, lattice system, Laue code, axis choice)
GROUPS = [
    ("P -1", TRICLINIC, 0, 0),
    ("P 1 2/m 1", MONOCLINIC, 1, 0),
    ("P 1 1 2/m", MONOCLINIC, 1, 1),
    ("P 2/m 1 1", MONOCLINIC, 1, 2),
    ("P m m m", ORTHORHOMBIC, 2, 0),
    ("P 4/m", TETRAGONAL, 3, 0),
    ("P 4/m m m", TETRAGONAL, 4, 0),
    ("P -3", HEXAGONAL, 5, 0),
    ("R -3 :R", RHOMBOHEDRAL, 5, 2),
    ("P -3 1 m", HEXAGONAL, 6, 10),
    ("P -3 m 1", HEXAGONAL, 6, 20),
    ("R -3 m :R", RHOMBOHEDRAL, 6, 2),
    ("P 6/m", HEXAGONAL, 7, 0),
    ("P 6/m m m", HEXAGONAL, 8, 0),
    ("P m -3", CUBIC, 9, 0),
    ("P m -3 m", CUBIC, 10, 0),
]


def write_laue():
    triples = [(h, k, l) for h in range(-3, 4) for k in range(-3, 4) for l in range(-3, 4)
               if (h, k, l) != (0, 0, 0)]
    rows = ["# symbol\tsystem\tlaue\taxisChoice\tnOps\tnOps x 9 (R^T row by row)"
            "\tthen the multiplicity of each non-zero (h, k, l) of [-3, 3]^3, h slowest, l fastest"]
    for symbol, system, laue, axis in GROUPS:
        group = sgtbx.space_group_info(symbol).group()
        ops = []
        for op in group.build_derived_point_group():
            r = op.r()
            assert r.den() == 1
            m = r.num()  # row-major R
            rt = [m[3 * j + i] for i in range(3) for j in range(3)]
            if rt not in ops:
                ops.append(rt)
        fields = [symbol, system, laue, axis, len(ops)]
        for rt in ops:
            fields += rt
        fields += [group.multiplicity(t, False) for t in triples]
        rows.append("\t".join(str(f) for f in fields))
    with open(os.path.join(OUT, "laue_reference.tsv"), "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    write_lattices(random.Random(20261215))
    write_laue()
