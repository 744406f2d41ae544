#pragma once
// The figures of merit of a finished refinement over the flat observed and
// calculated intensities and their weights (N points, P refinable variables):
//     ssr  = sum w (yo - yc)^2
//     chi2 = ssr / (N - P)                        (reduced chi-square)
//     Rwp  = sqrt(ssr / sum w yo^2)               (weighted profile R factor)
//     Rexp = sqrt((N - P) / sum w yo^2)           (expected R factor)
//     r2   = 1 - ssr / sum w (yo - ybar)^2,  ybar = sum w yo / sum w
// (Young, The Rietveld Method, ch. 1; the coefficient of determination with
// weights). Rwp and Rexp are fractions, not percentages.

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace Dovrakel::Objects::Refinement {

struct FitFactors {
    double ssr = std::numeric_limits<double>::quiet_NaN();
    double chi2 = std::numeric_limits<double>::quiet_NaN();
    double rwp = std::numeric_limits<double>::quiet_NaN();
    double rexp = std::numeric_limits<double>::quiet_NaN();
    double r2 = std::numeric_limits<double>::quiet_NaN();
};

// The factors over the points of yo; yc and w are at least as long. Points of
// zero weight count in N. N - P = 0 gives chi2 +inf (NaN when ssr is 0) and
// Rexp 0; a NaN intensity or weight makes the sums NaN.
FitFactors CalculeFactors(std::span<const double> yo, std::span<const double> yc, std::span<const double> w,
                          std::int32_t fitVariables);

// "Statistical factors: Chi2 {0} | r2 {1} | Rexp {2} | Rwp {3} | ssr {4}".
std::string TextFactors(const FitFactors& factors);

}  // namespace Dovrakel::Objects::Refinement
