/*
 * Adds a power series in x to the target curve. PreCalcule must run first, since it stores the
 * data range that CalculeYc uses to map x when the one boolean property is true. NewUnderParent
 * gives only that property's default, from the kind of parent.
 */
#include "data/Polynomial.h"

#include <cmath>

#include "language/objects/PropertyBoolean.h"

namespace Dovrakel::Objects::Functions {

const std::vector<PropertyType>* Polynomial::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Boolean};
    return &types;
}

const std::vector<std::string>* Polynomial::PropertyNames() const
{
    static const std::vector<std::string> names{"CenteredInMiddle"};
    return &names;
}

const std::vector<ValueEntry>* Polynomial::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{{true, CenteredInMiddle}};
    return &defaults;
}

void Polynomial::NewUnderParent(bool parentIsExperimental)
{
    Properties.at(CenteredInMiddle)->SetDefault(parentIsExperimental);
}

bool Polynomial::IsCentered() const
{
    // The unchecked cast relies on PropertiesType declaring this slot Boolean.
    return static_cast<const PropertyBoolean&>(*Properties.at(CenteredInMiddle)).get_Value();
}

void Polynomial::PreCalcule(const DataCarrier& data, const DataPoints& points)
{
    FunctionBase::PreCalcule(data, points);
    xMinData = data.XMin.X;
    xMaxData = data.XMax.X;
    xSum = xMaxData + xMinData;
    xRange = xMaxData - xMinData;
}

void Polynomial::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped() || !points.xValues) return;
    const std::vector<double>& c = *values;
    const bool centered = IsCentered();
    const Segments& x = *points.xValues;
    for (std::size_t s = 0; s < x.size() && s < target.size(); ++s) {
        for (std::size_t j = 0; j < x[s].size(); ++j) {
            // Centred: the data range [xMin, xMax] mapped onto [-1, 1].
            const double t = centered ? (2.0 * x[s][j] - xSum) / xRange : x[s][j];
            // For x from 10 to 20 and coefficients 1, 2, 3, the centred x = 20 gives t = (40 - 30)
            // / 10 = 1 and adds 6; at x = 15, t = 0 and pow(0, 0) = 1 keeps the constant term.
            for (std::size_t k = 0; k < c.size(); ++k)
                target[s][j] += c[k] * std::pow(t, static_cast<double>(k));
        }
    }
}

}  // namespace Dovrakel::Objects::Functions
