/*
 * Adds a sum of fractional powers of the shifted x at each data point, leaving the formula itself
 * to Formulas. The signature accepts two decimals or more.
 */
#include "data/functions/PolynomialFraction.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* PolynomialFraction::ParametersType() const
{
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal, PropertyType::MoreOfLast}};
    return &table;
}

void PolynomialFraction::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    // A single coefficient is only the shift and carries no term to add.
    if (IsCalculeSkipped() || values->size() < 2) return;
    const std::vector<double>& c = *values;
    ForEachPoint(target, points, [&](double x, double& y) { Formulas::AddPolynomialFraction(y, c, x); });
}

}  // namespace Dovrakel::Objects::Functions
