#include "interpreter/text/ResultsTextBase.h"

#include "language/DovrakelTextFormatting.h"
#include "language/ProcessTextServices.h"

namespace Dovrakel::Results::Text {

namespace {
constexpr std::string_view TrimSet = " \r\n\t";
}

const std::string& ResultsTextBase::Separator()
{
    static const std::string line(30, '-');
    return line;
}

std::string ResultsTextBase::Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(TrimSet);
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = text.find_last_not_of(TrimSet);
    return std::string(text.substr(first, last - first + 1));
}

std::string ResultsTextBase::Indent(const std::string& text)
{
    // Used only for re-indentation, over a lexer of its own.
    static const Objects::DovrakelTextFormatting formatting(
        std::make_shared<ProcessCodeBasic::ProcessTextServices>());
    // A shift to the right always answers a text.
    return formatting.ChangeIndentation(text, 1).value_or(text);
}

std::string ResultsTextBase::Number(const Plinthos::Numbers::NumberESD& number)
{
    return number.NumberText().value_or(std::string());
}

void ResultsTextBase::ThrowIfNull(const void* record, const char* paramName)
{
    if (record == nullptr)
        throw Plinthos::DependencyInjection::ArgumentException(
            "Value cannot be null. (Parameter '" + std::string(paramName) + "')", paramName);
}

bool ResultsTextBase::IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace Dovrakel::Results::Text
