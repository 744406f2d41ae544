/*
 * Turns the text of an array parameter into elements and values: decimal arrays hold one
 * expression node per term or name one of four axis limits, and integer arrays hold plain numbers.
 * For decimal arrays Process splits the text, ProcessDependence gathers flags and variables from
 * the nodes, and PreCalculeNode uses those flags to decide whether values can be computed at once,
 * so the calls belong in that order. GetValue computes whatever is still open from the carriers it
 * is given and stores it in Values. Both array types remember their last text to skip repeated
 * work.
 */
#include "language/objects/PendingArrays.h"

#include "foundation/NumberParse.h"
#include "language/CarrierToCalcule.h"
#include "language/IPools.h"
#include "language/SharedPatterns.h"
#include "language/nodes/Variable.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

using Math::Nodes::Node;

// Quotes the whole array text, not just the term that failed, and stays silent when there are no
// pools.
void PendingArrayDecimal::SyntaxError()
{
    if (Pools != nullptr) Pools->ErrorsWrite(Line, 1210, "ArrayDecimal", "Syntax Error: \"" + Text + "\"");
}

void PendingArrayDecimal::Process(const std::string& text, std::int32_t line)
{
    std::string t(Trim(text));
    if (LastText && t == *LastText) return;
    // The brackets decide the meaning of the terms: inside them each term becomes a node, without
    // them only the name of an axis limit is accepted.
    const bool bracketed = t.size() >= 2 && t.front() == '[' && t.back() == ']';
    if (bracketed) t = t.substr(1, t.size() - 2);
    Line = line;
    Text = t;
    LastText = t;
    IsArrayInternal = false;
    Kind = 0;
    const auto cancelled = [this] { return Pools != nullptr && Pools->get_IsCancel(); };
    if (cancelled()) return;
    std::size_t n = 0;
    std::string rest = t;
    while (!IsBlank(rest) && !cancelled()) {
        const Plinthos::Text::RegexMatch m = RegExBase::OperandPattern().Match(rest);
        if (!m.Success() || m.Group("Quotes").Success || m.Group("Bracket").Success) {
            SyntaxError();
            break;
        }
        // Counts the terms of this text, which gives each its node and later shows how many old
        // nodes are left over.
        ++n;
        const Plinthos::Text::RegexGroup& term = m.Group("Coefficients");
        if (bracketed) {
            if (!Elements) Elements.emplace();
            // Nodes of an earlier text are reused by position, and a new one is made only past the
            // end of the list.
            if (Elements->size() >= n) {
                (*Elements)[n - 1]->Process(term.Value, Line);
            } else {
                auto node = std::make_shared<Node>(Pools);
                node->Process(term.Value, Line);
                Elements->push_back(std::move(node));
            }
        } else {
            const std::string name = m.Group("Variable").Value;
            static const char* const names[] = {"xmin", "xmax", "ymin", "ymax"};
            bool found = false;
            // A limit name is accepted as the first term only. Kind becomes 8 for xmin, 9 for
            // xmax, 10 for ymin and 11 for ymax, the codes that GetValue reads back.
            for (std::uint8_t k = 0; k < 4 && n == 1 && m.Group("Variable").Success; ++k) {
                if (name == names[k]) {
                    IsArrayInternal = true;
                    Kind = static_cast<std::uint8_t>(8 + k);
                    found = true;
                }
            }
            if (!found) {
                SyntaxError();
                break;
            }
        }
        // The index is relative to the current rest, so cutting at the end of the term leaves
        // exactly the text not yet read.
        rest = rest.substr(term.Index + term.Length);
    }
    if (cancelled()) return;
    if (IsArrayInternal) {
        // An axis limit has no nodes; the other methods tell the two forms apart by whether
        // Elements is set.
        Elements.reset();
    } else if (Elements && Elements->size() > n) {
        // If the earlier text had four terms and this one has two, the last two nodes are removed.
        Elements->resize(n);
    }
}

// Rebuilds the flags and the variable list from nothing on each call. A variable used by two
// elements appears twice in the list.
void PendingArrayDecimal::ProcessDependence()
{
    VariablesDependet.clear();
    if (!Elements) {
        // An axis limit takes its value from the data carrier, so it counts as dependent on that
        // alone.
        IsExpDependent = IsArrayInternal;
        IsXPeakDependent = IsDReflectionDependent = IsIPeakDependent = IsXDependent = IsHKLDependent =
            IsFwhmDependent = false;
        return;
    }
    IsExpDependent = IsXPeakDependent = IsDReflectionDependent = IsIPeakDependent = IsXDependent = IsHKLDependent =
        IsFwhmDependent = false;
    for (const auto& node : *Elements) {
        // The node's own list is emptied first, so that only variables found by this call are
        // collected.
        node->VariablesDependet.reset();
        node->ProcessDependence();
        if (node->VariablesDependet)
            VariablesDependet.insert(VariablesDependet.end(), node->VariablesDependet->begin(),
                                     node->VariablesDependet->end());
        IsExpDependent |= node->get_IsExpDependent();
        IsXPeakDependent |= node->get_IsXPeakDependent();
        IsDReflectionDependent |= node->get_IsDReflectionDependent();
        IsIPeakDependent |= node->get_IsIPeakDependent();
        IsXDependent |= node->get_IsXDependent();
        IsHKLDependent |= node->get_IsHKLDependent();
        IsFwhmDependent |= node->get_IsFwhmDependent();
    }
}

