#!/usr/bin/python3
"""Reference peak for the profile pipeline's Fourier-path test.

Writes tests/profiles/pipeline_voigt_reference.tsv. Regenerate from the project root with:
    /usr/bin/python3 tools/gen_pipeline_voigt_reference.py

A VOIGT term of Gaussian FWHM 0.08° and Lorentzian FWHM 0.05° at 2θ = 30°, sampled on the
data points 30 + 0.02 k (k = -60 … 60) of a pattern over 10–90° in 0.02° steps:
scipy.special.voigt_profile(x, sigma, gamma), the unit-area Voigt of a Gaussian of FWHM HG
(sigma = HG / (2 √(2 ln 2))) and a Lorentzian of FWHM HL (gamma = HL / 2), x in degrees.
Rows: k, x offset, density (17 significant digits).
"""
import math
import os

import scipy
from scipy import special

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "profiles", "pipeline_voigt_reference.tsv")
HG, HL = 0.08, 0.05
STEP = 0.02


def main():
    sigma = HG / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    gamma = HL / 2.0
    with open(OUT, "w") as out:
        out.write("# k\tx\tdensity   (tools/gen_pipeline_voigt_reference.py, scipy %s)\n" % scipy.__version__)
        for k in range(-60, 61):
            x = k * STEP
            out.write("%d\t%.17g\t%.17g\n" % (k, x, special.voigt_profile(x, sigma, gamma)))


if __name__ == "__main__":
    main()
