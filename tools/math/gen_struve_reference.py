#!/usr/bin/python3
"""Reference values of I0 - L0, I1 - L1 and of Sabine's capillary coefficients A_L, A_B.

Writes tests/language/math/struve_difference_reference.tsv and tests/language/math/sabine_reference.tsv.
Regenerate from the project root with:  /usr/bin/python3 tools/math/gen_struve_reference.py

The differences are integrated at 50 digits (mpmath tanh-sinh quadrature) from
    I0(x) - L0(x) = (2/pi)   int_0^{pi/2} exp(-x sin t) dt
    I1(x) - L1(x) = (2x/pi)  int_0^{pi/2} exp(-x sin t) cos^2 t dt
and, for |x| <= 400, checked against mpmath.besseli - mpmath.struvel evaluated with enough
digits to survive the cancellation.
"""
import os
import mpmath as mp

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "language", "math")

mp.mp.dps = 50


def breakpoints(x):
    # Cut [0, pi/2] where the integrand changes its scale, so that tanh-sinh converges.
    half_pi = mp.pi / 2
    points = [mp.mpf(0)]
    a = abs(x)
    if x > 0:
        w = 1 / a
        while w < half_pi:
            points.append(w)
            w *= 2
    elif x < 0:
        w = 1 / mp.sqrt(a)
        while w < half_pi:
            points.append(half_pi - w)
            w *= 2
        points = sorted(points)
    points.append(half_pi)
    return points


def m0(x):
    x = mp.mpf(x)
    return 2 / mp.pi * mp.quad(lambda t: mp.exp(-x * mp.sin(t)), breakpoints(x))


def m1(x):
    x = mp.mpf(x)
    return 2 * x / mp.pi * mp.quad(lambda t: mp.exp(-x * mp.sin(t)) * mp.cos(t) ** 2, breakpoints(x))


def check_against_library(x, v0, v1):
    if abs(x) > 400:
        return
    with mp.workdps(50 + int(abs(x) / 2.3) + 20):
        xm = mp.mpf(x)
        r0 = mp.besseli(0, xm) - mp.struvel(0, xm)
        r1 = mp.besseli(1, xm) - mp.struvel(1, xm)
    for got, ref in ((v0, r0), (v1, r1)):
        if ref == 0:
            assert got == 0
        else:
            assert abs(got / ref - 1) < mp.mpf("1e-35"), (x, got, ref)


def fmt(v):
    return repr(float(v))


def struve_table():
    xs = ["0", "1e-8", "1e-4", "0.01", "0.1", "0.5", "1", "2", "5", "10", "20", "50", "100", "200",
          "500", "1000", "1e4", "1e5", "-0.5", "-5", "-50"]
    rows = []
    for s in xs:
        x = float(s)
        v0, v1 = m0(x), m1(x)
        check_against_library(x, v0, v1)
        rows.append((fmt(x), fmt(v0), fmt(v1)))
    with open(os.path.join(OUT, "struve_difference_reference.tsv"), "w") as f:
        f.write("# x\tI0(x)-L0(x)\tI1(x)-L1(x)   (tools/math/gen_struve_reference.py, mpmath %s, 50 digits)\n"
                % mp.__version__)
        for r in rows:
            f.write("\t".join(r) + "\n")


def sabine_table():
    mus = ["0.01", "0.02", "0.05", "0.1", "0.2", "0.3", "0.5", "0.75", "1", "1.5", "2", "2.5", "3", "4",
           "5", "6", "8", "10", "12", "15", "18", "20", "25", "30", "40", "50"]
    rows = []
    for s in mus:
        mu = float(s)
        x = 2 * mp.mpf(mu)
        a0, a1 = m0(x), m1(x)
        b1 = m1(4 * mp.mpf(mu))
        check_against_library(float(x), a0, a1)
        al = 2 * (a0 - a1 / x)
        ab = b1 / (2 * mp.mpf(mu))
        rows.append((fmt(mu), fmt(al), fmt(ab)))
    with open(os.path.join(OUT, "sabine_reference.tsv"), "w") as f:
        f.write("# muR\tSabineAL\tSabineAB   (tools/math/gen_struve_reference.py, mpmath %s, 50 digits)\n"
                % mp.__version__)
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    struve_table()
    sabine_table()
