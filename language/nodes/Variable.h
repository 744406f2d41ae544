#pragma once
// A declared variable of the script: an expression node that holds either a
// plain number (Value) or an expression (a root node in Child), kept in the
// run state's table under Key and shared by every expression that names it.
// This is the base the run state works with; the declaration processing,
// restraints, dependence closure, text forms and refinement hooks are added
// by the variables work on top of it.

#include <mutex>
#include <optional>
#include <string>

#include "language/Error.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class Variable : public Node {
public:
    explicit Variable(IPoolNode* pools);

    bool Refine = false;                 // declared refinable ("@" or a hidden variable)
    std::string Identifier;              // the name as declared; "$n" for a hidden variable
    int32_t Key = 0;                     // key in the run state's table
    bool IsCalculeDerivative = false;    // displaced by Delta for a refinement derivative
    std::optional<Dovrakel::Error> Error;         // attached while refining, read by the refinement engine

    // The variable's own lock, held by the run state while it evaluates the
    // variable (re-entrant: an evaluation may come back to the same variable).
    mutable std::recursive_mutex Lock;

    std::string_view GetTypeName() const override;
    std::string ToString() const override;

    // Value + Delta while displaced (IsCalculeDerivative or InDerivative).
    double get_Value() const override;
    // Refinable: a plain number declared refinable.
    bool get_IsFit() const override;
    bool get_IsCalculeDerivative() const override;

    // With an expression: the expression pre-calculates, then Value := NaN and,
    // unless a context is needed, Value := GetValue(). A plain number keeps its value.
    void PreCalculeNode() override;
    // With an expression: its value (stored in Value; NaN before the
    // dependence pass), else the plain value; both through get_Value.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;

    // The refinable variables behind this one, depth first in list order,
    // duplicates kept: every w of VariablesDependet that is refinable, or w's
    // own refinable variables when w has an expression or is not refinable.
    VariableList GetVariablesFitDependence() const;
};

}  // namespace Dovrakel::Math::Nodes
