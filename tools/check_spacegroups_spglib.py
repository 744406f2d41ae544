#!/usr/bin/python3
"""Cross-checks the committed space-group table (spacegroups/SymbolsTable.cpp) against spglib.

Run: /usr/bin/python3 tools/check_spacegroups_spglib.py [-v]
Needs the Debian packages python3-spglib (the reference) and python3-cctbx (only to expand the
table's Hall symbols into operator sets). spglib's Hall number is the table's row index + 1.

For every row it compares
  1. the key with spglib's number and setting choice (and reports Hall-symbol spellings that differ);
  2. the operator set generated from the table's Hall symbol with spglib's operators of that Hall
     number (rotation and translation modulo 1, centring included);
  3. the multiplicity of every Wyckoff position with the size of the orbit that spglib's operators
     give its representative, and the Wyckoff letter that spglib's symmetry search assigns to an
     atom at the representative.
cctbx is the reference for letters: settings where spglib pairs letters of equal multiplicity
differently are listed, not counted as failures. Exit status 1 when a key, an operator set or a
multiplicity differs.
"""
import argparse
import math
import os
import re
import sys
from fractions import Fraction

import numpy as np
import spglib
from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "spacegroups", "SymbolsTable.cpp")
BEGIN_MARK = "// BEGIN_COMPILED_IN_SPACE_GROUP_TABLE"
END_MARK = "// END_COMPILED_IN_SPACE_GROUP_TABLE"

STRING = r'"((?:[^"\\]|\\.)*)"'
POSITION = re.compile(rf"W\('(.)', (\d+), {STRING}, {STRING}, {STRING}, {STRING}\)")
ROW = re.compile(rf"R\((\d+), (\d+), {STRING}, {STRING}, {STRING}, (\d+), (\d+), (\d+), (\d+)\)")


def unescape(text):
    return text.replace('\\"', '"').replace("\\\\", "\\")


def read_table():
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    block = text[text.index(BEGIN_MARK):text.index(END_MARK)]
    positions = [(m[1], int(m[2]), unescape(m[3]), m[4], m[5], m[6]) for m in POSITION.finditer(block)]
    rows = []
    for m in ROW.finditer(block):
        first, count = int(m[8]), int(m[9])
        rows.append(dict(index=int(m[1]), number=int(m[2]), key=unescape(m[3]), hm=unescape(m[4]),
                         hall=unescape(m[5]), lattice=int(m[6]), centro=int(m[7]),
                         positions=positions[first:first + count]))
    return rows


# Token notation of the table: evaluated left to right, no precedence (the table's own rule).
TOKEN = re.compile(r"[xyz+\-*]|\d+(?:/\d+)?")


def evaluate(text, point):
    value, pending = Fraction(0), "+"
    for tok in TOKEN.findall(text):
        if tok in "+-*":
            pending = tok
            continue
        operand = point["xyz".index(tok)] if tok in "xyz" else Fraction(tok)
        if pending == "+":
            value += operand
        elif pending == "-":
            value -= operand
        else:
            value *= operand
        pending = "+"
    return value


GENERIC = (Fraction(1213, 10000), Fraction(2347, 10000), Fraction(3571, 10000))
# A second general orbit: a structure of one general orbit alone can have more symmetry than the
# group (one point, or two points, is always centrosymmetric).
SECOND = (Fraction(4127, 10000), Fraction(731, 10000), Fraction(1893, 10000))


def operator_set(rotations, translations):
    ops = set()
    for r, t in zip(rotations, translations):
        tt = tuple(int(round(float(v) * 24)) % 24 for v in t)
        ops.add((tuple(int(v) for v in np.array(r).flatten()), tt))
    return ops


def cctbx_operators(hall):
    group = sgtbx.space_group(hall)
    rots, trans = [], []
    for op in group.all_ops():
        rots.append(np.array(op.r().num()).reshape(3, 3))
        trans.append([Fraction(n, op.t().den()) for n in op.t().num()])
    return rots, trans


def lattice_vectors(row):
    key, code = row["key"], row["lattice"]
    a, b, c, al, be, ga = 5.1, 6.3, 7.7, 90.0, 90.0, 90.0
    if code == 0:
        b = c = a
    elif code == 1:
        b, ga = a, 120.0
    elif code == 2:
        b = a
    elif code == 3:
        b = c = a
        al = be = ga = 75.0
    elif code == 5:
        axis = key.split(":")[1].lstrip("-")[0]
        if axis == "B":
            be = 101.0
        elif axis == "C":
            ga = 101.0
        else:
            al = 101.0
    elif code == 6:
        al, be, ga = 83.0, 97.0, 104.0
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    va = [a, 0.0, 0.0]
    vb = [b * math.cos(ga), b * math.sin(ga), 0.0]
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    vc = [cx, cy, math.sqrt(c * c - cx * cx - cy * cy)]
    return np.array([va, vb, vc])


