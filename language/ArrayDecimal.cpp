/*
 * Turns the text of a decimal list into element nodes or a data-extreme kind, and answers its
 * values for a calculation context. The steps build on each other: Process sets the elements,
 * ProcessDependence gathers their variables and context flags, and PreCalculeNode and GetValue use
 * those flags to decide whether a computed list may stay in Values. Compute evaluates for both and
 * stores nothing itself. A cached list is answered without asking the elements, so PreCalculeNode
 * has to run again after a variable changes.
 */
#include "language/ArrayDecimal.h"

#include <cmath>

#include "foundation/Blanks.h"
#include "language/CarrierToCalcule.h"
#include "language/SharedPatterns.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"
#include "language/nodes/VariableAlias.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math {

namespace {

using Nodes::VariableAlias;
namespace VariableText = Nodes::VariableText;

// A NaN in either coordinate marks the point as absent.
bool Exists(const Point& point) { return !std::isnan(point.X) && !std::isnan(point.Y); }

// The comparison is case-sensitive: "XMin" gives 0, which Process reports as a syntax error.
uint8_t ExtremeKind(const std::string& name)
{
    if (name == "xmin") return VariableAlias::XMin;
    if (name == "xmax") return VariableAlias::XMax;
    if (name == "ymin") return VariableAlias::YMin;
    if (name == "ymax") return VariableAlias::YMax;
    return 0;
}

}  // namespace

ArrayDecimal::ArrayDecimal(Nodes::IPoolNode* pools) : Pools(pools) {}

void ArrayDecimal::SyntaxError()
{
    // The message quotes the whole text without its brackets, not the failing term, so Process
    // must set Line and Text before it parses.
    if (Pools != nullptr) Pools->ErrorsWrite(Line, 1210, "ArrayDecimal", "Syntax Error: \"" + Text + "\"");
}

void ArrayDecimal::Process(const std::string& text, int32_t line)
{
    std::string t(VariableText::TrimBlanks(text));
    if (LastText && t == *LastText) return;
    // The size test comes first because front and back are undefined on an empty string.
    const bool bracketed = t.size() >= 2 && t.front() == '[' && t.back() == ']';
    if (bracketed) t = t.substr(1, t.size() - 2);

    Line = line;
    // Only this reference is dropped; a caller that still holds the old list keeps it alive.
    Values.reset();  // values of the old text
    Text = t;
    LastText = t;
    IsArrayInternal = false;
    Kind = 0;
    const auto cancelled = [this] { return Pools != nullptr && Pools->get_IsCancel(); };
    if (cancelled()) return;

    const auto& pattern = RegExBase::OperandPattern();
    size_t n = 0;
    std::string rest = t;
    while (!Plinthos::IsBlank(rest) && !cancelled()) {
        const auto m = pattern.Match(rest);
        const auto& term = m.Group("Coefficients");
        if (!m.Success() || !term.Success || term.Length == 0 || m.Group("Quotes").Success ||
            m.Group("Bracket").Success) {
            SyntaxError();
            break;
        }
        ++n;
        // The term without the blanks that separate it from the previous one.
        const std::string element(VariableText::TrimBlanks(term.Value));
        if (bracketed) {
            if (!Elements) Elements.emplace();
            // Nodes are reused by position: going from [1 2 3] to [4 5] reprocesses the first two,
            // and the third is cut off after the loop.
            if (Elements->size() >= n) {
                (*Elements)[n - 1]->Process(element, Line);
            } else {
                auto node = std::make_unique<Nodes::Node>(Pools);
                node->Process(element, Line);
                Elements->push_back(std::move(node));
            }
        } else {
            const auto& name = m.Group("Variable");
            // Only the first term can name an extreme, so in "xmin xmax" the second term gets kind
            // 0 and is reported.
            const uint8_t kind = n == 1 && name.Success ? ExtremeKind(name.Value) : 0;
            if (kind == 0) {
                SyntaxError();
                break;
            }
            IsArrayInternal = true;
            Kind = kind;
        }
        // Removes the term and whatever stands before it. The zero-length check above ensures that
        // each pass shortens the rest, so the loop ends.
        rest.erase(0, term.Index + term.Length);
    }
    if (cancelled()) return;

    if (IsArrayInternal) {
        // Compute looks at Elements before Kind, so a list left from an earlier text would win
        // over the name.
        Elements.reset();
    } else if (Elements && Elements->size() > n) {
        Elements->resize(n);
    }
}

