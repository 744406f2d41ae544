/*
 * Answers for one identifier inside an expression: either forwards the question to the declared
 * variable of that name or reads the number from the contexts passed to the evaluation. The kind
 * is settled once in the constructor, and the methods branch on it. For a declared name they go
 * through ReadVariable, which calls FindVariable to renew the cached key and pointer when the
 * names generation has moved. Value and flag reads also register the variable on a per-thread
 * path, so that a cycle of references ends in NaN or false.
 */
#include "language/nodes/VariableAlias.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/Blanks.h"
#include "language/CarrierAlias.h"
#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/PendingVariableAlias.h"
#include "language/nodes/Variable.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::NaN;

// The variables whose value or flags this thread is reading through a
// reference, innermost last. A variable met again on the path belongs to a
// dependence cycle (recorded as 3320 by the dependence pass); the reference
// then answers NaN or false instead of recursing without end.
thread_local std::vector<const Variable*> readPath;

// Scope guard for readPath. Guards are destroyed in reverse order of creation, so the last element
// is the guard's own when it pops. A copy would pop the same entry twice, hence the deleted
// copies.
class PathEntry {
public:
    explicit PathEntry(const Variable* variable)
        : entered_(std::find(readPath.begin(), readPath.end(), variable) == readPath.end())
    {
        if (entered_) readPath.push_back(variable);
    }
    ~PathEntry()
    {
        // A guard that found its variable already present pushed nothing, so popping here would
        // remove an entry that belongs to an outer read.
        if (entered_) readPath.pop_back();
    }
    PathEntry(const PathEntry&) = delete;
    PathEntry& operator=(const PathEntry&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

struct NamedKind {
    std::string_view Name;
    uint8_t Kind;
};

// Matched on the whole upper-cased name, so "XL" is not taken for "X" and the order of the entries
// is free. The array size must follow the entries: a larger one would leave nameless entries
// behind.
constexpr std::array<NamedKind, 11> InternalKinds{{
    {"XPEAK", VariableAlias::XPeak},
    {"IPEAK", VariableAlias::IPeak},
    {"DREF", VariableAlias::DRef},
    {"FWHM", VariableAlias::Fwhm},
    {"X", VariableAlias::X},
    {"XL", VariableAlias::XL},
    {"HKL", VariableAlias::HKL},
    {"XMIN", VariableAlias::XMin},
    {"XMAX", VariableAlias::XMax},
    {"YMIN", VariableAlias::YMin},
    {"YMAX", VariableAlias::YMax},
}};

// Index 0 is the abscissa and 1 the ordinate; any other index, including the -1 of a name written
// without one, gives NaN.
double Coordinate(const Point& point, int32_t index)
{
    if (index == 0) return point.X;
    if (index == 1) return point.Y;
    return NaN;
}

// The parser makes every identifier node through this maker from start-up on.
const bool registered = (SetVariableAliasMaker(&VariableAlias::Make), true);

}  // namespace

VariableAlias::VariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools, int32_t index)
    : Node(pools), Index(index)
{
    Line = line;
    if (Plinthos::IsBlank(identifier)) {
        if (Pools != nullptr) Pools->ErrorsWrite(Line, 1240, "VariableAlias", "Identifier is null or empty");
        return;
    }
    // Identifier must be stored before FindVariable runs, since the lookup reads the member and
    // not the argument.
    Identifier = identifier;
    Kind = KindOf(identifier);
    if (Kind == Declared) FindVariable();
}

std::unique_ptr<Node> VariableAlias::Make(const std::string& identifier, int32_t line, IPoolNode* pools,
                                          std::optional<int32_t> arrayIndex)
{
    return std::make_unique<VariableAlias>(identifier, line, pools, arrayIndex.value_or(-1));
}

// An internal name wins over a declared variable of the same name, because the variable table is
// not consulted here: "xpeak" gives XPeak, while "xpeak2" gives Declared.
uint8_t VariableAlias::KindOf(std::string_view identifier)
{
    const std::string upper = VariableText::Upper(identifier);
    for (const NamedKind& named : InternalKinds)
        if (named.Name == upper) return named.Kind;
    return Declared;
}

// ------------------------------------------------------------------ lookup

