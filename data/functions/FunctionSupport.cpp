/*
 * Holds the syntax tables and the width check shared by the two step functions. Each table is
 * built on the first call and lives until the program ends, so callers may keep the pointer.
 */
#include "data/functions/FunctionSupport.h"

#include "foundation/NumberFormat.h"

namespace Dovrakel::Objects::Functions::StepSyntax {

const SignatureTable* ParametersType()
{
    static const SignatureTable table{
        std::vector<PropertyType>(3, PropertyType::Decimal),
        std::vector<PropertyType>(4, PropertyType::Decimal),
    };
    return &table;
}

const IdentifierTable* ParametersIdentifier()
{
    static const IdentifierTable table{{"x0", "imax", "w"}, {"x0", "imax", "wl", "wr"}};
    return &table;
}

const ParameterTable<ValueEntry>* ParameterDeny()
{
    // Each entry pairs the refused values with a parameter index: w at 2, or wl at 2 and wr at 3.
    static const ParameterTable<ValueEntry> table{
        std::vector<ValueEntry>{{std::vector<double>{0.0}, 2}},
        std::vector<ValueEntry>{{std::vector<double>{0.0}, 2}, {std::vector<double>{0.0}, 3}},
    };
    return &table;
}

void VerifyWidthSigns(const FunctionBase& step)
{
    if (!step.values || step.values->size() != 4) return;
    const double wl = (*step.values)[2], wr = (*step.values)[3];
    // Widths 2 and -1 are reported, -2 and -1 are not. Testing each sign avoids a product, which
    // could underflow to 0 for tiny widths.
    if (!((wl > 0.0 && wr < 0.0) || (wl < 0.0 && wr > 0.0))) return;
    const std::vector<Math::Nodes::Node*> all = CoefficientNodes(step);
    // Indices 2 and 3 name the widths only if nodes and values correspond one to one.
    if (all.size() != 4) return;
    const std::vector<Math::Nodes::Node*> widths{all[2], all[3]};
    using Plinthos::Numbers::Format;
    step.pools()->AddErrorNode(step.TerminalLevel(), step.Line(), 2230, step.ObjectClass(),
                               "Parameters wl (=" + Format(wl, "G3") + ") and wr (=" + Format(wr, "G3") +
                                   ") must have same signs",
                               &widths, false);
}

}  // namespace Dovrakel::Objects::Functions::StepSyntax