void ArrayDecimal::ProcessDependence()
{
    VariablesDependet.clear();
    if (!Elements) {
        if (IsArrayInternal) {
            // An extreme has no node to ask, so its dependence on the data context is set here
            // directly.
            IsExpDependent = true;
            IsXPeakDependent = IsDReflectionDependent = IsIPeakDependent = IsXDependent = IsHKLDependent =
                IsFwhmDependent = false;
        }
        return;
    }
    IsExpDependent = IsXPeakDependent = IsDReflectionDependent = IsIPeakDependent = IsXDependent =
        IsHKLDependent = IsFwhmDependent = false;
    for (const auto& node : *Elements) {
        // The node's list is emptied before it is rebuilt, then appended to the common one.
        // Nothing here removes duplicates, so a variable used by two elements can appear twice.
        node->VariablesDependet.reset();
        node->ProcessDependence();
        if (node->VariablesDependet)
            VariablesDependet.insert(VariablesDependet.end(), node->VariablesDependet->begin(),
                                     node->VariablesDependet->end());
        IsExpDependent = IsExpDependent || node->get_IsExpDependent();
        IsXPeakDependent = IsXPeakDependent || node->get_IsXPeakDependent();
        IsDReflectionDependent = IsDReflectionDependent || node->get_IsDReflectionDependent();
        IsIPeakDependent = IsIPeakDependent || node->get_IsIPeakDependent();
        IsXDependent = IsXDependent || node->get_IsXDependent();
        IsHKLDependent = IsHKLDependent || node->get_IsHKLDependent();
        IsFwhmDependent = IsFwhmDependent || node->get_IsFwhmDependent();
    }
}

bool ArrayDecimal::ElementsNeedContext() const
{
    // The elements are asked as well as the list's own flags, so a context-dependent element is
    // noticed even if ProcessDependence has not run since it changed.
    if (IsArrayInternal || get_IsInternalDependent()) return true;
    if (Elements)
        for (const auto& node : *Elements)
            if (node->get_IsInternalDependent()) return true;
    return false;
}

void ArrayDecimal::PreCalculeNode()
{
    if (!Elements || Elements->empty()) return;
    // The nodes are refreshed first because Compute reads their values. It may be given null
    // contexts only because the test below has ruled out elements that need one.
    for (const auto& node : *Elements) node->PreCalculeNode();
    Values.reset();
    if (!ElementsNeedContext()) Values = Compute(nullptr, nullptr, nullptr);
}

ArrayDecimal::Values_t ArrayDecimal::Compute(const CarrierToCalcule* data, const CarrierReflection* reflection,
                                             const CarrierAlias* point) const
{
    if (Elements && !Elements->empty()) {
        auto values = std::make_shared<std::vector<double>>();
        values->reserve(Elements->size());
        for (const auto& node : *Elements) values->push_back(node->GetValue(data, reflection, point));
        return values;
    }
    // All four extremes must exist, even though only one is used; otherwise the answer is null.
    // With Kind XMin and XMin at (10.5, 300) the list is {10.5, 300}.
    if (IsArrayInternal && data != nullptr && Exists(data->XMin) && Exists(data->XMax) && Exists(data->YMin) &&
        Exists(data->YMax)) {
        const Point& p = Kind == VariableAlias::XMin   ? data->XMin
                         : Kind == VariableAlias::XMax ? data->XMax
                         : Kind == VariableAlias::YMin ? data->YMin
                                                       : data->YMax;
        return std::make_shared<const std::vector<double>>(std::vector<double>{p.X, p.Y});
    }
    return nullptr;
}

ArrayDecimal::Values_t ArrayDecimal::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                                              const CarrierAlias* point)
{
    if (!Elements && !IsArrayInternal) return nullptr;
    // A thread that computes a derivative with a variable displaced for it
    // alone (ThreadDisplacement) sees the cache hold the undisplaced values:
    // it computes the list afresh and stores nothing, as the nodes do.
    const bool isolated = Nodes::ThreadDisplacement::Isolated();
    // The cache may answer whatever contexts are passed, since only a context-free list is ever
    // stored in it.
    if (Values && !isolated) return Values;
    Values_t values = Compute(data, reflection, point);
    // Only a list that needs no context may answer the same values to the
    // next caller.
    if (values && !isolated && !ElementsNeedContext()) Values = values;
    return values;
}

int32_t ArrayDecimal::get_Count() const
{
    if (Elements) return static_cast<int32_t>(Elements->size());
    return IsArrayInternal ? 2 : 0;
}

bool ArrayDecimal::get_IsFit() const
{
    for (const Nodes::Variable* v : VariablesDependet)
        if (v != nullptr && v->get_IsFit()) return true;
    return false;
}

bool ArrayDecimal::get_IsInternalDependent() const
{
    return IsExpDependent || IsXPeakDependent || IsDReflectionDependent || IsIPeakDependent || IsXDependent ||
           IsHKLDependent || IsFwhmDependent;
}

bool ArrayDecimal::get_IsPeakDependent() const
{
    // Narrower than get_IsInternalDependent, as it leaves out IsExpDependent and IsXDependent: a
    // data-extreme name answers true there and false here.
    return IsXPeakDependent || IsDReflectionDependent || IsIPeakDependent || IsFwhmDependent || IsHKLDependent;
}

}  // namespace Dovrakel::Math
