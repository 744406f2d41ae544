#include "language/math/DiffractionMethods.h"
#include "foundation/Constants.h"

#include "language/math/StruveDifference.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace Dovrakel::Math {

namespace {

using Plinthos::DegToRad;
using Plinthos::NaN;
using Plinthos::RadToDeg;

// Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987) 79–83.
constexpr std::array<double, 6> WidthPolynomial = {1, 2.69269, 2.42843, 4.47163, 0.07842, 1};
constexpr std::array<double, 3> MixingPolynomial = {1.36603, -0.47719, 0.11116};
constexpr std::array<double, 4> GaussianWidthPolynomial = {1, -0.74417, -0.24781, -0.0081};
constexpr std::array<double, 3> LorentzianWidthPolynomial = {0.72928, 0.19289, 0.07783};

constexpr double EightThirds = 2.6666666666666665;

// 2√(ln 2 · π): the Gaussian's π·H/β.
const double GaussBreadthFactor = 2.0 * std::sqrt(std::numbers::ln2 * std::numbers::pi);

} // namespace

std::array<int, 3> DiffractionMethods::NegativeHKL(std::span<const int> hkl)
{
    if (hkl.size() < 3) throw std::out_of_range("NegativeHKL needs three indices");
    return {-hkl[0], -hkl[1], -hkl[2]};
}

// Bragg's law λ = 2 d sin θ. A ratio λ/(2d) above 1 gives NaN (asin outside its domain).
double DiffractionMethods::Calcule2ThetaBragg(double d, double lambda)
{
    return std::asin(lambda / (2.0 * d)) * RadToDeg * 2.0;
}

double DiffractionMethods::CalculeDBragg(double twoTheta, double lambda)
{
    return lambda / (2.0 * std::sin(twoTheta * 0.5 * DegToRad));
}

// Δ2θ = Σ c_i tan^(i−1) θ: c0 cot θ + c1 + c2 tan θ + …; θ in radians.
double DiffractionMethods::ShiftPolynomialTan(std::span<const double> c, double twoTheta)
{
    const double t = std::tan(twoTheta * 0.5 * DegToRad);
    double sum = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i)
        sum += c[i] * std::pow(t, static_cast<double>(i) - 1.0);
    return sum;
}

// Specimen displacement: Δ2θ = −2 s cos θ (rad → degrees), s = displacement / goniometer radius.
// Source: Klug & Alexander, X-ray Diffraction Procedures, 2nd ed. (1974), ch. 5.
double DiffractionMethods::Displacement(double twoTheta, double s)
{
    return std::cos(twoTheta * 0.5 * DegToRad) * (-2.0 * s) * RadToDeg;
}

// Capillary off-centring: asin(L sin 2θ) − asin(V cos 2θ), 2θ in radians, result in radians.
double DiffractionMethods::DisplacementCapillary(double twoTheta, double L, double V)
{
    return std::asin(std::sin(twoTheta) * L) - std::asin(std::cos(twoTheta) * V);
}

// Empirical peak shift of an absorbing capillary; θ in degrees inside the powers.
double DiffractionMethods::ShiftCapillaryMu(double twoTheta, double muR)
{
    const double theta = twoTheta / 2.0;
    return 2.0 * 3.3e-5 * muR * std::pow(theta, 0.0168 * muR * muR + 1.168 - 0.22 * muR) *
           std::pow(90.0 - theta, 0.2054 * muR + 1.155 - 0.00224 * muR * muR);
}

// LP = 2 (1 − K + K cos²2θ cos²2θM) / (8 sin²θ cos θ (1 + cos²2θM)), K = (1 − P)/2;
// P the polarisation fraction, 2θM the monochromator angle.
double DiffractionMethods::LPFactor(double twoTheta, double twoThetaM, double P)
{
    const double K = (1.0 - P) / 2.0;
    const double theta = twoTheta * 0.5 * DegToRad;
    const double c2t = std::cos(twoTheta * DegToRad);
    const double c2m = std::cos(twoThetaM * DegToRad);
    const double s = std::sin(theta);
    return 2.0 * (1.0 - K + K * c2t * c2t * c2m * c2m) / (8.0 * s * s * std::cos(theta) * (1.0 + c2m * c2m));
}

