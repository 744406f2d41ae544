#include "language/nodes/Variable.h"

#include <cmath>
#include <limits>

namespace Dovrakel::Math::Nodes {

Variable::Variable(IPoolNode* pools) : Node(pools) {}

std::string_view Variable::GetTypeName() const { return "Variable"; }

std::string Variable::ToString() const { return "Variable " + Identifier; }

double Variable::get_Value() const
{
    return (IsCalculeDerivative || InDerivative) ? Value + Delta : Value;
}

bool Variable::get_IsFit() const { return !Child && Refine; }

bool Variable::get_IsCalculeDerivative() const { return IsCalculeDerivative; }

void Variable::PreCalculeNode()
{
    // A plain number keeps its value (re-storing the displaced value would move
    // it by Delta). An expression stores its undisplaced value through GetValue.
    if (!Child) return;
    Child->PreCalculeNode();
    Value = std::numeric_limits<double>::quiet_NaN();
    if (!get_IsInternalDependent()) GetValue(nullptr, nullptr, nullptr);
}

double Variable::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                          const CarrierAlias* point)
{
    if (Child) {
        if (!VariablesDependet) return std::numeric_limits<double>::quiet_NaN();
        Value = Child->GetValue(data, reflection, point);
    }
    return get_Value();
}

VariableList Variable::GetVariablesFitDependence() const
{
    VariableList result;
    if (!VariablesDependet) return result;
    for (Variable* w : *VariablesDependet) {
        if (w == nullptr) continue;
        if (w->Child || !w->Refine) {
            VariableList inner = w->GetVariablesFitDependence();
            result.insert(result.end(), inner.begin(), inner.end());
        } else {
            result.push_back(w);
        }
    }
    return result;
}

}  // namespace Dovrakel::Math::Nodes