bool VariableAlias::Resolved(int32_t key) const
{
    if (key == Unresolved || Pools == nullptr || !Pools->VariablesContainsKey(key)) return false;
    // The key being present is not enough: the name behind it is compared too, so a key that now
    // belongs to another variable is rejected.
    const auto name = Pools->VariablesIdentifier(key);
    return name && !Plinthos::IsBlank(*name) && VariableText::Upper(*name) == VariableText::Upper(Identifier);
}

void VariableAlias::FindVariable() const
{
    if (Plinthos::IsBlank(Identifier) || Pools == nullptr) {
        Key.store(Unresolved, std::memory_order_relaxed);
        return;
    }
    // Nothing that names variables changed since the key was last found
    // right: it still is.
    const uint64_t names = Pools->get_NamesGeneration();
    // The generation was read before the lookup. If names change meanwhile, the older number is
    // what gets recorded, and the next call looks again.
    if (checked_.load(std::memory_order_acquire) == names) return;
    const auto found = [&](int32_t key) {
        variable_.store(Pools->VariablesRead(key), std::memory_order_relaxed);
        Key.store(key, std::memory_order_relaxed);
        // Stored last, with release: a thread whose acquire load sees this generation also sees
        // the pointer and key written just above.
        checked_.store(names, std::memory_order_release);
    };
    if (const int32_t key = Key.load(std::memory_order_relaxed); Resolved(key)) {
        found(key);
        return;
    }
    if (const auto key = Pools->VariablesFindKey(Identifier)) {
        found(*key);
        return;
    }
    if (!Pools->get_IsBuilding())
        Pools->ErrorsWrite(Line, 1240, "VariableAlias",
                           "Variable \"" + Identifier + "\" not found. It was not declared");
    // checked_ is left alone on a miss, so a later call searches again and can find a variable
    // declared in the meantime.
    Key.store(Unresolved, std::memory_order_relaxed);
}

// Gives a pointer this node does not own. If the generation moves between the lookup and the check
// below, the kept pointer is passed over and the pool is asked by key.
Variable* VariableAlias::ReadVariable() const
{
    FindVariable();
    // The variable found with the key, while nothing has changed since.
    if (Pools != nullptr && checked_.load(std::memory_order_acquire) == Pools->get_NamesGeneration())
        if (Variable* variable = variable_.load(std::memory_order_relaxed)) return variable;
    const int32_t key = Key.load(std::memory_order_relaxed);
    if (key == Unresolved || Pools == nullptr) return nullptr;
    return Pools->FindVariable(key);
}

// ------------------------------------------------------------- node answers

std::string_view VariableAlias::GetTypeName() const { return "VariableAlias"; }

std::string VariableAlias::ToString() const { return "VarAlias " + Identifier; }

double VariableAlias::get_ESD() const { return NaN; }

void VariableAlias::set_ESD(double esd) { ESD = esd; }

bool VariableAlias::VariableFlag(bool (Node::*flag)() const) const
{
    const Variable* variable = ReadVariable();
    if (variable == nullptr) return false;
    const PathEntry entry(variable);
    // The flag is a pointer to a virtual method of Node, so the call reaches Variable's override,
    // which answers from its memo when that is valid.
    return entry.Entered() && (variable->*flag)();
}

bool VariableAlias::get_IsExpDependent() const
{
    if (Kind == Declared) return VariableFlag(&Node::get_IsExpDependent);
    // The four data extremes are the internal kinds that depend on the experimental data.
    return Kind == XMin || Kind == XMax || Kind == YMin || Kind == YMax;
}

// This and the flags below share one pattern: a declared name asks its variable, an internal one
// compares its kind. "DREF" is thus true for the d-spacing flag and false for the others.
bool VariableAlias::get_IsXPeakDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsXPeakDependent) : Kind == XPeak;
}

bool VariableAlias::get_IsDReflectionDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsDReflectionDependent) : Kind == DRef;
}

bool VariableAlias::get_IsIPeakDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsIPeakDependent) : Kind == IPeak;
}

bool VariableAlias::get_IsXDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsXDependent) : Kind == X;
}

bool VariableAlias::get_IsHKLDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsHKLDependent) : Kind == HKL;
}

