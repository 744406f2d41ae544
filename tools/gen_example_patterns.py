#!/usr/bin/python3
"""Writes the synthetic patterns of the test script and of the worked examples.

Every pattern is a sum of textbook curves evaluated with numpy (area-normalised
pseudo-Voigt peaks: eta times a Lorentzian plus (1 - eta) times a Gaussian of
the same full width at half maximum), with Poisson counting noise drawn from
a fixed seed; the third column of each file is the standard uncertainty
sqrt(y) (at least 1).  The parameters below are the ones the scripts should
refine back to.  Run from the project root:
    /usr/bin/python3 tools/gen_example_patterns.py

resources/Test/test.xye (seed 46), 2θ = 15..65, step 0.02:
    background 250 - 4 x + 0.04 x²
    five peaks with one width 0.14 and one Lorentzian fraction 0.35:
    (position, area) = (21.36, 1500), (30.38, 3200), (37.44, 900),
                       (43.50, 2100), (54.00, 1200)
examples/background.xye (seed 4601), 2θ = 5..50, step 0.02:
    straight baseline 60 + 0.5 x
    amorphous hump 80 exp(-(x - 22)² / (2 · 4²))
    peaks (position, area, width, fraction) = (28.44, 900, 0.12, 0.3),
                                              (47.30, 700, 0.15, 0.3)
    a detector spike of +400 counts on the five points 35.00..35.08
examples/holder-empty.xye (seed 4602), 2θ = 10..70, step 0.05:
    the empty sample holder alone: 40 + 90 exp(-(x - 10) / 12) + 25 exp(-(x - 26)² / (2 · 3²))
examples/holder-low.xye and examples/holder-high.xye (seeds 4603, 4604), 2θ = 10..42
    and 38..70, step 0.02, measured separately (they overlap by 4 degrees):
    the holder curve above (its noise-free values) plus 15 counts
    peaks (position, area, width, fraction) = (25.28, 1800, 0.10, 0.5),
                                              (36.95, 1100, 0.11, 0.5),
                                              (48.05, 1400, 0.13, 0.5),
                                              (62.57, 600, 0.16, 0.5)
"""
import numpy as np


def pseudo_voigt(x, x0, area, fwhm, eta):
    u = (x - x0) / fwhm
    gauss = np.sqrt(4 * np.log(2) / np.pi) / fwhm * np.exp(-4 * np.log(2) * u ** 2)
    lorentz = 2 / (np.pi * fwhm) / (1 + 4 * u ** 2)
    return area * (eta * lorentz + (1 - eta) * gauss)


def grid(start, stop, step):
    return np.round(np.arange(start, stop + step / 2, step), 4)


def write(path, x, expected, seed, decimals=2):
    counts = np.random.default_rng(seed).poisson(expected).astype(float)
    with open(path, "w", newline="") as f:
        for xi, yi in zip(x, counts):
            f.write(f"{xi:.{decimals}f} {yi:.0f} {np.sqrt(max(yi, 1.0)):.4f}\r\n")


def test_pattern():
    x = grid(15.0, 65.0, 0.02)
    y = 250 - 4 * x + 0.04 * x ** 2
    for x0, area in [(21.36, 1500), (30.38, 3200), (37.44, 900), (43.50, 2100), (54.00, 1200)]:
        y += pseudo_voigt(x, x0, area, 0.14, 0.35)
    write("resources/Test/test.xye", x, y, 46)


def background_pattern():
    x = grid(5.0, 50.0, 0.02)
    y = 60 + 0.5 * x + 80 * np.exp(-(x - 22) ** 2 / (2 * 4 ** 2))
    y += pseudo_voigt(x, 28.44, 900, 0.12, 0.3) + pseudo_voigt(x, 47.30, 700, 0.15, 0.3)
    y[(x >= 35.0 - 1e-9) & (x <= 35.08 + 1e-9)] += 400
    write("examples/background.xye", x, y, 4601)


def holder(x):
    return 40 + 90 * np.exp(-(x - 10) / 12) + 25 * np.exp(-(x - 26) ** 2 / (2 * 3 ** 2))


def holder_patterns():
    empty = grid(10.0, 70.0, 0.05)
    write("examples/holder-empty.xye", empty, holder(empty), 4602)
    rng_seed = 4603
    for name, (start, stop) in [("low", (10.0, 42.0)), ("high", (38.0, 70.0))]:
        x = grid(start, stop, 0.02)
        y = holder(x) + 15
        for x0, area, fwhm in [(25.28, 1800, 0.10), (36.95, 1100, 0.11), (48.05, 1400, 0.13), (62.57, 600, 0.16)]:
            y += pseudo_voigt(x, x0, area, fwhm, 0.5)
        write(f"examples/holder-{name}.xye", x, y, rng_seed)
        rng_seed += 1


if __name__ == "__main__":
    test_pattern()
    background_pattern()
    holder_patterns()
