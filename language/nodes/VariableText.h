#pragma once
// Small text helpers shared by the variables, their references and the array
// values: the upper-cased form that identifiers are compared in, the blank
// test of declaration texts and the decimal text of a line number.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dovrakel::Math::Nodes::VariableText {

// Identifiers compare after upper-casing ASCII letters; other bytes (UTF-8
// text included) are kept as they are.
inline std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

inline std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\v\f");
    return text.substr(first, last - first + 1);
}

// Decimal text of an integer.
inline std::string Integer(int64_t value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace Dovrakel::Math::Nodes::VariableText
