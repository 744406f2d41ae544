#pragma once
// What the analytic function classes share besides FunctionBase: the visit
// of every data point and the expression nodes behind their coefficients.

#include <cstddef>
#include <vector>

#include "data/FunctionBase.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Functions {

// Calls add(x, y) for y = target[s][j] and x = xValues[s][j], segment by
// segment and point by point in increasing order.
template <class Add>
void ForEachPoint(Segments& target, const DataPoints& points, Add add)
{
    if (!points.xValues) return;
    const Segments& x = *points.xValues;
    for (std::size_t s = 0; s < x.size() && s < target.size(); ++s)
        for (std::size_t j = 0; j < x[s].size() && j < target[s].size(); ++j) add(x[s][j], target[s][j]);
}

// The value nodes of the decimal parameters in parameter order, the order of
// `values` (a leading text takes no entry).
inline std::vector<Math::Nodes::Node*> CoefficientNodes(const ObjectBase& function)
{
    std::vector<Math::Nodes::Node*> nodes;
    if (!function.Parameters) return nodes;
    for (const auto& parameter : *function.Parameters)
        if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(parameter.get()))
            nodes.push_back(decimal->get_Value());
    return nodes;
}

// The syntax of the two steps FUNCTIONARCTANGENT and LOGISTIC: "x0", "imax",
// "w", or "x0", "imax", "wl", "wr" with different widths left of x0 and from
// x0 on; a width of 0 is refused.
namespace StepSyntax {
const SignatureTable* ParametersType();
const IdentifierTable* ParametersIdentifier();
const ParameterTable<ValueEntry>* ParameterDeny();
// With two widths, error 2230 against both when they have opposite signs
// (a zero or NaN width never triggers it).
void VerifyWidthSigns(const FunctionBase& step);
}  // namespace StepSyntax

}  // namespace Dovrakel::Objects::Functions