// Absorption factor of the intensity; f = sin θ with a variable (θ-compensating) slit.
//   capillary (Sabine):            cos²θ f A_L + sin²θ A_B
//   symmetric plate, μt finite:    f (1 − exp(−2μt / sin θ))
//   asymmetric, incidence α:       2f / (sin α / sin β + 1), β = 2θ − α
//   asymmetric, μt finite:         2f (1 − exp(−μt (1/sin α + 1/sin β))) / (sin α / sin β + 1)
// Flat-plate forms for a sample of thickness μt; infinitely thick when μt is NaN.
double DiffractionMethods::Absorption(bool variableSlit, double twoTheta, double alpha, double muT, double AL,
                                      double AB)
{
    const double theta = twoTheta * 0.5 * DegToRad;
    const double sinTheta = std::sin(theta);
    const double f = variableSlit ? sinTheta : 1.0;
    if (!std::isnan(AL)) {
        const double cosTheta = std::cos(theta);
        return cosTheta * cosTheta * f * AL + sinTheta * sinTheta * AB;
    }
    if (std::isnan(alpha)) {
        if (std::isnan(muT)) return f;
        return f * (1.0 - std::exp(-2.0 * muT / sinTheta));
    }
    const double sinAlpha = std::sin(alpha * DegToRad);
    const double sinBeta = std::sin((twoTheta - alpha) * DegToRad);
    if (std::isnan(muT)) return 2.0 * f / (sinAlpha / sinBeta + 1.0);
    return 2.0 * f * (1.0 - std::exp(-muT * (1.0 / sinAlpha + 1.0 / sinBeta))) / (sinAlpha / sinBeta + 1.0);
}

// Sabine's capillary coefficients, x = 2μR:
//   A_L = 2 ((I0 − L0)(x) − (I1 − L1)(x) / x),   A_B = (I1 − L1)(4μR) / (2μR).
// Source: Sabine, Hunter, Sabine & Ball, J. Appl. Cryst. 31 (1998) 47–51.
// I − L comes from its integral form (StruveDifference), never as a difference.
// The subtraction in A_L loses about log10(x²/2) digits at large x (4 at μR = 50).
double DiffractionMethods::SabineAL(double muR)
{
    const double x = 2.0 * muR;
    return 2.0 * (StruveDifference::I0MinusL0(x) - StruveDifference::I1MinusL1(x) / x);
}

double DiffractionMethods::SabineAB(double muR)
{
    return StruveDifference::I1MinusL1(4.0 * muR) / (2.0 * muR);
}

// Ellipsoidal preferred orientation: 1 / √((τ² − 1) cos²φ + 1).
double DiffractionMethods::EllipsoidalEquation(double cosPhi, double tau)
{
    return 1.0 / std::sqrt((tau * tau - 1.0) * cosPhi * cosPhi + 1.0);
}

double DiffractionMethods::Ellipsoidal(std::span<const double> cosPhi, double tau)
{
    double sum = 0.0;
    for (double c : cosPhi) sum += EllipsoidalEquation(c, tau);
    return sum / static_cast<double>(cosPhi.size()); // NaN for an empty array
}

// ∫₀¹ dc / √((τ² − 1)c² + 1), the mean over the sphere: asin(s)/s with
// s = √(1 − τ²) below τ = 1, asinh(s)/s with s = √(τ² − 1) above.
double DiffractionMethods::EllipsoidalSphereMean(double tau)
{
    const double t2 = tau * tau;
    if (t2 < 1.0) {
        const double s = std::sqrt(1.0 - t2);
        return std::asin(s) / s;
    }
    if (t2 > 1.0) {
        const double s = std::sqrt(t2 - 1.0);
        return std::asinh(s) / s;
    }
    return t2 == 1.0 ? 1.0 : tau; // τ = ±1, or NaN
}

