#pragma once
// Stateless diffraction formulas: Bragg's law, peak shifts, Lorentz–polarisation,
// absorption, preferred orientation, area-normalised peak shapes, pseudo-Voigt widths,
// cylindrical crystallites and the Laue-class symbols. Angles in degrees unless noted.

#include "language/math/CrystalCodes.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace Dovrakel::Math {

class DiffractionMethods {
public:
    DiffractionMethods() = delete;

    // Geometry of the reflection.
    static std::array<int, 3> NegativeHKL(std::span<const int> hkl); // throws std::out_of_range below 3
    static double Calcule2ThetaBragg(double d, double lambda);
    static double CalculeDBragg(double twoTheta, double lambda);

    // Peak-position shifts (degrees 2θ unless noted).
    static double ShiftPolynomialTan(std::span<const double> c, double twoTheta);
    static double Displacement(double twoTheta, double s);
    static double DisplacementCapillary(double twoTheta, double L, double V); // 2θ and result in radians
    static double ShiftCapillaryMu(double twoTheta, double muR);

    // Intensity factors.
    static double LPFactor(double twoTheta, double twoThetaM, double P);
    static double Absorption(bool variableSlit, double twoTheta, double alpha, double muT, double AL, double AB);
    static double SabineAL(double muR);
    static double SabineAB(double muR);

    // Preferred orientation.
    static double EllipsoidalEquation(double cosPhi, double tau);
    static double Ellipsoidal(std::span<const double> cosPhi, double tau);
    // The mean of EllipsoidalEquation over the sphere (1 at τ = 1).
    static double EllipsoidalSphereMean(double tau);
    static double MarchDollaseEquation(double cosPhi, double r);
    static double MarchDollase(std::span<const double> cosPhi, double r);

    // Peak shapes of area 1 and full width at half maximum H; x from the peak
    // centre. Inline: a pattern evaluates them once per point and peak.
    // G(x) = (2√(ln 2/π) / H) exp(−4 ln 2 (x/H)²).
    static double Gaussian(double x, double H) { return GaussianAt(x / H, 0.9394372786996513 / H); }
    // L(x) = (2/(πH)) / (1 + 4 (x/H)²).
    static double Lorentz(double x, double H) { return LorentzAt(x / H, 0.6366197723675814 / H); }
    // The same shapes at q = x/H, given their heights over the width
    // (2√(ln 2/π)/H and 2/(πH)): the points of one peak share those.
    static double GaussianAt(double q, double height)
    {
        // Far in the tails exp underflows to 0 through the library's slow
        // error path; below -746 its result is exactly 0, answered directly.
        const double a = -2.772588722239781 * q * q;
        return height * (a < -746.0 ? 0.0 : std::exp(a));
    }
    static double LorentzAt(double q, double height) { return height / (1.0 + 4.0 * q * q); }

    // The areas of G and L between the offsets x1 ≤ x2 from the centre:
    // ½ (erf(c x2) − erf(c x1)) with c = 2√(ln 2)/H, and (atan(2x2/H) − atan(2x1/H))/π.
    // Both sides of the centre are taken apart, so that a tail far from it
    // keeps its digits.
    static double GaussianArea(double x1, double x2, double H);
    static double LorentzArea(double x1, double x2, double H);

    // Thompson–Cox–Hastings pseudo-Voigt relations. psVoigtFWHM answers (H, η).
    static std::pair<double, double> psVoigtFWHM(double HG, double HL);
    static double psVoigtBeta(double HG, double HL);
    static double psVoigtHBeta(double beta, double eta);
    static double psVoigtHG(double H, double eta);
    static double psVoigtHL(double H, double eta);
    // The inverse approximations' polynomials: HG = H √s(η) and HL = H t(η).
    static double psVoigtHGSquareFraction(double eta);
    static double psVoigtHLFraction(double eta);

    // Cylindrical crystallites of height h and diameter d. CylinderLengthScherrer answers
    // (L, K): the length through the centre along the direction with cos φ = c to the axis,
    // and K = L / D, D the apparent size (the mean column length) along that direction.
    static double CylinderVolume(double h, double d);
    static std::pair<double, double> CylinderLengthScherrer(double h, double d, double c, double V, double r);

    // Laue-class symbol; no value for a code outside 0 … 10.
    static std::optional<std::string_view> GetLaueString(LaueClassCode laue);
};

} // namespace Dovrakel::Math
