/*
 * Adds the inverse-polynomial background to each data point, passing the whole coefficient list to
 * Formulas. The signature accepts two decimals or more.
 */
#include "data/functions/PolynomialInverse.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* PolynomialInverse::ParametersType() const
{
    // Static, because the caller receives a bare pointer that must outlive this call.
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal, PropertyType::MoreOfLast}};
    return &table;
}

void PolynomialInverse::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped() || values->size() < 2) return;
    const std::vector<double>& c = *values;
    ForEachPoint(target, points, [&](double x, double& y) { Formulas::AddPolynomialInverse(y, c, x); });
}

}  // namespace Dovrakel::Objects::Functions
