#pragma once
// A declared variable of the script: an expression node that holds either a
// plain number (Value) or an expression (a root node in Child), optionally
// restrained by a minimum and a maximum expression. It is kept in the run
// state's table under Key and shared by every expression that names it.
//
// A plain number marked "@", and every hidden variable ("$n"), is refinable:
// the refinement engine moves it through the hooks below (CalculeDeltaDerivative,
// UpdateDeltaCommon, RestoreOldValue). A variable with an expression is never
// refinable; its value follows from the variables it depends on.

#include <any>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/Error.h"
#include "language/VariableFields.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class Variable : public Node {
public:
    // The lowest finite double: no saved value in OldValue.
    static constexpr double NoOldValue = std::numeric_limits<double>::lowest();

    // A bare variable of a run state (Value NaN, OldValue the sentinel,
    // FixedStep NaN); the caller fills it.
    explicit Variable(IPoolNode* pools);
    // The builder's construction: run state and line from the record, then
    // Process(record). The builder sets Key afterwards.
    explicit Variable(const VariableFields& record);

    // ---- own fields ----
    bool Refine = false;                  // declared refinable ("@" or a hidden variable)
    std::string Identifier;               // the name as declared; "$n" for a hidden variable
    std::unique_ptr<Node> Min;            // root of the minimum restraint, or none
    std::unique_ptr<Node> Max;            // root of the maximum restraint, or none
    std::optional<Dovrakel::Error> Error;  // attached while refining, read by the refinement engine
    double OldValue = NoOldValue;         // value before the last refinement step
    double FixedStep = std::numeric_limits<double>::quiet_NaN();  // not NaN: the engine imposed Delta
    double LastStep = 0.0;                // the step last applied
    double ProblemCount = 0.0;            // the refinement engine's own counter
    int32_t Key = 0;                      // key in the run state's table
    bool OutOfLimits = false;             // an evaluation found the value outside a restraint
    bool IsCalculeDerivative = false;     // displaced by Delta for a refinement derivative
    bool AtLimit = false;                 // the last step was stopped at a restraint
    std::optional<VariableFields> Declaration;  // the declaration record last processed

    // The variable's own lock, held by the run state while it evaluates the
    // variable (re-entrant: an evaluation may come back to the same variable).
    mutable std::recursive_mutex Lock;

    // ---- node operations ----
    std::string_view GetTypeName() const override;
    // "Variable " followed by Identifier.
    std::string ToString() const override;

    // Value plus the step while displaced (Displacement).
    double get_Value() const override;
    // Refinable: a plain number declared refinable.
    bool get_IsFit() const override;
    bool get_IsCalculeDerivative() const override;
    bool get_IsDependentOtherInternalVariable() const override;
    // True for a plain number (no expression).
    bool get_IsJustAVariableDecimal() const override;
    // Identifier begins with "$".
    bool get_IsImplicit() const;

    // With an expression: the expression pre-calculates, then Value := NaN
    // and, unless a context is needed, Value := the undisplaced value.
    // A plain number keeps its value.
    void PreCalculeNode() override;
    // The value, tested against the restraints: a violation is reported
    // (3110 through the node-error report), not clamped; a minimum above the
    // maximum records 2500 and answers NaN.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // Fills VariablesDependet once: the expression's variables, those of the
    // restraints, and their transitive closure; records 3320 for a variable
    // that depends on itself, 2100 for a restraint over a hidden variable.
    void ProcessDependence() override;

    // Uncertainty: with an expression, the forward-difference rule over its
    // sources; a plain number only turns a NaN uncertainty into 0.
    void CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // A variable with an uncertainty is one source (queued once); otherwise
    // its expression is asked.
    void GetNodeWithESD(NodeQueue& queue) override;
    // The derivative step: 1e-4 of the value (1e-9 or 1e-6 near zero), kept
    // from crossing a restraint. An imposed step (FixedStep) is only turned.
    void CalculeDeltaDerivative(bool backward) override;
    // A plain variable keeps its uncertainty; an expression forgets it.
    void CleanESD() override;
    // With resolve and a hidden variable: its value text; otherwise the
    // declaration text.
    std::string GetNodeString(bool resolve) override;
    // 0 for another variable of the same name (any letter case), else by value.
    int CompareTo(const std::any& other) const override;

    // ---- declaration ----
    // Takes a declaration record: value or expression, uncertainty, restraints.
    // An unchanged record is skipped; an unchanged value text keeps the
    // current (possibly refined) value.
    void Process(const VariableFields& record);
    using Node::Process;

    // The refinable variables behind this one, depth first in list order,
    // duplicates kept.
    VariableList GetVariablesFitDependence() const;

    // The restraint checks made once after the initial calculation.
    void RestrictionVerify();

    // ---- refinement hooks ----
    // Applies a refinement step, stopping at a restraint (AtLimit, LastStep).
    void UpdateDeltaCommon(double step);
    // Puts back the value saved in OldValue and clears OutOfLimits.
    void RestoreOldValue();

    // ---- text forms ----
    // "implicit" for a hidden variable, else the identifier in quotation marks.
    std::string IdentifierToTerminal() const;
    // Variable "a" = 5 (line 3); the value (G5) only when it is known.
    std::string ToStringWithValueLine() const;

    // ---- static checks ----
    // Whether a statement begins with the name of a declared variable (letter
    // case significant).
    static bool IsWordVariable(const std::string& word, IPoolNode& pools);
    // Records 1241 for every declared identifier that is reserved: internal
    // identifiers, reserved words, constants, enumerator words, class words.
    // Answers the number of records.
    static int32_t VerifyInternalIdentfiers(const std::vector<VariableFields>& records, IPoolNode& pools);

private:
    // The step in force on the calling thread: an open ThreadDisplacement of
    // this variable, else Delta while IsCalculeDerivative or InDerivative.
    bool Displacement(double& step) const;
    bool AnyDependenceDisplaced() const;
    void AppendRestraintDependences(Node& restraint, const char* which);
    void WriteError(int32_t code, const std::string& detail);
};

}  // namespace Dovrakel::Math::Nodes