// March–Dollase: ((r cos φ)² + sin²φ / r)^(−3/2).
// Source: Dollase, J. Appl. Cryst. 19 (1986) 267–272.
double DiffractionMethods::MarchDollaseEquation(double cosPhi, double r)
{
    const double rc = r * cosPhi;
    return std::pow(rc * rc + (1.0 - cosPhi * cosPhi) / r, -1.5);
}

double DiffractionMethods::MarchDollase(std::span<const double> cosPhi, double r)
{
    double sum = 0.0;
    for (double c : cosPhi) sum += MarchDollaseEquation(c, r);
    return sum / static_cast<double>(cosPhi.size()); // NaN for an empty array
}

// H = (Σ a_i HG^(5−i) HL^i)^(1/5), η = Σ b_i (HL/H)^(i+1).
namespace {

// The library's pow, reached through a pointer the compiler cannot see
// through: it would replace pow(x, 2) by x·x, which may differ from the
// library's result in the last bit.
double (*volatile const LibraryPow)(double, double) = static_cast<double (*)(double, double)>(std::pow);

// x to the integer power k as the library's pow gives it: pow(x, 0) is 1 and
// pow(x, 1) is x for every x, NaN included, so only the other powers are taken.
double Power(double x, std::size_t k)
{
    if (k == 0) return 1.0;
    if (k == 1) return x;
    return LibraryPow(x, static_cast<double>(k));
}

} // namespace

std::pair<double, double> DiffractionMethods::psVoigtFWHM(double HG, double HL)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < WidthPolynomial.size(); ++i)
        sum += WidthPolynomial[i] * Power(HG, WidthPolynomial.size() - 1 - i) * Power(HL, i);
    const double H = std::pow(sum, 0.2);
    const double ratio = HL / H;
    double eta = 0.0;
    for (std::size_t i = 0; i < MixingPolynomial.size(); ++i)
        eta += MixingPolynomial[i] * Power(ratio, i + 1);
    return {H, eta};
}

// Integral breadth β = πH / (2√(π ln 2)(1 − η) + 2η), the inverse of the pseudo-Voigt height.
double DiffractionMethods::psVoigtBeta(double HG, double HL)
{
    const auto [H, eta] = psVoigtFWHM(HG, HL);
    return std::numbers::pi * H / (GaussBreadthFactor * (1.0 - eta) + 2.0 * eta);
}

double DiffractionMethods::psVoigtHBeta(double beta, double eta)
{
    return (GaussBreadthFactor * (1.0 - eta) + 2.0 * eta) * beta / std::numbers::pi;
}

// HG = H √(1 − 0.74417η − 0.24781η² − 0.0081η³).
double DiffractionMethods::psVoigtHG(double H, double eta)
{
    return H * std::sqrt(psVoigtHGSquareFraction(eta));
}

// HL = H (0.72928η + 0.19289η² + 0.07783η³).
double DiffractionMethods::psVoigtHL(double H, double eta)
{
    return H * psVoigtHLFraction(eta);
}

double DiffractionMethods::psVoigtHGSquareFraction(double eta)
{
    double sum = 0.0;
    double power = 1.0;
    for (double a : GaussianWidthPolynomial) {
        sum += a * power;
        power *= eta;
    }
    return sum;
}

double DiffractionMethods::psVoigtHLFraction(double eta)
{
    double sum = 0.0;
    double power = eta;
    for (double a : LorentzianWidthPolynomial) {
        sum += a * power;
        power *= eta;
    }
    return sum;
}

