#pragma once
// COSINEFOURIER: a cosine series sum_k c_k cos(k x) with x taken as radians as
// it stands (not converted from degrees), the decimal parameters as
// coefficients (a leading text takes no part).

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class CosineFourrier final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
};

}  // namespace Dovrakel::Objects::Functions
