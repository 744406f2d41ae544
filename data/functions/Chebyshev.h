#pragma once
// CHEBYSHEV: a series of Chebyshev polynomials of the first kind in x mapped
// from the data range onto [-1, 1], the decimal parameters as coefficients
// (a leading text takes no part).

#include <limits>

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class Chebyshev final : public FunctionBase {
public:
    // The coefficients; the data range again only when the data extremes changed.
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    // Nothing at any point, and error 2210 against the coefficient's
    // expression, when a coefficient is NaN.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;

    double xMinData = std::numeric_limits<double>::quiet_NaN();  // x of the data point of smallest x
    double xMaxData = std::numeric_limits<double>::quiet_NaN();  // x of the data point of largest x
    double xSum = std::numeric_limits<double>::quiet_NaN();      // xMaxData + xMinData
    double xRange = std::numeric_limits<double>::quiet_NaN();    // xMaxData - xMinData
};

}  // namespace Dovrakel::Objects::Functions
