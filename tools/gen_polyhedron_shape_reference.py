#!/usr/bin/python3
"""Shape coefficients of the size-distribution term for the cube, the regular
tetrahedron and the regular octahedron, checked against the exact common
volume of each solid and its translate.

For a crystallite of size D (the cube's edge, the polyhedra's edge) and its
copy shifted by L along the unit normal u, the common volume normalised by
the crystallite's volume is the cubic V(x) = 1 + c1 x + c2 x^2 + c3 x^3 in
x = L/D, and it reaches zero at the longest column L = D/c4. This script
computes V independently of the program: each solid is a set of half-spaces,
the intersection of the solid and its translate is found with
scipy.spatial.HalfspaceIntersection (interior point from a Chebyshev-centre
linear programme) and its volume with ConvexHull; the longest column along u
is a linear programme (largest L with x and x + L u both in the solid). A
least-squares cubic through 60 exact volumes gives c1..c3.

The closed forms written to the table, with a >= b >= c the sorted absolute
direction cosines of hkl:
  cube:        (1, -(a+b+c), ab+bc+ca, -abc, a)
  tetrahedron: a >= b+c: (1, -3 sqrt2 a, 6a^2, -2 sqrt2 a^3, sqrt2 a);
               else, t = a+b+c: (1, -3t/sqrt2, 1.5t^2, -t^3/(2 sqrt2), t/sqrt2)
  octahedron:  a >= b+c: (1, -3a/sqrt2, 1.5(a^2-b^2-c^2),
                          (-a^3+3a(b^2+c^2)+2(b^3+c^3))/(2 sqrt2), (a+b+c)/sqrt2);
               else: (1, -3(a+b+c)/(2 sqrt2), 0.75(2(ab+bc+ca)-1),
                      (a^3+b^3+c^3-3abc)/sqrt2, (a+b+c)/sqrt2)
Each is required to agree with the exact volumes (fit within 1e-9, the
polynomial within 1e-12 of every exact volume, the longest column within
1e-9) before the table is written.

Writes tests/profiles/polyhedron_shape_reference.tsv: shape, h, k, l, c0..c4.
Run from anywhere: /usr/bin/python3 tools/gen_polyhedron_shape_reference.py
"""
import itertools
import math
import sys
from pathlib import Path

import numpy as np
import scipy
from scipy.optimize import linprog
from scipy.spatial import ConvexHull, HalfspaceIntersection

SQRT2 = math.sqrt(2.0)


def solid(shape):
    """Unit outward normals and offsets (n.x <= offset) of a solid of edge 1 centred at 0."""
    if shape == "Cube":
        normals = [v for v in itertools.product((1, 0, -1), repeat=3) if sum(map(abs, v)) == 1]
        return np.array(normals, float), 0.5
    if shape == "Tetrahedron":
        # vertices s(1,1,1), s(1,-1,-1), s(-1,1,-1), s(-1,-1,1), edge 2 sqrt2 s = 1
        s = 1 / (2 * SQRT2)
        normals = np.array([(-1, -1, -1), (-1, 1, 1), (1, -1, 1), (1, 1, -1)], float) / math.sqrt(3)
        return normals, s / math.sqrt(3)
    # |x| + |y| + |z| <= r, edge r sqrt2 = 1
    r = 1 / SQRT2
    normals = np.array(list(itertools.product((1, -1), repeat=3)), float) / math.sqrt(3)
    return normals, r / math.sqrt(3)


def common_volume(normals, offset, u, L):
    rows = [list(n) + [-offset] for n in normals] + [list(n) + [-(offset + L * n.dot(u))] for n in normals]
    hs = np.array(rows)
    a, b = hs[:, :3], -hs[:, 3]
    norm = np.linalg.norm(a, axis=1)
    lp = linprog([0, 0, 0, -1], A_ub=np.hstack([a, norm[:, None]]), b_ub=b,
                 bounds=[(None, None)] * 3 + [(0, None)], method="highs")
    if lp.status != 0 or lp.x[3] < 1e-9:
        return 0.0
    return ConvexHull(HalfspaceIntersection(hs, lp.x[:3]).intersections).volume


