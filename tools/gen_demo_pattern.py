#!/usr/bin/python3
"""Writes examples/refine.xye: a synthetic powder pattern for the demo.

A quadratic background and three pseudo-Voigt peaks on 2θ = 10..60 degrees
(step 0.02), with Poisson counting noise from a fixed seed; the third column
is the standard uncertainty sqrt(y).  Run from the project root:
    /usr/bin/python3 tools/gen_demo_pattern.py
"""
import numpy as np

def pseudo_voigt(x, x0, area, fwhm, eta):
    g = np.sqrt(4 * np.log(2) / np.pi) / fwhm * np.exp(-4 * np.log(2) * ((x - x0) / fwhm) ** 2)
    l = 2 / (np.pi * fwhm) / (1 + 4 * ((x - x0) / fwhm) ** 2)
    return area * (eta * l + (1 - eta) * g)

x = np.round(np.arange(10.0, 60.0 + 1e-9, 0.02), 4)
y = 200 - 1.5 * x + 0.01 * x ** 2
for x0, area, fwhm, eta in [(22.75, 600, 0.15, 0.4), (32.41, 1000, 0.16, 0.45), (40.03, 400, 0.18, 0.5)]:
    y += pseudo_voigt(x, x0, area, fwhm, eta)
rng = np.random.default_rng(20261215)
counts = rng.poisson(y).astype(float)
with open("examples/refine.xye", "w", newline="") as f:
    for xi, yi in zip(x, counts):
        f.write(f"{xi:.2f} {yi:.0f} {np.sqrt(max(yi, 1.0)):.4f}\r\n")
