#pragma once
// POLYNOMIALFRACTION: sum_(k>=1) c_k (x - c_0)^(1/k), the first decimal a shift of x.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class PolynomialFraction final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    // Nothing with fewer than two coefficients.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
