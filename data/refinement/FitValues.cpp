/*
 * Collects the values of the fit variables in the key order of the pools and compares two such
 * lists bit for bit. Without a key snapshot the list is empty.
 */
#include "data/refinement/FitValues.h"

#include <cstring>

#include "language/IPools.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

FitValueList FitValues(IPools& pools)
{
    FitValueList values;
    const auto snapshot = pools.get_VariableKeys();
    if (!snapshot) return values;
    for (const std::int32_t key : *snapshot) {
        const Math::Nodes::Variable* v = pools.FindVariable(key);
        if (v != nullptr && v->get_IsFit()) values.emplace_back(key, v->Value);
    }
    return values;
}

bool SameValueBits(const FitValueList& a, const FitValueList& b)
{
    if (a.size() != b.size()) return false;
    // Comparing bits lets a NaN match an identical NaN, while 0.0 and -0.0 count as different.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || std::memcmp(&a[i].second, &b[i].second, sizeof(double)) != 0) return false;
    return true;
}

}  // namespace Dovrakel::Objects::Refinement
