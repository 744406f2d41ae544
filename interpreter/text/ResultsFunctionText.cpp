/*
 * Writes a function record as its name followed by its values, either as a flat list or as
 * bracketed groups.
 */
#include "interpreter/text/ResultsFunctionText.h"

#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

ResultsFunctionText::ResultsFunctionText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices"))
{
}

std::string ResultsFunctionText::GetResultText(const ResultsFunction* record) const
{
    Base::ThrowIfNull(record);
    const auto joined = [](const std::vector<NumberESD>& values) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ' ';
            text += Base::Number(values[i]);
        }
        return text;
    };
    std::string values;
    // Single values take precedence: when there are any, the arrays are not looked at. Otherwise
    // arrays {1, 2} and {3} become "[1 2] [3]", and an empty array becomes "[]". With neither
    // kind, the name and one blank remain.
    if (!record->Values.empty()) {
        values = joined(record->Values);
    } else {
        for (std::size_t i = 0; i < record->ValueArrays.size(); ++i) {
            if (i > 0) values += ' ';
            values += "[" + joined(record->ValueArrays[i]) + "]";
        }
    }
    return record->Name + " " + values;
}

}  // namespace Dovrakel::Results::Text
