/*
 * Adds the value of one free expression to the background: the signature asks for a single
 * decimal, and CalculeYc evaluates that parameter's node afresh for each abscissa.
 */
#include "data/backgrounds/Function.h"

#include "language/CarrierAlias.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Functions {

const DependenceMask& Function::Dependences() const
{
    static constexpr DependenceMask mask{true, false, false, false, false, false, true, true, true};
    return mask;
}

const SignatureTable* Function::ParametersType() const
{
    static const SignatureTable table{Signature{{PropertyType::Decimal}}};
    return &table;
}

void Function::CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const
{
    if (!Parameters || Parameters->empty() || !points.xValues) return;
    const auto* parameter = dynamic_cast<const PropertyDecimal*>(Parameters->front().get());
    Math::Nodes::Node* node = parameter != nullptr ? parameter->get_Value() : nullptr;
    // A parameter that is not a decimal, or has no node, adds nothing, just as missing abscissae
    // do above.
    if (node == nullptr) return;
    const Segments& x = *points.xValues;
    // Bounded by both shapes, so a shorter target is not indexed past its end.
    for (std::size_t s = 0; s < x.size() && s < target.size(); ++s) {
        for (std::size_t j = 0; j < x[s].size() && j < target[s].size(); ++j) {
            const Math::CarrierAlias point(nullptr, x[s][j]);
            target[s][j] += node->GetValue(&data, nullptr, &point);
        }
    }
}

}  // namespace Dovrakel::Objects::Functions
