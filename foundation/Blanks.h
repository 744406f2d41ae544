#pragma once
// Blank characters and blank texts. A text is blank when it is empty or holds
// white space only (space, tab, line feed, vertical tab, form feed, carriage
// return), and an absent text counts as blank. Inside a script line only the
// space and the tab separate words and indent; those readers use the
// IsSpaceOrTab pair, so that another control character stays part of the text.

#include <optional>
#include <string>
#include <string_view>

namespace Plinthos {

constexpr bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool IsBlank(std::string_view text)
{
    for (const char c : text)
        if (!IsWhiteSpace(c)) return false;
    return true;
}
inline bool IsBlank(const std::string& text) { return IsBlank(std::string_view(text)); }
inline bool IsBlank(const char* text) { return IsBlank(std::string_view(text)); }
inline bool IsBlank(const std::optional<std::string>& text) { return !text || IsBlank(std::string_view(*text)); }

constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Empty, or spaces and tabs only.
constexpr bool IsSpaceOrTabOnly(std::string_view text)
{
    for (const char c : text)
        if (!IsSpaceOrTab(c)) return false;
    return true;
}

}  // namespace Plinthos
