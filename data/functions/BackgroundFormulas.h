#pragma once
// The closed formulas of the analytic background functions, per point, as
// free functions of their coefficients. The function classes derive their
// constants once per pre-calculation and call these per point; nothing here
// guards a formula's domain (x = 0 in an inverse power, a negative base
// under a fractional power, a zero data range give the infinities and NaNs
// of IEEE arithmetic).
//
// Series are accumulated into the caller's value one term at a time, in
// increasing order, so a point receives exactly the additions of the sum.

#include <cstddef>
#include <span>

#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Functions::Formulas {

// x of the data range [xMin, xMax] mapped onto [-1, 1]: (2x - (xMax + xMin)) / (xMax - xMin).
double CenteredAbscissa(double x, double xSum, double xRange);

// y += sum_k c_k T_k(t), T the Chebyshev polynomials of the first kind by the
// recurrence T_0 = 1, T_1 = t, T_k = 2t T_(k-1) - T_(k-2); `work` holds at
// least c.size() entries and receives T_0 ... T_(n-1).
void AddChebyshev(double& y, std::span<const double> c, double t, std::span<double> work);
// The same sum with the same operations in the same order, the recurrence
// kept in registers: the per-point form of a whole pattern.
void AddChebyshev(double& y, std::span<const double> c, double t);

// AddChebyshev at every point of a run of points, y[j] receiving the sum at
// CenteredAbscissa(x[j], xSum, xRange) with the same operations in the same
// order as point by point; the points are taken two at a time, one in each
// lane of a register. y and x have the same length.
void AddChebyshevRun(std::span<double> y, std::span<const double> x, std::span<const double> c, double xSum,
                     double xRange);

// The polynomials T_0 ... T_(n-1) of AddChebyshevRun at every point of a run
// (n per point: those of two points side by side, a last odd point's apart),
// by the same operations: a table that does not depend on the coefficients.
void ChebyshevPolynomials(std::span<double> table, std::span<const double> x, std::size_t n, double xSum,
                          double xRange);
// AddChebyshevRun from a table of ChebyshevPolynomials of c.size() per point:
// every point receives the same terms c_k T_k in the same order, to the bit.
void AddChebyshevTerms(std::span<double> y, std::span<const double> table, std::span<const double> c);

// y[j] += sum_k f_k T_k at every point of a run, f_k the factors of the
// polynomials, from a table of ChebyshevPolynomials of n per point (n at
// least f.size()) or (the Run form) by the same recurrence: a factor of 0
// adds nothing, the others are added in increasing k. Both give the same bits.
void AddChebyshevBasisTerms(std::span<double> y, std::span<const double> table, std::size_t n,
                            std::span<const double> f);
void AddChebyshevBasisRun(std::span<double> y, std::span<const double> x, std::span<const double> f, double xSum,
                          double xRange);

// y += sum_k c_k cos(k x), x taken as radians as it stands.
void AddCosineFourier(double& y, std::span<const double> c, double x);

// c / x.
double Inverse(double c, double x);

// y += sum_(k>=1) c_k / (x - c_0)^k; nothing with fewer than two entries.
void AddPolynomialInverse(double& y, std::span<const double> c, double x);

// y += sum_(k>=1) c_k (x - c_0)^(1/k); nothing with fewer than two entries.
void AddPolynomialFraction(double& y, std::span<const double> c, double x);

// Scattering vector q = 4 pi sin(theta) / lambda of the angle x = 2 theta in degrees.
double ScatteringVector(double x, double lambda);

// w sin(q L) / q: the interference term of a pair of scatterers at distance
// L (Debye scattering equation, one distance).
double DebyeLike(double x, double lambda, double lenght, double w);

// Parameters of the normal distribution of ln x.
struct LogNormalParameters {
    double muLn = 0.0;
    double sigmaLn = 0.0;
};

// The ln-space parameters of the log-normal distribution whose mean is mu and
// standard deviation sigma: sigmaLn^2 = ln((sigma/mu)^2 + 1), muLn = ln mu - sigmaLn^2 / 2.
LogNormalParameters LogNormalFromMeanDeviation(double mu, double sigma);

// The log-normal probability density exp(-(ln x - muLn)^2 / (2 sigmaLn^2)) / (sigmaLn sqrt(2 pi) x);
// 0 at x = 0.
double LogNormal(double x, const LogNormalParameters& p);

// The width of a two-sided step or peak: wl left of x0, wr from x0 on.
double SideWidth(double x, double x0, double wl, double wr);

// A step of height imax centred at x0 rising from 0: imax (atan((x - x0)/w) / pi + 1/2).
double ArctangentStep(double x, double x0, double imax, double w);

// A logistic step: imax / (1 + exp(-(x - x0)/w)).
double LogisticStep(double x, double x0, double imax, double w);

// The area-normalised pseudo-Voigt inten (eta L(dx, H) + (1 - eta) G(dx, H)).
// Inline: a pattern evaluates it once per point and peak.
inline double PseudoVoigt(double dx, double inten, double fwhm, double eta)
{
    using Math::DiffractionMethods;
    return (eta * DiffractionMethods::Lorentz(dx, fwhm) + (1.0 - eta) * DiffractionMethods::Gaussian(dx, fwhm)) *
           inten;
}

// Scale factors of the two halves of a split pseudo-Voigt of widths
// fwhm (1 - mu) and fwhm (1 + mu), chosen so that the halves meet at x0 and
// the area stays inten.
struct SplitFactors {
    double factorLeft = 1.0;
    double factorRight = 1.0;
};
SplitFactors SplitPseudoVoigtFactors(double fwhm, double eta, double mu);

// The split pseudo-Voigt at x: width fwhm (1 + mu) and factorRight for x > x0,
// width fwhm (1 - mu) and factorLeft for x <= x0.
double SplitPseudoVoigt(double x, double x0, double inten, double fwhm, double eta, double mu,
                        const SplitFactors& factors);

// The three-piece curve: y = Bc x + f2 sqrt(x) + f3 x^(1/3) + Cc below x0
// (value y0 and slope 0 at x0), a2 (x - x0)^2 + y0 up to xc, and beyond xc
// the parabola a3 x^2 + ... that continues it with equal value and slope.
struct ThreePolynomialsParameters {
    double f2 = 0.0, f3 = 0.0, a2 = 0.0, x0 = 0.0, y0 = 0.0, a3 = 0.0, xc = 0.0;
};
struct ThreePolynomialsJoin {
    double Bc = 0.0;
    double Cc = 0.0;
};
ThreePolynomialsJoin ThreePolynomialsConstants(const ThreePolynomialsParameters& p);
double ThreePolynomials(double x, const ThreePolynomialsParameters& p, const ThreePolynomialsJoin& join);

}  // namespace Dovrakel::Objects::Functions::Formulas
