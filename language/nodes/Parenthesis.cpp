/*
 * Gives a parenthesised group its value, from the cache when usable and otherwise from the child.
 */
#include "language/nodes/Parenthesis.h"

#include <cmath>
#include <limits>

namespace Dovrakel::Math::Nodes {

Parenthesis::Parenthesis(IPoolNode* pools) : Node(pools) {}

std::string_view Parenthesis::GetTypeName() const { return "Parenthesis"; }

double Parenthesis::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                             const CarrierAlias* point)
{
    // NaN doubles as the mark of an empty cache, so a NaN result is asked of the child again.
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    if (!Child) return std::numeric_limits<double>::quiet_NaN();
    return Child->GetValue(data, reflection, point);
}

}  // namespace Dovrakel::Math::Nodes
