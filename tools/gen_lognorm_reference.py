#!/usr/bin/python3
"""Reference values of the log-normal probability density for LOGDISTRIBUTION's tests.

Writes tests/data/functions/lognorm_reference.tsv. Regenerate from the project root with:
    /usr/bin/python3 tools/gen_lognorm_reference.py

Each case gives the two parameters as the script writes them and the way they are read:
  "mean"  mu and sigma are the mean and the standard deviation of the distribution of x;
          the parameters of ln x are taken from scipy's own moments (solved for the
          distribution whose lognorm.mean and lognorm.std are mu and sigma), not from
          the closed formula the code uses;
  "log"   mu and sigma are the mean and the standard deviation of ln x (both positive,
          as the function admits).
Density: scipy.stats.lognorm.pdf(x, s=sigma_ln, scale=exp(mu_ln)).
Rows: mode, mu, sigma, x, pdf (17 significant digits).
"""
import math
import os

import scipy
from scipy import optimize, stats

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "functions", "lognorm_reference.tsv")

CASES = [
    ("mean", 1.0, 0.5, [0.1, 0.5, 0.8, 1.0, 1.5, 2.5, 4.0]),
    ("mean", 30.0, 4.0, [20.0, 26.0, 29.5, 30.0, 34.0, 45.0]),
    ("mean", 2.0, 3.0, [0.05, 0.3, 1.0, 2.0, 7.0, 20.0]),
    ("log", 0.25, 1.0, [0.2, 0.5, 1.0, 2.0, 5.0]),
    ("log", 3.2, 0.15, [15.0, 22.0, 24.5, 30.0, 40.0]),
]


def log_parameters(mode, mu, sigma):
    if mode == "log":
        return mu, sigma

    def moments(p):
        mu_ln, log_s = p
        d = stats.lognorm(s=math.exp(log_s), scale=math.exp(mu_ln))
        return [d.mean() / mu - 1.0, d.std() / sigma - 1.0]

    start = [math.log(mu), math.log(0.5)]
    solution = optimize.fsolve(moments, start, xtol=1e-13)
    mu_ln, s = solution[0], math.exp(solution[1])
    d = stats.lognorm(s=s, scale=math.exp(mu_ln))
    assert abs(d.mean() / mu - 1) < 1e-12 and abs(d.std() / sigma - 1) < 1e-12
    return mu_ln, s


def main():
    lines = [
        "# mode\tmu\tsigma\tx\tpdf   (tools/gen_lognorm_reference.py, scipy %s)" % scipy.__version__
    ]
    for mode, mu, sigma, xs in CASES:
        mu_ln, s = log_parameters(mode, mu, sigma)
        for x in xs:
            pdf = stats.lognorm.pdf(x, s=s, scale=math.exp(mu_ln))
            lines.append("%s\t%r\t%r\t%r\t%.17g" % (mode, mu, sigma, x, pdf))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