bool VariableAlias::get_IsFwhmDependent() const
{
    return Kind == Declared ? VariableFlag(&Node::get_IsFwhmDependent) : Kind == Fwhm;
}

bool VariableAlias::get_IsJustAVariableDecimal() const
{
    if (Kind != Declared) return false;
    const Variable* variable = ReadVariable();
    // Looks one step only: a variable defined by an expression has a Child and gives false, even
    // if that expression is a lone number.
    return variable != nullptr && !variable->Child;
}

double VariableAlias::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                               const CarrierAlias* point)
{
    // NaN in Value means that no number is kept, so evaluation goes on.
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    switch (Kind) {
    case XPeak:
        return reflection != nullptr ? reflection->XPeak : NaN;
    case IPeak:
        return reflection != nullptr ? reflection->IPeak : NaN;
    case DRef:
        return reflection != nullptr ? reflection->DReflection : NaN;
    case Fwhm:
        return point != nullptr ? point->Fwhm() : NaN;
    case X:
        return point != nullptr ? point->X : NaN;
    case XL:
        return point != nullptr ? point->XL : NaN;
    case HKL:
        // With three indices, Index 0 to 2 pick an element, while 3 or -1 gives NaN.
        if (reflection != nullptr && reflection->HKL && Index >= 0 &&
            static_cast<size_t>(Index) < reflection->HKL->size())
            return static_cast<double>((*reflection->HKL)[static_cast<size_t>(Index)]);
        return NaN;
    case XMin:
        return data != nullptr ? Coordinate(data->XMin, Index) : NaN;
    case XMax:
        return data != nullptr ? Coordinate(data->XMax, Index) : NaN;
    case YMin:
        return data != nullptr ? Coordinate(data->YMin, Index) : NaN;
    case YMax:
        return data != nullptr ? Coordinate(data->YMax, Index) : NaN;
    default:
        break;
    }
    const Variable* variable = ReadVariable();
    if (variable == nullptr) return NaN;
    // Evaluated already by the builder's first evaluation, now running.
    if (const uint64_t evaluation = Variable::FirstEvaluation::Current();
        evaluation != 0 && variable->EvaluatedIn.load(std::memory_order_acquire) == evaluation)
        return variable->get_Value();
    // The entry must outlive the evaluation below. If a reads b and b reads a, the path grows to
    // b, a, and the next read of b gives NaN.
    const PathEntry entry(variable);
    if (!entry.Entered()) return NaN;
    // A non-null variable implies that Pools is set and that the lookup has just renewed Key.
    return Pools->VariablesValue(Key.load(std::memory_order_relaxed), data, reflection, point);
}

void VariableAlias::ProcessDependence()
{
    if (IsRunCancelled()) return;
    // A fresh list for each node, since Variable takes over its expression's list and may append
    // restraint variables to it. Internal identifiers keep it empty, not null.
    VariablesDependet = std::make_shared<VariableList>();
    if (Kind != Declared) return;
    Variable* variable = ReadVariable();
    // Cancellation is asked again because the lookup itself can record an error. Just the direct
    // variable is listed; those behind it are reached by walking its own list.
    if (variable != nullptr && !IsRunCancelled()) VariablesDependet->push_back(variable);
}

void VariableAlias::CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                               const CarrierAlias* point)
{
    if (Kind != Declared) return;
    if (Variable* variable = ReadVariable()) variable->CalculeESD(data, reflection, point);
}

// The reference does not queue itself; the variable decides what enters the queue.
void VariableAlias::GetNodeWithESD(NodeQueue& queue)
{
    if (Kind != Declared) return;
    if (Variable* variable = ReadVariable()) variable->GetNodeWithESD(queue);
}

std::string VariableAlias::GetNodeString(bool resolve)
{
    if (resolve && Kind == Declared)
        if (Variable* variable = ReadVariable()) return variable->GetNodeString(resolve);
    // Also reached when resolving was asked for but the variable was not found; a node without
    // Text gives an empty string.
    return Text.value_or(std::string());
}

// The outcome is left in Key; outside a build, an undeclared name records 1240 here.
void VariableAlias::VerifyVariableAlias()
{
    if (Kind == Declared) FindVariable();
}

}  // namespace Dovrakel::Math::Nodes
