#pragma once
// THREEPOLYNOMIALS: a curve of three pieces joined with equal value and slope
// at x0 and at xc: Bc x + f2 sqrt(x) + f3 x^(1/3) + Cc below x0 (flat at y0
// there), the parabola a2 (x - x0)^2 + y0 up to xc, and a parabola of
// curvature a3 beyond. Parameters "f2", "f3", "a2", "x0", "y0", "a3", "xc".

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class ThreePolynomials final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    // Nothing unless there are seven coefficients; Bc and Cc once per call.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
