#pragma once
// A function that is a sum of fixed curves, each times one of its
// coefficients: y(x) = sum_k values[k] B_k(x), the curves B_k depending on the
// points and the data range alone, never on a coefficient. Between two sets of
// coefficients such a function changes by sum_k (c'_k - c_k) B_k(x): only the
// curves whose coefficient moved, which a derivative row forms without
// summing the whole series at both steps.

#include <span>

namespace Dovrakel::Objects::Functions {

class BasisSeries {
public:
    virtual ~BasisSeries() = default;

    // y[j] += sum_k factors[k] B_k(x[j]) over a run of points (y and x of one
    // length), with the curves of the last pre-calculation and one factor per
    // coefficient; a factor of 0 adds nothing. Nothing when the function would
    // add nothing (a cancelled run, no coefficients).
    virtual void AddBasis(std::span<double> y, std::span<const double> x, std::span<const double> factors) const = 0;
};

}  // namespace Dovrakel::Objects::Functions
