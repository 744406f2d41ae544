#pragma once
// Small text helpers of the object processing: words of the language are
// compared after ASCII upper-casing; a blank text is none, empty or only
// white space.

#include <optional>
#include <string>
#include <string_view>

namespace Dovrakel::Objects {

inline std::string ToUpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

inline bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool IsBlank(std::string_view text)
{
    for (char c : text)
        if (!IsWhiteSpace(c)) return false;
    return true;
}

inline bool IsBlank(const std::string& text) { return IsBlank(std::string_view(text)); }
inline bool IsBlank(const char* text) { return IsBlank(std::string_view(text)); }
inline bool IsBlank(const std::optional<std::string>& text) { return !text || IsBlank(std::string_view(*text)); }

inline std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace Dovrakel::Objects