def longest_column(normals, offset, u):
    # maximise L subject to n.x <= offset and n.(x + L u) <= offset
    a = np.vstack([np.hstack([normals, np.zeros((len(normals), 1))]),
                   np.hstack([normals, (normals @ u)[:, None]])])
    b = np.full(len(a), offset)
    lp = linprog([0, 0, 0, -1], A_ub=a, b_ub=b, bounds=[(None, None)] * 4, method="highs")
    return lp.x[3]


def closed_form(shape, hkl):
    v = sorted((abs(i) for i in hkl), reverse=True)
    n = math.sqrt(sum(i * i for i in v))
    a, b, c = (i / n for i in v)
    if shape == "Cube":
        return [1.0, -(a + b + c), a * b + b * c + c * a, -a * b * c, a]
    if shape == "Tetrahedron":
        if a >= b + c:
            return [1.0, -3 * SQRT2 * a, 6 * a * a, -2 * SQRT2 * a ** 3, SQRT2 * a]
        t = a + b + c
        return [1.0, -3 * t / SQRT2, 1.5 * t * t, -t ** 3 / (2 * SQRT2), t / SQRT2]
    if a >= b + c:
        return [1.0, -3 * a / SQRT2, 1.5 * (a * a - b * b - c * c),
                (-a ** 3 + 3 * a * (b * b + c * c) + 2 * (b ** 3 + c ** 3)) / (2 * SQRT2), (a + b + c) / SQRT2]
    return [1.0, -3 * (a + b + c) / (2 * SQRT2), 0.75 * (2 * (a * b + b * c + c * a) - 1),
            (a ** 3 + b ** 3 + c ** 3 - 3 * a * b * c) / SQRT2, (a + b + c) / SQRT2]


def checked(shape, hkl):
    normals, offset = solid(shape)
    u = np.array(hkl, float) / np.linalg.norm(hkl)
    whole = common_volume(normals, offset, u, 0.0)
    longest = longest_column(normals, offset, u)
    xs = np.linspace(0, longest, 62)[1:-1]
    volumes = np.array([common_volume(normals, offset, u, x) / whole for x in xs])
    fit, *_ = np.linalg.lstsq(np.vstack([xs, xs ** 2, xs ** 3]).T, volumes - 1, rcond=None)
    c = closed_form(shape, hkl)
    polynomial = c[0] + c[1] * xs + c[2] * xs ** 2 + c[3] * xs ** 3
    worst = float(np.max(np.abs(polynomial - volumes)))
    if worst > 1e-12 or np.max(np.abs(fit - c[1:4])) > 1e-9 or abs(1 / longest - c[4]) > 1e-9:
        raise SystemExit(f"{shape} {hkl}: closed form {c} against fit {fit}, 1/longest {1 / longest}, worst {worst}")
    return c, worst


def main():
    cases = {
        "Cube": [(1, 0, 0), (1, 1, 1), (2, -1, 0), (3, 2, 1)],
        "Tetrahedron": [(1, 0, 0), (1, 1, 0), (1, 1, 1), (2, 1, 1), (3, 2, 1), (3, 2, 2), (5, -4, 3)],
        "Octahedron": [(1, 0, 0), (1, 1, 0), (2, 1, 1), (3, 1, 1), (5, 3, 1),
                       (1, 1, 1), (2, 2, 1), (3, 2, 2), (5, 4, 3), (-4, 3, 2)],
    }
    rows = [f"# tools/gen_polyhedron_shape_reference.py, scipy {scipy.__version__} (python3-scipy): closed forms "
            "checked against the exact common volume",
            "shape\th\tk\tl\tc0\tc1\tc2\tc3\tc4"]
    worst = 0.0
    for shape, triples in cases.items():
        for hkl in triples:
            c, w = checked(shape, hkl)
            worst = max(worst, w)
            rows.append("\t".join([shape, *map(str, hkl), *map(repr, c)]))
    out = Path(__file__).resolve().parent.parent / "tests" / "profiles" / "polyhedron_shape_reference.tsv"
    out.write_text("\n".join(rows) + "\n")
    print(f"wrote {len(rows) - 2} rows to {out}; closed forms within {worst:.1e} of the exact volumes",
          file=sys.stderr)


if __name__ == "__main__":
    main()
