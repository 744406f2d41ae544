#!/usr/bin/python3
"""Reference numbers for the instrument aberration convolutions.

Writes tests/profiles/AberrationReference.h (run from the project root):

1. A 0.3 deg Gaussian convolved with the receiving-slit box, the
   transparency exponential and the flat-specimen (equatorial divergence)
   inverse-square-root kernel, from the fundamental-parameters convolvers of
   python3-xrayutilities (FP_profile.conv_receiver_slit, conv_absorption,
   conv_flat_specimen) on a diffractometer of radius 1, so that the
   absorption coefficient is mu*R and the thickness t/R. The transforms of
   the convolvers are multiplied by the Gaussian's transform and brought
   back with numpy's inverse real FFT, on a window 10 times finer than the
   0.005 deg output grid.
2. An asymmetric profile (two Gaussians) convolved by numpy.convolve with
   the truncated exponential kernel on either side of the peak, on a grid
   100 times finer than the output grid.
3. The transform of the truncated exponential kernel in reciprocal units,
   integral k(s) exp(-2 pi i L s) ds, by scipy quadrature (QAWO), times
   1 - exp(c/w).

Needs the Debian packages python3-numpy, python3-scipy, python3-xrayutilities.
"""

import math
import sys

import numpy
from scipy import integrate
from xrayutilities.simpack.powder import FP_profile

STEP = 0.005          # output grid step, degrees
HALF = 300            # output points each side of the peak
GAUSS_FWHM = 0.3      # degrees


def gauss(x, fwhm):
    return 2.0 * math.sqrt(math.log(2.0) / math.pi) / fwhm * numpy.exp(-4.0 * math.log(2.0) * x * x / fwhm ** 2)


def asymmetric(x):
    """The asymmetric test profile, also written in the C++ test."""
    return gauss(x, 0.3) + 0.6 * gauss(x - 0.15, 0.2)


class Aberrations(FP_profile):
    """Only the three convolvers under test, plus a Gaussian."""

    def conv_gauss(self):
        sigma = math.radians(GAUSS_FWHM) / (2.0 * math.sqrt(2.0 * math.log(2.0)))
        return numpy.exp(-0.5 * (sigma * self.omega_vals) ** 2).astype(complex)


def fp_profile(twotheta0, convolver, **parameters):
    """The Gaussian convolved with one convolver, on the output grid around the peak."""
    points = 2 * 1024
    p = Aberrations(anglemode="twotheta", oversampling=10)
    p.set_window(twotheta_window_center_deg=twotheta0, twotheta_window_fullwidth_deg=points * STEP,
                 twotheta_output_points=points)
    p.set_parameters(convolver="global", twotheta0_deg=twotheta0, twotheta0=math.radians(twotheta0),
                     diffractometer_radius=1.0, dominant_wavelength=1.5406e-10,
                     **parameters.pop("global", {}))
    if parameters:
        p.set_parameters(convolver=convolver.replace("conv_", ""), **parameters)
    product = p.conv_gauss() * getattr(p, convolver)()
    product[1::2] *= -1  # the origin to the middle of the window
    fine = numpy.fft.irfft(product, n=points * p.oversampling)
    coarse = fine[::p.oversampling]
    centre = points // 2
    assert abs(p.twothetasamples_deg[centre * p.oversampling] - twotheta0) < 1e-9
    return coarse[centre - HALF:centre + HALF + 1]


def exponential_convolution(w, c):
    """The asymmetric profile convolved with the cut exponential kernel, by numpy.convolve."""
    fine = STEP / 100.0
    reach = HALF * 100 + int(abs(c) / fine) + 10
    x = numpy.arange(-reach, reach + 1) * fine
    y = asymmetric(x)
    t = numpy.arange(0, int(math.ceil(abs(c) / fine)) + 1) * fine
    kernel = numpy.where(t < abs(c), numpy.exp(-t / abs(w)), 0.0) / (abs(w) * (1.0 - math.exp(c / w)))
    # Weights of the trapezoid rule over the kernel's samples.
    kernel[0] *= 0.5
    last = int(numpy.nonzero(kernel)[0][-1])
    kernel[last] *= 0.5
    if w > 0:
        # Kernel left of the peak: the value at x takes the profile at x + t.
        out = numpy.convolve(y[::-1], kernel, mode="full")[:len(y)][::-1] * fine
    else:
        out = numpy.convolve(y, kernel, mode="full")[:len(y)] * fine
    centre = reach
    return out[centre - HALF * 100:centre + HALF * 100 + 1:100]


