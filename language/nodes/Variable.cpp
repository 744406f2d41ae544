// Variable: declaration processing, dependence closure, evaluation against
// the restraints, ordering and text forms.

#include "language/nodes/Variable.h"
#include "foundation/Blanks.h"
#include "foundation/Constants.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/NumberFormat.h"
#include "foundation/NumberParse.h"
#include "language/IPools.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/VariableAlias.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::NaN;
constexpr double Infinity = std::numeric_limits<double>::infinity();

using Plinthos::Numbers::NumberStyles;

// Number text of a declaration: blanks, a leading sign, a decimal point,
// group separators and an exponent.
constexpr NumberStyles ValueStyles = NumberStyles::Float | NumberStyles::AllowThousands;
// The uncertainty also accepts a trailing sign.
constexpr NumberStyles EsdStyles = ValueStyles | NumberStyles::AllowTrailingSign;

}  // namespace

Variable::Variable(IPoolNode* pools) : Node(pools) {}

// Process returns at once in a cancelled run, before its own assignment of Line, so the line is
// set here first.
Variable::Variable(const VariableFields& record) : Node(record.Pools)
{
    Line = record.Line;
    Process(record);
}

std::string_view Variable::GetTypeName() const { return "Variable"; }

std::string Variable::ToString() const { return "Variable " + Identifier; }

// Value itself stays undisplaced; the step is added only to the answer. With Value 2 and a step of
// 0.001 this gives 2.001 while Value remains 2.
double Variable::get_Value() const
{
    double step = 0.0;
    return Displacement(step) ? Value + step : Value;
}

bool Variable::Displacement(double& step) const
{
    // A thread computing a derivative row sees only its own displacement.
    if (ThreadDisplacement::Isolated()) return ThreadDisplacement::StepOf(this, step);
    // Outside a ThreadDisplacement the flags are shared, so every such thread sees the variable
    // moved by Delta.
    if (!IsCalculeDerivative && !InDerivative) return false;
    step = Delta;
    return true;
}

bool Variable::get_IsFit() const { return !Child && Refine; }

bool Variable::get_IsCalculeDerivative() const { return IsCalculeDerivative; }

bool Variable::get_IsDependentOtherInternalVariable() const
{
    return Child && Child->get_IsDependentOtherInternalVariable();
}

bool Variable::get_IsJustAVariableDecimal() const { return !Child; }

bool Variable::get_IsImplicit() const { return !Identifier.empty() && Identifier.front() == '$'; }

// Without a run state the error is dropped silently.
void Variable::WriteError(int32_t code, const std::string& detail)
{
    if (Pools != nullptr) Pools->ErrorsWrite(Line, code, "Variable", detail);
}

// ---------------------------------------------------------------- declaration

void Variable::Process(const VariableFields& record)
{
    // Cleared before the early return, so even an unchanged record ends a displacement by
    // InDerivative.
    InDerivative = false;
    // Compared with the last record that was processed to its end, since Declaration is stored
    // only on the last line.
    if ((Declaration && *Declaration == record) || IsRunCancelled()) return;
    // What the variables depend on may change with this declaration.
    if (Pools != nullptr) Pools->DeclarationsChanged(Identifier != record.Identifier);

    // Identifier may be overwritten only after the call above, which compares the old name with
    // the new one.
    Line = record.Line;
    Identifier = record.Identifier;

    const std::string expression = record.Attribution.value_or(std::string());
    // A number text takes precedence: when the record holds both a value and an expression, the
    // expression is not read.
    const bool valueBlank = Plinthos::IsBlank(record.Value);
    if (valueBlank && Plinthos::IsBlank(expression)) {
        WriteError(3330, "Variable \"" + Identifier + "\"");
        return;
    }

    if (valueBlank) {
        // An expression. A root node parses again only when its text changed.
        std::unique_ptr<Node> fresh;
        // An existing root is parsed in place. A first root is held in fresh and becomes Child
        // only if the text is not a bare reference to another variable, so a refused first
        // expression leaves Child empty.
        Node* root = Child.get();
        if (root == nullptr) {
            fresh = std::make_unique<Node>(Pools);
            root = fresh.get();
        }
        root->Process(expression, Line);
        if (dynamic_cast<const VariableAlias*>(root->Child.get()) != nullptr) {
            WriteError(2100, "A variable (" + Plinthos::Text::Printable(expression) +
                                 ") can't be atributed to other variable (" + Plinthos::Text::Printable(Identifier) +
                                 ")");
        } else if (fresh) {
            Child = std::move(fresh);
        }
        if (IsRunCancelled()) return;
        Refine = false;
    } else {
        // A plain number; an unchanged number text keeps the current value.
        if (!Declaration || Declaration->Value != record.Value) {
            if (const auto number = Plinthos::Numbers::ParseDouble(record.Value, ValueStyles))
                Value = *number;
            else
                WriteError(1131, "Impossible to assign  var " + Identifier + " with the value \"" +
                                     record.Value + "\"");
        }
        // Dropping the expression is what makes this a plain number again for get_IsFit and
        // GetValue.
        Child.reset();
        Refine = get_IsImplicit() ? true : record.Refine;
    }
    if (IsRunCancelled()) return;

    if (!Plinthos::IsBlank(record.ESD)) {
        // An unreadable uncertainty is only mentioned on the terminal: ESD keeps its previous
        // value and the processing goes on. A blank text sets it to 0.
        if (const auto esd = Plinthos::Numbers::ParseDouble(record.ESD, EsdStyles)) {
            ESD = *esd;
        } else if (Pools != nullptr) {
            Pools->TerminalWrite(0, "It's impossble get ESD from  var \"" + Identifier + "\" (line " +
                                        VariableText::Integer(Line) + "): " + record.ESD);
        }
    } else {
        ESD = 0.0;
    }
    if (IsRunCancelled()) return;

    // Restraints, made afresh at every processing.
    bool hasMin = false;
    bool hasMax = false;
    bool repeated = false;
    if (record.Restrictions && record.RestrictionValues) {
        const auto& keywords = *record.Restrictions;
        const auto& values = *record.RestrictionValues;
        // Keywords and values are paired by position, and the loop ends with the shorter list.
        for (size_t i = 0; i < keywords.size() && i < values.size(); ++i) {
            // Any keyword other than "min" is taken as a maximum.
            const bool isMin = keywords[i] == "min";
            bool& seen = isMin ? hasMin : hasMax;
            // The first restraint of each kind wins. For min 0, max 5, min 1 the minimum stays 0,
            // and a single 1160 is written after the loop however many repeats there are.
            if (seen) {
                repeated = true;
                continue;
            }
            seen = true;
            auto restraint = std::make_unique<Node>(Pools);
            restraint->Process(values[i], Line);
            (isMin ? Min : Max) = std::move(restraint);
        }
    }
    if (repeated) WriteError(1160, "Variable must have only one min and max restrain");
    // A restraint absent from this record must not survive from the previous declaration.
    if (!hasMin) Min.reset();
    if (!hasMax) Max.reset();
    if (IsRunCancelled()) return;

    // Stored last, so a processing that returned early is not taken for done, and the same record
    // is processed again next time.
    Declaration = record;
}

