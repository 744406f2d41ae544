#!/usr/bin/python3
"""Reference Voigt profiles for the VOIGT term's Fourier-space test.

Writes tests/profiles/voigt_reference.tsv. Regenerate from the project root with:
    /usr/bin/python3 tools/gen_voigt_reference.py

The peak sits at 2θ = 30° on the FFT grid an experimental builds for data over
10–90° in 0.02° steps with one line of λ = 1.5406 Å: half range SMax = 4° in
reciprocal units (4 · π/180 / λ), N = 2048 points, s_j = 2 SMax j / N. The grid
offset j lies at x_j = s_j · λ / cos θ · 180/π degrees 2θ from the peak.

Density: scipy.special.voigt_profile(x, sigma, gamma), the unit-area Voigt of a
Gaussian of FWHM HG (sigma = HG / (2 √(2 ln 2))) and a Lorentzian of FWHM HL
(gamma = HL / 2), widths and x in degrees 2θ. As it runs, the script checks each
profile at the peak against the convolution integral of the two shapes.
Rows: HG, HL, j, x_j, density (17 significant digits).
"""
import math
import os

import scipy
from scipy import integrate, special

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "profiles", "voigt_reference.tsv")

LAMBDA = 1.5406
TWO_THETA = 30.0
N = 2048
SMAX = 4.0 * 0.017453292519943295 / LAMBDA
DS2X = LAMBDA / math.cos(TWO_THETA / 2.0 * 0.017453292519943295) * 57.29577951308232

# (HG, HL) in degrees 2θ, widths up to 0.1°, the two pure limits included.
CASES = [(0.1, 0.1), (0.1, 0.02), (0.02, 0.1), (0.05, 0.05), (0.1, 0.0), (0.0, 0.1)]
OFFSETS = range(0, 241, 2)


def sigma_gamma(hg, hl):
    return hg / (2.0 * math.sqrt(2.0 * math.log(2.0))), hl / 2.0


def convolution_at_zero(hg, hl):
    sigma, gamma = sigma_gamma(hg, hl)
    if sigma == 0.0 or gamma == 0.0:
        return None
    gauss = lambda u: math.exp(-u * u / (2 * sigma * sigma)) / (sigma * math.sqrt(2 * math.pi))
    lorentz = lambda u: gamma / (math.pi * (u * u + gamma * gamma))
    value, _ = integrate.quad(lambda u: gauss(u) * lorentz(u), -12 * sigma, 12 * sigma, limit=200)
    return value


def main():
    lines = ["# HG\tHL\tj\tx\tdensity   (tools/gen_voigt_reference.py, scipy %s)" % scipy.__version__]
    for hg, hl in CASES:
        sigma, gamma = sigma_gamma(hg, hl)
        check = convolution_at_zero(hg, hl)
        if check is not None:
            peak = special.voigt_profile(0.0, sigma, gamma)
            assert abs(peak / check - 1.0) < 1e-8, (hg, hl, peak, check)
        for j in OFFSETS:
            x = 2.0 * SMAX * j / N * DS2X
            lines.append("%r\t%r\t%d\t%.17g\t%.17g" % (hg, hl, j, x, special.voigt_profile(x, sigma, gamma)))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
