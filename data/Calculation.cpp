#include "data/Calculation.h"

#include <cmath>

#include "data/DataXYE.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects {

Calculation::Calculation(const ObjectFields& record) : Pools(record.Pools)
{
    Process(record);
}

void Calculation::Process(const ObjectFields& record)
{
    if (record.Pools) Pools = record.Pools;
    Record = record;
}

void Calculation::Reset()
{
    ObjectFields empty;
    empty.Pools = Pools;
    Record = empty;
}

void Calculation::PreCalculeNode() {}

void Calculation::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*) {}

bool Calculation::Calcule(const std::vector<std::shared_ptr<Data::DataXYE>>& experimentals, char)
{
    if (Pools && Pools->get_IsCancel()) return true;
    if (experimentals.empty()) return true;
    // No pattern can be calculated yet: the fit figures stay NaN.
    Chi2 = std::numeric_limits<double>::quiet_NaN();
    return false;
}

void Calculation::CalculeESD()
{
    if (!Pools) return;
    std::vector<Math::Nodes::Variable*> variables;
    for (const auto& [key, variable] : Pools->VariablesRead())
        if (variable) variables.push_back(variable);

    // Expressions forget the uncertainty of the last run; refinable plain
    // numbers keep the one their refinement gave them.
    for (Math::Nodes::Variable* v : variables)
        if (v->Child || !v->Refine) v->CleanESD();

    // Propagate in passes until every uncertainty is known. A pass that
    // determines nothing new ends the loop: an expression that stays NaN
    // would otherwise repeat the same pass forever.
    std::size_t undetermined = variables.size() + 1;
    while (!Pools->get_IsCancel()) {
        std::size_t left = 0;
        for (Math::Nodes::Variable* v : variables)
            if (std::isnan(v->get_ESD())) ++left;
        if (left == 0 || left >= undetermined) break;
        undetermined = left;
        for (Math::Nodes::Variable* v : variables) {
            if (Pools->get_IsCancel()) return;
            if (!std::isnan(v->get_ESD())) continue;
            if (v->Child)
                v->CalculeESD(nullptr, nullptr, nullptr);
            else
                v->set_ESD(0.0);
        }
    }
}

}  // namespace Dovrakel::Objects