def exponential_transform(wavelength, twotheta0, w, c, L):
    """(1 - e^(c/w)) times the transform of the kernel in s units (1/Angstrom)."""
    to_s = math.cos(math.radians(twotheta0 / 2.0)) * math.pi / (180.0 * wavelength)
    ws = w * to_s
    cs = c * to_s
    norm = 1.0 / (abs(ws) * (1.0 - math.exp(c / w)))
    lo, hi = (cs, 0.0) if w > 0 else (0.0, cs)

    def k(s):
        return norm * math.exp(s / ws)

    options = dict(epsabs=1e-14, epsrel=1e-13, limit=200)
    if L == 0.0:
        re = integrate.quad(k, lo, hi, **options)[0]
        im = 0.0
    else:
        re = integrate.quad(k, lo, hi, weight="cos", wvar=2.0 * math.pi * L, **options)[0]
        im = -integrate.quad(k, lo, hi, weight="sin", wvar=2.0 * math.pi * L, **options)[0]
    scale = 1.0 - math.exp(c / w)
    return re * scale, im * scale


def array(values):
    # Twelve digits are far more than the comparisons need.
    return "{" + ", ".join("%.12g" % v for v in values) + "}"


def main():
    out = []
    out.append("#pragma once")
    out.append("// Generated by tools/gen_aberration_reference.py; do not edit.")
    out.append("// Profiles on a 0.005 deg grid, index HALF at the peak; see the script for their sources.")
    out.append("#include <vector>")
    out.append("namespace ProfilesTest::AberrationReference {")
    out.append(f"inline constexpr double Step = {STEP!r};")
    out.append(f"inline constexpr int Half = {HALF};")
    out.append(f"inline constexpr double GaussFwhm = {GAUSS_FWHM!r};")
    out.append("")
    out.append("// The 0.3 deg Gaussian convolved with one fundamental-parameters term (keyword line).")
    out.append("struct TermCase { const char* name; const char* line; double twoTheta; std::vector<double> y; };")
    out.append("inline const std::vector<TermCase> Terms{")
    cases = []
    for slit in (0.025, 0.06, 0.1):  # box width, degrees
        rad = math.radians(slit)
        cases.append((f"ReceivingSlit{int(round(slit / STEP))}Steps", f"RECEIVINGSLITWIDTH {rad!r}", 40.0,
                      "conv_receiver_slit", dict(slit_width=rad)))
    for twotheta0, w, cut in ((60.0, 0.01, None), (60.0, 0.02, 0.1), (120.0, 0.008, 0.063)):
        mu = math.sin(math.radians(twotheta0)) / (2.0 * math.radians(w))
        params = dict(absorption_coefficient=mu)
        line = f"TRANSPARENCY {mu!r}"
        name = f"Transparency{int(twotheta0)}W{int(round(w * 1000))}"
        if cut is not None:
            t = cut / (2.0 * math.cos(math.radians(twotheta0 / 2.0)) * math.degrees(1.0))
            params["sample_thickness"] = t
            line += f" {t!r}"
            name += f"Cut{int(round(cut / STEP))}"
        cases.append((name, line, twotheta0, "conv_absorption", params))
    for twotheta0, alpha in ((60.0, 1.5), (60.0, 2.5), (120.0, 3.0), (30.0, 1.2)):
        cases.append((f"Equatorial{int(twotheta0)}Alpha{int(alpha * 10)}", f"EQUATORIALDIVERGENCE {alpha!r}",
                      twotheta0, "conv_flat_specimen", {"global": dict(equatorial_divergence_deg=alpha)}))
    for name, line, twotheta0, convolver, params in cases:
        y = fp_profile(twotheta0, convolver, **params)
        out.append(f'    {{"{name}", "{line}", {twotheta0!r},')
        out.append(f"     {array(y)}}},")
    out.append("};")
    out.append("")
    out.append("// The asymmetric profile gauss(x, 0.3) + 0.6 gauss(x - 0.15, 0.2) convolved with the")
    out.append("// exponential kernel of decay width w and cut c (degrees).")
    out.append("struct ExponentialCase { const char* name; double w; double c; std::vector<double> y; };")
    out.append("inline const std::vector<ExponentialCase> Exponentials{")
    for name, w, c in (("NegativeW20Steps", -0.02, 0.1), ("NegativeWPartialStep", -0.013, 0.0937),
                       ("PositiveW20Steps", 0.02, -0.1)):
        out.append(f'    {{"{name}", {w!r}, {c!r}, {array(exponential_convolution(w, c))}}},')
    out.append("};")
    out.append("")
    out.append("// CalculeProfileFT of the exponential kernel: (1 - e^(c/w)) times its transform in s units.")
    out.append("struct TransformCase { double lambda; double twoTheta; double w; double c; double L; double re; "
               "double im; };")
    out.append("inline const std::vector<TransformCase> Transforms{")
    for wavelength in (1.5406, 0.7093):
        for twotheta0 in (30.0, 120.0):
            for w, c in ((0.02, -0.1), (-0.02, 0.1), (-0.05, 0.3)):
                for L in (0.0, 150.0, 1000.0, 4000.0):
                    re, im = exponential_transform(wavelength, twotheta0, w, c, L)
                    out.append(f"    {{{wavelength!r}, {twotheta0!r}, {w!r}, {c!r}, {L!r}, {re!r}, {im!r}}},")
    out.append("};")
    out.append("}  // namespace ProfilesTest::AberrationReference")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
