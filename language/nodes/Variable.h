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
#include <atomic>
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
    // (A script may declare a million variables: the fields are laid out
    // without gaps, and what few variables have is allocated when they have it.)
    std::string Identifier;               // the name as declared; "$n" for a hidden variable
    std::unique_ptr<Node> Min;            // root of the minimum restraint, or none
    std::unique_ptr<Node> Max;            // root of the maximum restraint, or none
    // Attached while refining, read by the refinement engine; none otherwise.
    std::unique_ptr<Dovrakel::Error> Error;
    double OldValue = NoOldValue;         // value before the last refinement step
    double FixedStep = std::numeric_limits<double>::quiet_NaN();  // not NaN: the engine imposed Delta
    double LastStep = 0.0;                // the step last applied
    double ProblemCount = 0.0;            // the refinement engine's own counter
    int32_t Key = 0;                      // key in the run state's table
    bool Refine = false;                  // declared refinable ("@" or a hidden variable)
    bool OutOfLimits = false;             // an evaluation found the value outside a restraint
    bool IsCalculeDerivative = false;     // displaced by Delta for a refinement derivative
    bool AtLimit = false;                 // the last step was stopped at a restraint
    KeptVariableFields Declaration;       // the declaration record last processed; none before
    // For a hidden variable, the statement parameter it stands in, "parameter [2nd] of PSVOIGT";
    // empty when none is known (an explicit variable, a hidden one inside an expression).
    std::string StatementParameter;

    // The variable's own lock, held by the run state while it evaluates the
    // variable (re-entrant: an evaluation may come back to the same variable).
    mutable std::recursive_mutex Lock;
    // The first evaluation (FirstEvaluation) that has evaluated this
    // variable; 0 for none.
    std::atomic<uint64_t> EvaluatedIn{0};

    // The builder's first evaluation of the variables, each after those it
    // depends on. While one is open on a thread, a reference to a variable
    // that it has evaluated already (EvaluatedIn) answers that variable's
    // value instead of evaluating the variable again: so the evaluation of a
    // chain of variables costs one step per variable, not one walk down the
    // chain per variable.
    class FirstEvaluation {
    public:
        explicit FirstEvaluation(uint64_t id);
        ~FirstEvaluation();
        FirstEvaluation(const FirstEvaluation&) = delete;
        FirstEvaluation& operator=(const FirstEvaluation&) = delete;
        // A new evaluation's id, never 0.
        static uint64_t NewId();
        // The evaluation open on this thread; 0 for none.
        static uint64_t Current();

    private:
        uint64_t previous_;
    };

    // While one is open on a thread, the sources of uncertainty found behind
    // each variable are kept for the later gatherings on that thread, and
    // forgotten whenever a variable's own uncertainty makes it a source or
    // no longer one (through CalculeESD, set_ESD or CleanESD, which every
    // change of a variable's uncertainty inside the pass must go through):
    // so the uncertainties of a chain of variables cost one walk of each
    // expression, not one walk down the chain per variable.
    class UncertaintyPass {
    public:
        UncertaintyPass();
        ~UncertaintyPass();
        UncertaintyPass(const UncertaintyPass&) = delete;
        UncertaintyPass& operator=(const UncertaintyPass&) = delete;

    private:
        friend class Variable;
        struct Kept;
        // Forgets what is kept when the uncertainty of v changed whether it is a source.
        static void SourceChanged(const Variable& v, bool wasSource);

        std::unique_ptr<Kept> kept_;
        UncertaintyPass* previous_;
    };

    // ---- node operations ----
    std::string_view GetTypeName() const override;
    // "Variable " followed by Identifier.
    std::string ToString() const override;

    // Value plus the step while displaced (Displacement).
    double get_Value() const override;
    // Refinable: a plain number declared refinable.
    bool get_IsFit() const override;
    bool get_IsCalculeDerivative() const override;
    // Context dependence: the expression's (none for a plain number), kept
    // by the dependence pass for its dependence generation.
    bool get_IsExpDependent() const override;
    bool get_IsXPeakDependent() const override;
    bool get_IsDReflectionDependent() const override;
    bool get_IsIPeakDependent() const override;
    bool get_IsXDependent() const override;
    bool get_IsHKLDependent() const override;
    bool get_IsFwhmDependent() const override;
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
    // Fills VariablesDependet once with what the variable depends on
    // directly: the expression's variables (one entry per occurrence, the
    // expression's own list) and those of the restraints; records 2100 for a
    // restraint over a hidden variable. The variables it reaches through
    // them are processed too, depth first without recursion, and each one
    // that lies on a dependence cycle records 3320 (in the order their
    // processing ends). Then the context flags, the plain and the refinable
    // variables behind each of them are worked out once and kept.
    void ProcessDependence() override;
    // The same pass over a list of variables, in its order (the builder's):
    // answers them ordered so that each comes after every variable it
    // depends on; empty when the pass stopped on an error.
    static std::vector<Variable*> ProcessDependences(const std::vector<Variable*>& variables);

    // Uncertainty: with an expression, the forward-difference rule over its
    // sources; a plain number only turns a NaN uncertainty into 0.
    void CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    void set_ESD(double esd) override;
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
    // each once: a refinable variable stands for itself, any other for the
    // refinable variables behind it.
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
    friend class DependencePass;

    // What the dependence pass works out once for every variable it reaches
    // (in an order where the variables behind come first), valid while the
    // run state's dependence generation stays the same and the list exists.
    struct DependenceLists {
        VariableList Plain;  // the plain variables behind, each once
        VariableList Fit;    // GetVariablesFitDependence
    };
    struct DependenceMemo {
        uint64_t Generation = 0;  // 0: none
        uint8_t Flags = 0;        // the seven context flags, one bit each
        std::unique_ptr<DependenceLists> Lists;  // none when both are empty
        const VariableList& Plain() const;
        const VariableList& Fit() const;
    };
    DependenceMemo memo_;

    bool MemoValid() const;
    bool ContextFlag(uint8_t bit, bool (Node::*flag)() const) const;
    void MakeMemo();

    // The step in force on the calling thread: an open ThreadDisplacement of
    // this variable, else Delta while IsCalculeDerivative or InDerivative.
    bool Displacement(double& step) const;
    bool AnyDependenceDisplaced() const;
    // Steps of ProcessDependence for this variable alone: its own list from
    // its expression and restraints. False when the run is cancelled.
    bool ProcessOwnDependence();
    void AppendRestraintDependences(Node& restraint, const char* which);
    void WriteError(int32_t code, const std::string& detail);
};

}  // namespace Dovrakel::Math::Nodes
