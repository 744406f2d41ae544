#include "interpreter/text/ResultsTextBase.h"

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
    // One level to the right, as the script's re-indentation shifts a text: every line's
    // leading blanks, w wide (a tab 4, a space 1), become 1 + ceil(w / 4) tabs. Written in
    // one pass, so that a table of many thousand rows costs its length, not its length
    // times its rows.
    std::string shifted;
    shifted.reserve(text.size() + text.size() / 8 + 1);
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t width = 0;
        for (; i < n && (text[i] == ' ' || text[i] == '\t'); ++i) width += text[i] == '\t' ? 4 : 1;
        shifted.append(1 + (width + 3) / 4, '\t');
        std::size_t end = i;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        if (end < n) end += text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1;
        shifted.append(text, i, end - i);
        i = end;
    }
    return shifted;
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

}  // namespace Dovrakel::Results::Text
