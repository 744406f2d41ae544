#pragma once
// PENDING: stands in for the `Declaration` record that the variable class
// gains with the variables work (`std::optional<VariableFields> Declaration`
// on Variable). Until then a variable that carries a declaration is a
// PendingDeclaredVariable, and the report and the results records read it
// through DeclarationOf. When Variable has its own field, DeclarationOf
// answers `variable.Declaration` and this class goes.

#include <optional>

#include "language/VariableFields.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Pending {

class PendingDeclaredVariable : public Math::Nodes::Variable {
public:
    using Variable::Variable;
    std::optional<VariableFields> Declaration;  // the declaration record last processed
};

// The declaration record of the variable, or null when it has none.
inline const VariableFields* DeclarationOf(const Math::Nodes::Variable& variable)
{
    const auto* declared = dynamic_cast<const PendingDeclaredVariable*>(&variable);
    return declared != nullptr && declared->Declaration ? &*declared->Declaration : nullptr;
}

}  // namespace Dovrakel::Pending
