#!/usr/bin/python3
"""Size Fourier coefficients A(L) of crystallite-size distributions, by
numerical integration, as a reference for the size-distribution term.

A(L) = ∫_{Dmin(L)}^∞ p(D) D³ V(L/D) dD / ∫_0^∞ p(D) D³ dD, where V(x) is the
normalised common volume of a crystallite of size D and its copy shifted by
L along the reflection normal, and Dmin(L) the size whose longest column
along that normal is L. V is written independently of the program:
  sphere: 1 − 1.5x + 0.5x³ (longest column D);
  cube along the unit normal (a, b, c): (1 − |a|x)(1 − |b|x)(1 − |c|x),
  longest column D / max(|a|, |b|, |c|).
Distributions from a mean p and a standard deviation s (Å):
  lognormal: σ² = ln(1 + (s/p)²), μ = ln p − σ²/2;
  gamma: density ∝ D^(k−1) e^(−kD/m), m = p, k = (p/s)²;
  York: density ∝ D^k e^(−kD/m), k = (p/s)² − 1, m = p − s²/p.
Writes tests/profiles/size_distribution_reference.tsv:
distribution, shape, h, k, l, mean, deviation, L, A.
"""
import math
import sys
from pathlib import Path

from scipy import integrate, stats


def density(kind, p, s):
    if kind == "Lognormal":
        sigma = math.sqrt(math.log(1 + (s / p) ** 2))
        mu = math.log(p) - sigma ** 2 / 2
        return stats.lognorm(s=sigma, scale=math.exp(mu))
    if kind == "Gamma":
        k = (p / s) ** 2
        return stats.gamma(a=k, scale=p / k)
    k = (p / s) ** 2 - 1
    m = p - s * s / p
    return stats.gamma(a=k + 1, scale=m / k)


def common_volume(shape, hkl):
    if shape == "Sphere":
        return (lambda x: 1 - 1.5 * x + 0.5 * x ** 3), 1.0
    n = math.sqrt(sum(i * i for i in hkl))
    a, b, c = (abs(i) / n for i in hkl)
    return (lambda x: (1 - a * x) * (1 - b * x) * (1 - c * x)), max(a, b, c)


def coefficient(kind, p, s, shape, hkl, L):
    dist = density(kind, p, s)
    volume, c4 = common_volume(shape, hkl)
    third = integrate.quad(lambda D: dist.pdf(D) * D ** 3, 0, math.inf, epsabs=0, epsrel=1e-13, limit=500)[0]
    if L == 0:
        return 1.0
    lower = c4 * L
    part = integrate.quad(lambda D: dist.pdf(D) * D ** 3 * volume(L / D), lower, math.inf,
                          epsabs=0, epsrel=1e-13, limit=500)[0]
    return part / third


def main():
    cases = [("Lognormal", 100.0, 30.0), ("Gamma", 100.0, 30.0), ("Gamma", 100.0, 5.0), ("York", 100.0, 30.0)]
    shapes = [("Sphere", (1, 0, 0)), ("Cube", (1, 0, 0)), ("Cube", (1, 1, 1)), ("Cube", (2, -1, 0))]
    rows = ["distribution\tshape\th\tk\tl\tmean\tdeviation\tL\tA"]
    for kind, p, s in cases:
        for shape, hkl in shapes:
            for L in (0.0, 5.0, 20.0, 50.0, 100.0, 150.0, 300.0):
                a = coefficient(kind, p, s, shape, hkl, L)
                rows.append(f"{kind}\t{shape}\t{hkl[0]}\t{hkl[1]}\t{hkl[2]}\t{p!r}\t{s!r}\t{L!r}\t{a!r}")
    out = Path(__file__).resolve().parent.parent / "tests" / "profiles" / "size_distribution_reference.tsv"
    out.write_text("\n".join(rows) + "\n")
    print(f"wrote {len(rows) - 1} rows to {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