def orbit(point, rotations, translations):
    seen = {}
    for r, t in zip(rotations, translations):
        p = [sum(int(r[i][j]) * point[j] for j in range(3)) + Fraction(t[i]).limit_denominator(24)
             for i in range(3)]
        p = tuple(v % 1 for v in p)
        seen[p] = True
    return list(seen)


def main():
    parser = argparse.ArgumentParser(description="cross-check the space-group table with spglib")
    parser.add_argument("-v", "--verbose", action="store_true", help="list every letter pairing")
    args = parser.parse_args()
    rows = read_table()
    assert len(rows) == 530, len(rows)
    failures, hall_spelling, pairing, identity_pairing = [], [], [], 0
    n_positions = 0
    for row in rows:
        hall_number = row["index"] + 1
        sg_type = spglib.get_spacegroup_type(hall_number)
        choice = sg_type["choice"].upper()
        key = f"{sg_type['number']}:{choice}" if choice else str(sg_type["number"])
        if key != row["key"]:
            failures.append(f"{row['key']}: key differs, spglib {key}")
        if sg_type["hall_symbol"].upper() != row["hall"]:
            hall_spelling.append(f"{row['key']}: table {row['hall']!r}, spglib {sg_type['hall_symbol']!r}")

        db = spglib.get_symmetry_from_database(hall_number)
        rots, trans = db["rotations"], db["translations"]
        ours = operator_set(*cctbx_operators(row["hall"]))
        theirs = operator_set(rots, trans)
        if ours != theirs:
            failures.append(f"{row['key']}: operator sets differ ({len(ours)} from the Hall symbol, "
                            f"{len(theirs)} in spglib)")

        # Multiplicities from spglib's operators; letters from spglib's search on a structure
        # with one species per Wyckoff position (and an extra general orbit).
        atoms = orbit(SECOND, rots, trans)
        species, first_atom = [0] * len(atoms), []
        for k, (letter, mult, site, x, y, z) in enumerate(row["positions"]):
            rep = tuple(evaluate(c, GENERIC) % 1 for c in (x, y, z))
            pts = orbit(rep, rots, trans)
            n_positions += 1
            if len(pts) != mult:
                failures.append(f"{row['key']} {letter}: multiplicity {mult}, spglib orbit {len(pts)}")
            first_atom.append(len(atoms))
            atoms.extend(pts)
            species.extend([k + 1] * len(pts))
        cell = (lattice_vectors(row), np.array([[float(v) for v in p] for p in atoms]), species)
        dataset = spglib.get_symmetry_dataset(cell, symprec=1e-5, hall_number=hall_number)
        if dataset is None or dataset["hall_number"] != hall_number:
            failures.append(f"{row['key']}: spglib finds hall number "
                            f"{None if dataset is None else dataset['hall_number']}")
            continue
        # spglib writes the 27th letter (general position of number 47) as "A".
        spg_letters = ["@" if dataset["wyckoffs"][i] == "A" else dataset["wyckoffs"][i] for i in first_atom]
        our_letters = [p[0] for p in row["positions"]]
        if spg_letters != our_letters:
            moved = [f"{o}->{s}" for o, s in zip(our_letters, spg_letters) if o != s]
            mults = {p[0]: p[1] for p in row["positions"]}
            equal = all(mults[o] == mults.get(s, -1) for o, s in zip(our_letters, spg_letters) if o != s)
            trivial = (np.allclose(dataset["transformation_matrix"], np.eye(3))
                       and np.allclose(np.mod(dataset["origin_shift"] + 1e-9, 1), 1e-9))
            identity_pairing += trivial
            pairing.append(f"{row['key']}: {' '.join(moved)}"
                           + ("" if equal else "  (multiplicities differ)")
                           + ("" if trivial else "  [spglib re-origins the cell: shift "
                              + " ".join(f"{v:g}" for v in np.round(dataset['origin_shift'], 4)) + "]"))
            if not equal:
                failures.append(f"{row['key']}: spglib letters change multiplicity: {' '.join(moved)}")
        elif args.verbose:
            print(f"{row['key']}: letters agree")

    print(f"rows checked: {len(rows)}; positions checked: {n_positions}")
    print(f"keys, operator sets and multiplicities: {len(failures)} differences")
    for f in failures:
        print("  DIFF " + f)
    print(f"Hall symbols spelled differently (same setting): {len(hall_spelling)}")
    for h in hall_spelling:
        print("  " + h)
    print(f"settings where spglib pairs Wyckoff letters of equal multiplicity differently: {len(pairing)}"
          f" ({identity_pairing} of them without a change of origin or basis by spglib)")
    for p in pairing:
        print("  " + p)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
