#pragma once
// FUNCTION: a free expression of the abscissa x, added at every data point.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class Function final : public FunctionBase {
public:
    // x, the data extremes, variables and refinable variables; no peak quantity.
    const DependenceMask& Dependences() const override;
    // Exactly one expression.
    const SignatureTable* ParametersType() const override;
    // target[s][j] += the expression at X = xValues[s][j] (XL NaN, no profile).
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
