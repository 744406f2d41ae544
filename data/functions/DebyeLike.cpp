/*
 * Declares two decimal parameters and adds the interference term at each point. The wavelength is
 * read from the data carrier at every calculation and not stored here.
 */
#include "data/functions/DebyeLike.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* DebyeLike::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* DebyeLike::ParametersIdentifier() const
{
    static const IdentifierTable table{{"lenght", "w"}};
    return &table;
}

const ParameterTable<BoundEntry>* DebyeLike::ParameterMin() const
{
    // Each entry gives the bound, the parameter index and whether the bound itself is allowed, so
    // both parameters must be strictly above 0.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, false}}};
    return &table;
}

void DebyeLike::VerifyBeforePreCalcule(const DataCarrier& data)
{
    // The formula divides by the wavelength, so 0 would give no usable q.
    if (data.Lambda == 0.0)
        pools()->ErrorsWrite(Line(), 4110, ObjectClass(), "It is necessary a radiation to calcule this function");
}

void DebyeLike::CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const
{
    if (IsCalculeSkipped() || values->size() != 2) return;
    const double lambda = data.Lambda, lenght = (*values)[0], w = (*values)[1];
    ForEachPoint(target, points, [&](double x, double& y) { y += Formulas::DebyeLike(x, lambda, lenght, w); });
}

}  // namespace Dovrakel::Objects::Functions
