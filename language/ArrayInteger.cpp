/*
 * Reads a list of 32-bit integers or the name hkl, and answers it as a view instead of a copy.
 * Process fills Elements from text or from given integers, PreCalculeNode copies them to Values,
 * and GetValue prefers that copy. The hkl form bypasses both and reads the reflection passed in.
 */
#include "language/ArrayInteger.h"

#include "foundation/Blanks.h"
#include "foundation/NumberParse.h"
#include "language/CarrierReflection.h"
#include "language/SharedPatterns.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math {

namespace VariableText = Nodes::VariableText;

ArrayInteger::ArrayInteger(Nodes::IPoolNode* pools) : Pools(pools) {}

void ArrayInteger::SyntaxError(const std::string& what)
{
    if (Pools != nullptr) Pools->ErrorsWrite(Line, 1131, "ArrayInteger", "Syntax Error: \"" + what + "\"");
}

void ArrayInteger::Process(const std::string& text, int32_t line)
{
    // Blanks, tabs and brackets are stripped together, so "[1 0 -2]" and "[ 1 0 -2 ]" both become
    // "1 0 -2". Text made only of these characters becomes empty, which avoids a substr from npos.
    const auto first = text.find_first_not_of(" \t[]");
    const std::string t =
        first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t[]") - first + 1);
    if (LastText && t == *LastText) return;

    Line = line;
    LastText = t;
    Text = t;
    Elements.clear();
    IsArrayInternal = false;
    Kind = 0;
    if (Pools != nullptr && Pools->get_IsCancel()) return;

    if (t == "hkl") {
        IsArrayInternal = true;
        Kind = HklKind;
        return;
    }

    const auto& pattern = RegExBase::OperandPattern();
    std::string rest = t;
    while (!Plinthos::IsBlank(rest)) {
        const auto m = pattern.Match(rest);
        const auto& term = m.Group("Coefficients");
        if (m.Success() && (m.Group("Quotes").Success || m.Group("Bracket").Success)) {
            SyntaxError(Text);
            return;
        }
        // In [1 2.5 3] the 1 is kept, 2.5 is reported, and 3 is never read.
        const auto value =
            m.Success() && term.Length > 0 ? Plinthos::Numbers::ParseInt32(term.Value) : std::nullopt;
        if (!value) {
            // A term that is no integer (a decimal number, a name, anything
            // the operand pattern does not read): the term, or the rest of
            // the text when no operand starts there.
            const std::string what(VariableText::TrimBlanks(m.Success() && term.Length > 0 ? term.Value : rest));
            SyntaxError(what);
            return;
        }
        Elements.push_back(*value);
        rest.erase(0, term.Index + term.Length);
    }
}

void ArrayInteger::Process(const std::optional<std::vector<int32_t>>& values)
{
    Elements = values.value_or(std::vector<int32_t>());
    IsArrayInternal = false;
    Kind = 0;
    LastText.reset();  // the next text is parsed again
}

void ArrayInteger::PreCalculeNode()
{
    if (Elements.empty()) return;
    // With an unchanged count the numbers are overwritten in place, so spans already handed out
    // from Values stay valid and show the new numbers; a changed count may move the buffer.
    if (Values && Values->size() == Elements.size())
        std::copy(Elements.begin(), Elements.end(), Values->begin());
    else
        Values = Elements;
}

std::optional<std::span<const int32_t>> ArrayInteger::GetValue(const CarrierReflection* reflection) const
{
    if (IsArrayInternal) {
        // None means that the indices are unavailable, unlike an empty span, which is a list
        // without integers.
        if (reflection == nullptr || !reflection->HKL) return std::nullopt;
        return std::span<const int32_t>(reflection->HKL->data(), reflection->HKL->size());
    }
    if (Values) return std::span<const int32_t>(*Values);
    return std::span<const int32_t>(Elements);
}

int32_t ArrayInteger::get_Count() const
{
    return IsArrayInternal ? 3 : static_cast<int32_t>(Elements.size());
}

std::string ArrayInteger::ToString() const
{
    if (IsArrayInternal) return "hkl";
    std::string text = "[";
    // Prints Elements, not the copy in Values; an empty list gives "[]".
    for (size_t i = 0; i < Elements.size(); ++i) {
        if (i > 0) text += ' ';
        text += VariableText::Integer(Elements[i]);
    }
    return text + "]";
}

}  // namespace Dovrakel::Math
