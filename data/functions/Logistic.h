#pragma once
// LOGISTIC: a step of height imax centred at x0, rising from 0 to imax as
// imax / (1 + exp(-(x - x0)/w)). With four parameters the width is wl left
// of x0 and wr from x0 on; widths of 0, and widths of opposite signs, are
// refused.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class Logistic final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<ValueEntry>* ParameterDeny() const override;
    // Error 2230 for wl and wr of opposite signs.
    void VerifyPreCalcule(const DataCarrier& data) override;
    // Nothing unless there are three or four coefficients.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