double DiffractionMethods::GaussianArea(double x1, double x2, double H)
{
    const double c = 1.6651092223153954 / H;  // 2√(ln 2) / H
    // On one side of the centre the difference of erfc keeps the tails exact.
    if (x1 >= 0.0) return 0.5 * (std::erfc(c * x1) - std::erfc(c * x2));
    if (x2 <= 0.0) return 0.5 * (std::erfc(-c * x2) - std::erfc(-c * x1));
    return 0.5 * (std::erf(c * x2) - std::erf(c * x1));
}

double DiffractionMethods::LorentzArea(double x1, double x2, double H)
{
    // atan a − atan b = atan((a − b) / (1 + ab)) for ab > −1, exact for tails on one side.
    const double a = 2.0 * x2 / H;
    const double b = 2.0 * x1 / H;
    if (a * b > 0.0) return std::atan((a - b) / (1.0 + a * b)) / std::numbers::pi;
    return (std::atan(a) - std::atan(b)) / std::numbers::pi;
}

double DiffractionMethods::CylinderVolume(double h, double d)
{
    return std::numbers::pi * d * d * h / 4.0;
}

// Length of a cylinder (height h, diameter d, r = d/h) along a direction at φ to its axis,
// cos φ = c, and the shape factor K = L / D of the Scherrer equation for that direction, D
// being the apparent size: the volume-weighted mean length of the columns parallel to the
// direction, as 3D/4 is for a sphere. With t = tan φ and k = t/r,
//   D = d G(k) / (π t c),  G = 8/3 − π/(4k)                                        k > 1,
//                          G = 2k acos k + 8/3 − 2.5√(1 − k²) + (1 − k²)^(3/2)/3 − asin(k)/(2k)  k ≤ 1,
// which meet at k = 1 and give D = h on the axis and 8d/(3π) across it. Near the axis the
// second form loses its digits to cancellation; there its series πk − 4k²/3 + k⁴/15 serves.
// A column leaves through the side when t > r, through the end faces otherwise. A negative
// cosine is the same direction reversed. The volume does not enter the column mean.
// Source: Langford & Louër, J. Appl. Cryst. 15 (1982) 20–26 (cylindrical crystallites).
std::pair<double, double> DiffractionMethods::CylinderLengthScherrer(double h, double d, double c, double /*V*/,
                                                                     double r)
{
    c = std::fabs(c);
    if (c > 1.0) c = (c - 1.0 < 1e-12) ? 1.0 : 2.0 - c;
    if (c == 0.0) return {d, 3.0 * std::numbers::pi / 8.0};
    const double t = std::sqrt(1.0 / (c * c) - 1.0);
    if (t == 0.0) return {h, 1.0};
    const double k = t / r;
    const double length = t > r ? d / (t * c) : h / c;
    double g;
    if (k > 1.0) {
        g = EightThirds - std::numbers::pi / (4.0 * k);
    } else if (k < 1e-3) {
        const double k2 = k * k;
        g = std::numbers::pi * k - 4.0 * k2 / 3.0 + k2 * k2 / 15.0;
    } else {
        const double m = 1.0 - k * k;
        g = 2.0 * k * std::acos(k) + EightThirds - 2.5 * std::sqrt(m) + std::pow(m, 1.5) / 3.0 -
            std::asin(k) / (2.0 * k);
    }
    const double apparent = d * g / (std::numbers::pi * t * c);
    return {length, length / apparent};
}

std::optional<std::string_view> DiffractionMethods::GetLaueString(LaueClassCode laue)
{
    static constexpr std::array<std::string_view, 11> Symbols = {
        /*0*/ "-1", /*1*/ "2/m", /*2*/ "mmm", /*3*/ "4/m", /*4*/ "4/mmm", /*5*/ "-3",
        /*6*/ "-3m", /*7*/ "6/m", /*8*/ "6/mmm", /*9*/ "m-3", /*10*/ "m-3m"};
    if (laue >= Symbols.size()) return std::nullopt;
    return Symbols[laue];
}

} // namespace Dovrakel::Math
