/*
 * Sweeps the variables repeatedly, because an expression may need the uncertainty of a variable
 * that comes later in the key order. NaN marks what is still undetermined, and the number of such
 * variables left after a sweep decides whether another one follows.
 */
#include "data/refinement/UncertaintyPropagation.h"

#include <algorithm>
#include <cmath>

#include "language/IPools.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

void PropagateUncertainties(IPools& pools, const std::vector<std::int32_t>& removed)
{
    const auto keys = pools.get_VariableKeys();
    if (!keys) return;
    std::vector<Math::Nodes::Variable*> variables;
    for (const std::int32_t key : *keys)
        if (Math::Nodes::Variable* v = pools.FindVariable(key)) variables.push_back(v);
    const auto isRemoved = [&](const Math::Nodes::Variable& v) {
        return v.get_IsFit() && std::find(removed.begin(), removed.end(), v.Key) != removed.end();
    };

    // The sources found behind each variable serve every later variable.
    const Math::Nodes::Variable::UncertaintyPass pass;

    // Expressions forget the uncertainty of an earlier run.
    for (Math::Nodes::Variable* v : variables)
        if (v->Child || !v->Refine) v->CleanESD();

    // Removed variables keep their NaN on purpose; counted here, they would hold the number above
    // zero and cost a further pass.
    const auto undetermined = [&] {
        std::size_t n = 0;
        for (const Math::Nodes::Variable* v : variables)
            if (std::isnan(v->get_ESD()) && !isRemoved(*v)) ++n;
        return n;
    };
    std::size_t left = undetermined();
    while (left > 0 && !pools.get_IsCancel()) {
        for (Math::Nodes::Variable* v : variables) {
            if (pools.get_IsCancel()) return;
            if (!std::isnan(v->get_ESD()) || isRemoved(*v)) continue;
            if (v->Child)
                v->CalculeESD(nullptr, nullptr, nullptr);
            else
                v->set_ESD(0.0);
        }
        const std::size_t now = undetermined();
        // With 5 undetermined, a pass that leaves 3 is followed by another; if that one leaves 3
        // again, the loop ends.
        if (now >= left) break;  // nothing new was determined
        left = now;
    }
}

}  // namespace Dovrakel::Objects::Refinement
