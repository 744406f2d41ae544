/*
 * Adds a single coefficient divided by x to every point.
 */
#include "data/functions/Inverse.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* Inverse::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal}};
    return &table;
}

void Inverse::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    // front() needs at least one coefficient, which the signature of one decimal asks for; it is
    // read once for all points.
    const double c = values->front();
    ForEachPoint(target, points, [&](double x, double& y) { y += Formulas::Inverse(c, x); });
}

}  // namespace Dovrakel::Objects::Functions
