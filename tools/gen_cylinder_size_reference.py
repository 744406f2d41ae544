#!/usr/bin/python3
"""Reference apparent sizes of a cylindrical crystallite.

The apparent (Scherrer) size of a crystallite along a reflection normal n is
its volume-weighted mean column length: D = (1/V) ∫ l(p)² dA, the integral
over the plane perpendicular to n of the squared length l(p) of the column
through p. This script measures it numerically for a cylinder of length L and
diameter W whose axis makes the angle φ with n (c = cos φ), independently of
the closed form used by the program.

Coordinates: axis along z, n = (0, sin φ, cos φ). A plane x = v cuts the
cylinder in the rectangle |y| ≤ a(v) = √(R² − v²), |z| ≤ L/2; every column
through that plane stays in it, so the inner integral is the one of the
column lengths across a rectangle, taken over the offset w perpendicular to
n. The column length is found by clipping the line with the two slabs; it is
piecewise linear in w with kinks where a corner projects, so each piece is
integrated by Gauss–Legendre quadrature. The outer integral over v (v = R sin θ)
uses adaptive quadrature, split where the corner order of the rectangle
changes.

Writes tests/profiles/cylinder_size_reference.tsv: L, W, c, D, real (the
length of the chord through the centre).
"""

import math
import os

import numpy as np
from scipy import integrate

GAUSS_X, GAUSS_W = np.polynomial.legendre.leggauss(6)


def column(w, a, h, s_phi, c_phi):
    """Length of the line w·m + s·n inside |y| ≤ a, |z| ≤ h."""
    lo, hi = -math.inf, math.inf
    # y(s) = w cos φ + s sin φ
    y0 = w * c_phi
    if s_phi > 0.0:
        lo = max(lo, (-a - y0) / s_phi)
        hi = min(hi, (a - y0) / s_phi)
    elif abs(y0) > a:
        return 0.0
    # z(s) = −w sin φ + s cos φ
    z0 = -w * s_phi
    if c_phi > 0.0:
        lo = max(lo, (-h - z0) / c_phi)
        hi = min(hi, (h - z0) / c_phi)
    elif abs(z0) > h:
        return 0.0
    return max(0.0, hi - lo)


def rectangle_integral(a, h, s_phi, c_phi):
    """∫ l(w)² dw across the rectangle of half sides a (y) and h (z)."""
    corners = sorted({sy * a * c_phi - sz * h * s_phi for sy in (-1, 1) for sz in (-1, 1)})
    total = 0.0
    for left, right in zip(corners[:-1], corners[1:]):
        if right <= left:
            continue
        mid, half = 0.5 * (left + right), 0.5 * (right - left)
        for x, wt in zip(GAUSS_X, GAUSS_W):
            total += wt * half * column(mid + half * x, a, h, s_phi, c_phi) ** 2
    return total


def apparent_size(length, width, c):
    r, h = width / 2.0, length / 2.0
    c_phi = min(abs(c), 1.0)
    s_phi = math.sqrt(max(0.0, 1.0 - c_phi * c_phi))

    def f(theta):
        a = r * math.cos(theta)
        return rectangle_integral(a, h, s_phi, c_phi) * r * math.cos(theta)

    points = []
    if c_phi > 0.0 and s_phi > 0.0:
        # the corner order changes where a cos φ = h sin φ
        ratio = h * s_phi / (r * c_phi)
        if ratio < 1.0:
            points.append(math.acos(ratio))
    value, _ = integrate.quad(f, 0.0, math.pi / 2.0, points=points or None, epsabs=0.0, epsrel=1e-13, limit=500)
    volume = math.pi * r * r * length
    return 2.0 * value / volume


def real_size(length, width, c):
    c = min(abs(c), 1.0)
    if c == 0.0:
        return width
    t = math.sqrt(1.0 / (c * c) - 1.0)
    return width / (t * c) if t > width / length else length / c


CASES = [
    (200.0, 100.0, c)
    for c in (0.0, 0.1, 0.25, 0.5, 0.7, 0.85, 0.894427191 - 1e-6, 0.894427191 + 1e-6, 0.95, 0.99, 0.999, 1.0)
] + [(50.0, 300.0, c) for c in (0.0, 0.3, 0.6, 0.9, 0.99, 1.0)]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "profiles",
                       "cylinder_size_reference.tsv")
    with open(out, "w") as f:
        f.write("# length\twidth\tcos\tapparent\treal  (tools/gen_cylinder_size_reference.py)\n")
        for length, width, c in CASES:
            f.write(f"{length!r}\t{width!r}\t{c!r}\t{apparent_size(length, width, c)!r}\t"
                    f"{real_size(length, width, c)!r}\n")


if __name__ == "__main__":
    main()