void PendingArrayDecimal::PreCalculeNode()
{
    if (!Elements || Elements->empty()) return;
    for (const auto& node : *Elements) node->PreCalculeNode();
    // The held values must go first, because GetValue would return them instead of evaluating the
    // nodes again.
    Values.reset();
    // Null carriers are passed only when no flag reports a dependence; otherwise the evaluation
    // waits for a GetValue call with real ones.
    if (!IsInternalDependent()) GetValue(nullptr, nullptr, nullptr);
}

// Returns a reference to the member Values or to a static empty result. Held values are returned
// whatever the arguments are, until PreCalculeNode clears them.
const std::optional<std::vector<double>>& PendingArrayDecimal::GetValue(const Math::CarrierToCalcule* data,
                                                                       const Math::CarrierReflection* reflection,
                                                                       const Math::CarrierAlias* point)
{
    static const std::optional<std::vector<double>> none;
    if (!Elements && !IsArrayInternal) return none;
    if (Values) return Values;
    if (Elements && !Elements->empty()) {
        std::vector<double> values;
        for (const auto& node : *Elements) values.push_back(node->GetValue(data, reflection, point));
        Values = std::move(values);
        return Values;
    }
    // Without data an axis limit has no value yet: the empty result is returned and nothing is
    // stored, so a later call can still fill it.
    if (IsArrayInternal && data != nullptr) {
        const Math::Point& p = Kind == 8 ? data->XMin : Kind == 9 ? data->XMax : Kind == 10 ? data->YMin : data->YMax;
        Values = std::vector<double>{p.X, p.Y};
        return Values;
    }
    return none;
}

// An axis limit counts as 2 even before it has a value, since GetValue gives it the X and Y of one
// point.
std::int32_t PendingArrayDecimal::Count() const
{
    if (Elements) return static_cast<std::int32_t>(Elements->size());
    return IsArrayInternal ? 2 : 0;
}

// Relies on the variable list that ProcessDependence fills; before that call the list says nothing
// about the current text.
bool PendingArrayDecimal::IsFit() const
{
    for (const Math::Nodes::Variable* v : VariablesDependet)
        if (v != nullptr && v->get_IsFit()) return true;
    return false;
}

bool PendingArrayDecimal::IsInternalDependent() const
{
    return IsExpDependent || IsXPeakDependent || IsDReflectionDependent || IsIPeakDependent || IsXDependent ||
           IsHKLDependent || IsFwhmDependent;
}

// Narrower than IsInternalDependent: dependence through IsExpDependent or IsXDependent alone does
// not count here.
bool PendingArrayDecimal::IsPeakDependent() const
{
    return IsXPeakDependent || IsDReflectionDependent || IsIPeakDependent || IsFwhmDependent || IsHKLDependent;
}

// White space and brackets are stripped from both ends in any mix, so "[1 2]" and "1 2" are the
// same text for the comparison with LastText.
void PendingArrayInteger::Process(const std::string& text, std::int32_t line)
{
    std::string_view t = text;
    while (!t.empty() && (IsWhiteSpace(t.front()) || t.front() == '[' || t.front() == ']')) t.remove_prefix(1);
    while (!t.empty() && (IsWhiteSpace(t.back()) || t.back() == '[' || t.back() == ']')) t.remove_suffix(1);
    if (LastText && t == *LastText) return;
    Line = line;
    LastText = std::string(t);
    Text = std::string(t);
    // The old numbers are dropped before the cancel check, so a cancelled call leaves an empty
    // array.
    Elements.clear();
    if (Pools != nullptr && Pools->get_IsCancel()) return;
    std::string rest = Text;
    while (!IsBlank(rest)) {
        const Plinthos::Text::RegexMatch m = RegExBase::OperandPattern().Match(rest);
        if (m.Group("Quotes").Success || m.Group("Bracket").Success) {
            if (Pools != nullptr) Pools->ErrorsWrite(Line, 1131, "ArrayInteger", "Syntax Error: \"" + Text + "\"");
            return;
        }
        if (!m.Success()) return;
        const Plinthos::Text::RegexGroup& term = m.Group("Coefficients");
        const std::optional<std::int32_t> value = Plinthos::Numbers::ParseInt32(term.Value);
        // A term that is no 32-bit integer ends the reading without an error, and the numbers
        // before it stay.
        if (!value) return;
        Elements.push_back(*value);
        rest = rest.substr(term.Index + term.Length);
    }
}

void PendingArrayInteger::Process(const std::optional<std::vector<std::int32_t>>& values)
{
    // A missing list is stored as an empty one.
    Elements = values.value_or(std::vector<std::int32_t>{});
}

void PendingArrayInteger::PreCalculeNode()
{
    if (!Elements.empty()) Values = Elements;
}

// Writes the numbers with single spaces in brackets, such as [1 2 3]; an empty array gives [].
std::string PendingArrayInteger::ToString() const
{
    std::string text = "[";
    for (std::size_t i = 0; i < Elements.size(); ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(Elements[i]);
    }
    return text + "]";
}

}  // namespace Dovrakel::Objects
