#include "language/objects/PropertyString.h"

#include "language/objects/ProgrammingFaults.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

void PropertyString::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    const std::string_view trimmed = Trim(Token().first);
    std::string text;
    text.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\\' && i + 1 < trimmed.size() && trimmed[i + 1] == '"') {
            text += '"';
            ++i;
        } else {
            text += trimmed[i];
        }
    }
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    Value = std::move(text);
}

void PropertyString::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* s = std::any_cast<std::string>(&value)) {
        Default = *s;
    } else {
        throw InvalidCastException("Value not a string");
    }
    if (!IsAssigned()) Value = Default;
}

void PropertyString::Reset()
{
    Value = Default;
    ObjectFields = BareRecord(pools());
}

}  // namespace Dovrakel::Objects
