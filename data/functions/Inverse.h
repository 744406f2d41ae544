/*
 * Declares a function with one decimal parameter and no state of its own, computed for each point
 * from the coefficient and x alone.
 */
#pragma once
// INVERSE: c / x, one coefficient.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class Inverse final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