// ----------------------------------------------------------------- evaluation

void Variable::PreCalculeNode()
{
    if (!Child) return;
    Child->PreCalculeNode();
    // Set to NaN first, so that an expression needing a context does not go on showing a value
    // from an earlier calculation.
    Value = NaN;
    // GetValue stores the undisplaced value of the expression itself; its
    // answer may carry this variable's own displacement and is not stored.
    if (!get_IsInternalDependent()) GetValue(nullptr, nullptr, nullptr);
}

double Variable::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                          const CarrierAlias* point)
{
    const bool restrained = Min || Max;
    // A plain number without restraints writes nothing, so it is answered without taking the lock.
    if (!Child && !restrained) return get_Value();
    // Value and OutOfLimits are written below: under the variable's own lock,
    // which the run state already holds when it evaluates through the table
    // (re-entrant), so direct callers in parallel loops are safe too.
    const std::lock_guard guard(Lock);
    bool stored = false;
    if (Child) {
        // Until the dependence list exists it cannot be told whether a dependence is displaced, so
        // the answer is NaN.
        if (!VariablesDependet) return NaN;
        // The cached value is the undisplaced one: not stored while some
        // dependence is displaced, on this thread or for every thread.
        if (!AnyDependenceDisplaced() && !ThreadDisplacement::Isolated()) {
            // The undisplaced result is stored, and get_Value adds this variable's own step to the
            // answer only.
            Value = Child->GetValue(data, reflection, point);
            if (!restrained) return get_Value();
            stored = true;
        } else if (!restrained) {
            return Child->GetValue(data, reflection, point);
        }
    }

    // The expression is evaluated here only if the block above has not just done so; a plain
    // number takes Value.
    double v = Child && !stored ? Child->GetValue(data, reflection, point) : Value;
    double step = 0.0;
    const bool displaced = Displacement(step);
    if (displaced) v += step;

    // Without a minimum, negative infinity makes both v < m and m > M false, so the later tests
    // need no separate case. A NaN minimum also fails both comparisons.
    double m = -Infinity;
    if (Min && !Min->get_IsCalculeDerivative()) m = Min->GetValue(data, reflection, point);
    // A violation seen by an isolated derivative task is not reported: the
    // task gives its row up and the row is computed again the sequential way.
    if (v < m && !displaced && !ThreadDisplacement::Suppress()) {
        std::vector<Node*> nodes{this, Min.get()};
        Pools->AddErrorNode(TerminalLevel, Line, 3110, "Variable",
                            ToStringWithValueLine() + " is less than minimum " +
                                Plinthos::Numbers::Format(m, "G5"),
                            &nodes, false);
        OutOfLimits = true;
    }
    if (Max && !Max->get_IsCalculeDerivative()) {
        const double M = Max->GetValue(data, reflection, point);
        // Crossed restraints, such as minimum 3 and maximum 2, end the evaluation before the
        // maximum is tested against the value.
        if (m > M) {
            WriteError(2500, "The minimum (=" + Plinthos::Numbers::Format(m, "G6") + ") of Variable \"" +
                                 Identifier + "\" is greater than maximum (=" +
                                 Plinthos::Numbers::Format(M, "G6") + ")");
            return NaN;
        }
        if (v > M && !displaced && !ThreadDisplacement::Suppress()) {
            std::vector<Node*> nodes{this, Max.get()};
            Pools->AddErrorNode(TerminalLevel, Line, 3110, "Variable",
                                ToStringWithValueLine() + " is greater than maximum " +
                                    Plinthos::Numbers::Format(M, "G5"),
                                &nodes, false);
            OutOfLimits = true;
        }
    }
    // OutOfLimits is not cleared in this method, so a violation found by an earlier evaluation
    // also leads to this record. It comes on top of the one naming the restraint, and only for a
    // refinable variable.
    if (OutOfLimits && get_IsFit() && !displaced)
        Pools->AddErrorNode(2, Line, 3110, "Variable", ToStringWithValueLine() + " is out of defined limits",
                            this);
    return v;
}

