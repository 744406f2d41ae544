/*
 * Adds the three-piece curve to each data point, after solving for the constants that join the
 * pieces. The seven decimals are used by position.
 */
#include "data/functions/ThreePolynomials.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* ThreePolynomials::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>(7, PropertyType::Decimal)};
    return &table;
}

const IdentifierTable* ThreePolynomials::ParametersIdentifier() const
{
    // The names must stay in the order in which CalculeYc fills p from c[0] to c[6].
    static const IdentifierTable table{{"f2", "f3", "a2", "x0", "y0", "a3", "xc"}};
    return &table;
}

void ThreePolynomials::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped() || values->size() != 7) return;
    const std::vector<double>& c = *values;
    const Formulas::ThreePolynomialsParameters p{c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
    // The join depends on the parameters but not on x, so one solution serves the whole loop.
    const Formulas::ThreePolynomialsJoin join = Formulas::ThreePolynomialsConstants(p);
    ForEachPoint(target, points, [&](double x, double& y) { y += Formulas::ThreePolynomials(x, p, join); });
}

}  // namespace Dovrakel::Objects::Functions
