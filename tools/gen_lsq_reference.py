#!/usr/bin/python3
"""Reference fits for the least-squares engine's tests (tests/data/refinement/).

Makes three synthetic noisy patterns (fixed seed) and fits them with numpy and
scipy, independently of the engine:

  linear     a quadratic polynomial in u = (x - 40) / 10, weights 1/y; the
             answer of numpy.linalg.lstsq for the sqrt(w)-scaled problem.
  pvoigt     a pseudo-Voigt peak plus a quadratic polynomial in
             u = (x - 30) / 5, counts high enough for Gauss-Newton to
             converge fast, weights 1/y;
             scipy.optimize.curve_fit parameters, uncertainties (sqrt of the
             diagonal of pcov, chi2-scaled) and correlations.
  collinear  two pseudo-Voigt peaks of fixed shape, 0.02 apart, with free
             areas and a constant; curve_fit correlations.

Each pattern is written as "x yo w" lines; each answer as
"value <name> <value>", "sigma <name> <value>" and "corr <i> <j> <value>" lines.
Numbers are written in their shortest round-trip form.

Run: /usr/bin/python3 tools/gen_lsq_reference.py
"""

import os

import numpy as np
from scipy.optimize import curve_fit

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "refinement")

FOUR_LN2 = 4.0 * np.log(2.0)


def pseudo_voigt(x, area, x0, fwhm, eta):
    """Area-normalised pseudo-Voigt: eta L + (1 - eta) G, both of full width fwhm."""
    dx = (x - x0) / fwhm
    lorentz = (2.0 / (np.pi * fwhm)) / (1.0 + 4.0 * dx * dx)
    gauss = np.sqrt(FOUR_LN2 / np.pi) / fwhm * np.exp(-FOUR_LN2 * dx * dx)
    return area * (eta * lorentz + (1.0 - eta) * gauss)


def poly(x, b0, b1, b2, centre=40.0, half=10.0):
    u = (x - centre) / half
    return b0 + b1 * u + b2 * u * u


def noisy(rng, y):
    return rng.poisson(y).astype(float)


def write_pattern(name, x, yo, w):
    with open(os.path.join(OUT, name + ".tsv"), "w") as f:
        for a, b, c in zip(x, yo, w):
            f.write(f"{a!r}\t{b!r}\t{c!r}\n")


def write_solution(name, names, values, sigmas, corr, start=None):
    with open(os.path.join(OUT, name + "_solution.txt"), "w") as f:
        f.write("# written by tools/gen_lsq_reference.py\n")
        if start is not None:
            for n, v in zip(names, start):
                f.write(f"start {n} {float(v)!r}\n")
        for n, v in zip(names, values):
            f.write(f"value {n} {float(v)!r}\n")
        if sigmas is not None:
            for n, s in zip(names, sigmas):
                f.write(f"sigma {n} {float(s)!r}\n")
        if corr is not None:
            for i in range(len(names)):
                for j in range(i + 1, len(names)):
                    f.write(f"corr {i} {j} {float(corr[i, j])!r}\n")


def correlations(pcov):
    s = np.sqrt(np.diag(pcov))
    return pcov / np.outer(s, s)


def tight_fit(f, x, yo, w, p0):
    popt, pcov = curve_fit(f, x, yo, p0=p0, sigma=1.0 / np.sqrt(w), absolute_sigma=False,
                           method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15, maxfev=100000)
    return popt, pcov


def linear(rng):
    x = np.arange(20.0, 60.0 + 1e-9, 0.05)
    yo = noisy(rng, poly(x, 200.0, -30.0, 12.0))
    w = 1.0 / np.maximum(yo, 1.0)
    u = (x - 40.0) / 10.0
    design = np.column_stack([np.ones_like(u), u, u * u])
    sw = np.sqrt(w)
    coef, *_ = np.linalg.lstsq(design * sw[:, None], yo * sw, rcond=None)
    write_pattern("linear", x, yo, w)
    write_solution("linear", ["b0", "b1", "b2"], coef, None, None, start=[1.0, 1.0, 1.0])


def pvoigt(rng):
    x = np.arange(25.0, 35.0 + 1e-9, 0.02)
    true = [20000.0, 30.0, 0.4, 0.5, 5000.0, -500.0, 1000.0]

    def f(x, area, x0, fwhm, eta, b0, b1, b2):
        return pseudo_voigt(x, area, x0, fwhm, eta) + poly(x, b0, b1, b2, 30.0, 5.0)

    yo = noisy(rng, f(x, *true))
    w = 1.0 / np.maximum(yo, 1.0)
    start = [17000.0, 30.05, 0.35, 0.4, 4500.0, -400.0, 800.0]
    popt, pcov = tight_fit(f, x, yo, w, start)
    write_pattern("pvoigt", x, yo, w)
    write_solution("pvoigt", ["area", "x0", "fwhm", "eta", "b0", "b1", "b2"], popt,
                   np.sqrt(np.diag(pcov)), correlations(pcov), start=start)


def collinear(rng):
    x = np.arange(28.0, 32.0 + 1e-9, 0.02)

    def f(x, a1, a2, c):
        return pseudo_voigt(x, a1, 30.0, 0.4, 0.5) + pseudo_voigt(x, a2, 30.02, 0.4, 0.5) + c

    yo = noisy(rng, f(x, 30.0, 20.0, 50.0))
    w = 1.0 / np.maximum(yo, 1.0)
    start = [25.0, 25.0, 40.0]
    popt, pcov = tight_fit(f, x, yo, w, start)
    write_pattern("collinear", x, yo, w)
    write_solution("collinear", ["a1", "a2", "c"], popt, np.sqrt(np.diag(pcov)), correlations(pcov),
                   start=start)


def main():
    rng = np.random.default_rng(20240607)
    linear(rng)
    pvoigt(rng)
    collinear(rng)


if __name__ == "__main__":
    main()