// The restraints are evaluated with null carriers, which is why one that needs a context is
// reported first. Unlike GetValue, this leaves OutOfLimits alone and writes plain errors.
void Variable::RestrictionVerify()
{
    using Plinthos::Numbers::Format;
    const double v = get_Value();
    double m = -Infinity;
    if (Min) {
        if (Min->get_IsInternalDependent())
            WriteError(2100, "Min of Variable \"" + Identifier +
                                 "\" can't be X, Y or xPeak dependent or a fucntion");
        m = Min->GetValue(nullptr, nullptr, nullptr);
        if (m > v)
            WriteError(3110, "Variable \"" + Identifier + "\" (" + Format(v, "G6") + ") is less than minimum (" +
                                 Format(m, "G6") + ")");
    }
    if (Max) {
        if (Max->get_IsInternalDependent())
            WriteError(2100, "Max of Variable \"" + Identifier +
                                 "\" can't be X, Y or xPeak dependent or a fucntion");
        const double M = Max->GetValue(nullptr, nullptr, nullptr);
        // The three comparisons are independent. With minimum 4, maximum 3 and value 3.5, the
        // value is below the minimum, the restraints are crossed and the value is above the
        // maximum, so each test writes its own 3110.
        if (M < m)
            WriteError(3110, "The minimum (" + Format(m, "G6") + ") of Variable \"" + Identifier +
                                 "\" is greater than maximum (" + Format(M, "G6") + ")");
        if (M < v)
            WriteError(3110, "Variable \"" + Identifier + "\" (" + Format(v, "G6") +
                                 ") is greater than maximun (" + Format(M, "G6") + ")");
    }
}

// ------------------------------------------------------------ order and texts

int Variable::CompareTo(const std::any& other) const
{
    // Nothing, or a null pointer, sorts before any variable.
    if (!other.has_value() || other.type() == typeid(std::nullptr_t)) return 1;
    const Node* node = nullptr;
    bool isNode = true;
    // any_cast matches the exact stored type only, so each pointer type is tried in turn; a
    // pointer to another node class must be passed as Node* or it ends in the exception below.
    if (const auto* p = std::any_cast<Node*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<const Node*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<Variable*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<const Variable*>(&other)) node = *p;
    else isNode = false;
    if (isNode) {
        if (node == nullptr) return 1;
        // The name goes before the value: "A" holding 1 and "a" holding 2 compare equal. Other
        // nodes are ordered by their values, including a displacement in force.
        if (const auto* v = dynamic_cast<const Variable*>(node))
            if (VariableText::Upper(v->Identifier) == VariableText::Upper(Identifier)) return 0;
        return CompareDoubles(get_Value(), node->get_Value());
    }
    // Numbers are compared as doubles; int32_t and float are widened, and other types throw.
    if (const auto* d = std::any_cast<double>(&other)) return CompareDoubles(get_Value(), *d);
    if (const auto* i = std::any_cast<int32_t>(&other)) return CompareDoubles(get_Value(), *i);
    if (const auto* f = std::any_cast<float>(&other)) return CompareDoubles(get_Value(), *f);
    throw std::invalid_argument("Object is not a double");
}

std::string Variable::GetNodeString(bool resolve)
{
    // Declaration is empty until a processing has reached its end.
    if (!Declaration) return std::string();
    if (resolve && get_IsImplicit()) return Declaration->Value;
    return Declaration->ToString();
}

std::string Variable::IdentifierToTerminal() const
{
    return get_IsImplicit() ? std::string("implicit") : "\"" + Identifier + "\"";
}

std::string Variable::ToStringWithValueLine() const
{
    std::string text = "Variable " + IdentifierToTerminal();
    if (!std::isnan(Value)) text += " = " + Plinthos::Numbers::Format(Value, "G5");
    return text + " (line " + VariableText::Integer(Line) + ")";
}

}  // namespace Dovrakel::Math::Nodes
