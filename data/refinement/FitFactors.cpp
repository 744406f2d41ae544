/*
 * Computes the agreement between observed and calculated intensities in two passes, the first for
 * the weighted mean and the second for the sums around it, and formats the result as one line of
 * text.
 */
#include "data/refinement/FitFactors.h"

#include <cmath>

#include "foundation/NumberFormat.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::Format;

FitFactors CalculeFactors(std::span<const double> yo, std::span<const double> yc, std::span<const double> w,
                          std::int32_t fitVariables)
{
    FitFactors f;
    const std::size_t n = yo.size();
    double sumW = 0.0;
    double sumWYo = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sumW += w[i];
        sumWYo += w[i] * yo[i];
    }
    const double mean = sumWYo / sumW;
    double ssr = 0.0;
    double s = 0.0;  // sum w yo^2
    double t = 0.0;  // sum w (yo - mean)^2
    // With yo = {1, 3}, yc = {1, 2} and unit weights, the mean is 2, ssr 1, s 10 and t 2, so r2 is
    // 0.5 and Rwp about 0.316.
    for (std::size_t i = 0; i < n; ++i) {
        const double r = yo[i] - yc[i];
        const double d = yo[i] - mean;
        ssr += w[i] * r * r;
        s += w[i] * yo[i] * yo[i];
        t += w[i] * d * d;
    }
    // The count is made signed before the subtraction, as an unsigned difference could wrap
    // around.
    const double freedom = static_cast<double>(static_cast<std::int64_t>(n) - fitVariables);
    f.ssr = ssr;
    f.r2 = 1.0 - ssr / t;
    f.rwp = std::sqrt(ssr / s);
    f.rexp = std::sqrt(freedom / s);
    f.chi2 = ssr / freedom;
    return f;
}

std::string TextFactors(const FitFactors& f)
{
    return "Statistical factors: Chi2 " + Format(f.chi2, "F3") + " | r2 " + Format(f.r2, "F5") + " | Rexp " +
           Format(f.rexp, "F4") + " | Rwp " + Format(f.rwp, "F4") + " | ssr " + Format(f.ssr, "G6");
}

}  // namespace Dovrakel::Objects::Refinement
