/*
 * Builds the variable's line from left to right: identifier, optional mark, line number, then the
 * number's text or, for NaN, the declaration text.
 */
#include "interpreter/text/ResultsVariableText.h"

#include <cmath>

#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

std::string ResultsVariableText::GetResultText(const Math::Nodes::ResultsVariable* record) const
{
    ResultsTextBase::ThrowIfNull(record, "results");
    const std::string identifier = record->get_Identifier();

    std::string head = identifier;
    // The upper-case copy serves only the comparison below, so "Implicit" and "IMPLICIT" both
    // match while the line keeps the record's own spelling.
    std::string upper = identifier;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A hidden variable is always a refined inline number; the mark would say nothing.
    if (record->Fit && upper != "IMPLICIT") head += " (fitted)";
    head += " line " + std::to_string(record->Line);

    if (std::isnan(record->Value.Value)) return head + ":  = " + record->Attribution;
    return head + ": " + ResultsTextBase::Number(record->Value);
}

}  // namespace Dovrakel::Results::Text
