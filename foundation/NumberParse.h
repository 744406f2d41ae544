// Reading number text, culture-invariant: blanks, signs, a decimal point, group separators and
// an exponent as the caller allows them.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>
#include <string_view>

namespace Plinthos::Numbers {

// What a number text may contain besides its digits (flags, combined with |).
enum class NumberStyles : unsigned {
    None = 0,
    AllowLeadingWhite = 1,   // tab, LF, VT, FF, CR and space before the number
    AllowTrailingWhite = 2,  // the same after it
    AllowLeadingSign = 4,    // "+" or "-" before the digits (blanks may precede it, not follow it)
    AllowTrailingSign = 8,   // "+" or "-" after the digits, when there was no leading sign
    AllowDecimalPoint = 32,  // one "."
    AllowThousands = 64,     // "," between digits of the integer part, ignored
    AllowExponent = 128,     // "E" or "e", an optional sign and digits
    Integer = AllowLeadingWhite | AllowTrailingWhite | AllowLeadingSign,
    Float = Integer | AllowDecimalPoint | AllowExponent,
};

constexpr NumberStyles operator|(NumberStyles a, NumberStyles b)
{
    return static_cast<NumberStyles>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The double that `text` denotes, correctly rounded; nothing when the text is not a number of
// the given styles. Besides numbers, "NaN", "Infinity", "-Infinity", "+Infinity", "+NaN" and
// "-NaN" (any case, surrounding blanks ignored) are read. A value beyond the range of doubles
// gives an infinity of its sign, one below it a zero of its sign.
std::optional<double> ParseDouble(std::string_view text, NumberStyles styles = NumberStyles::Float);

// The 32-bit integer that `text` denotes (blanks around it and a leading sign allowed);
// nothing when the text is not such an integer or lies outside the 32-bit range.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// The integer of type T that `text` is exactly: digits, a leading '-' only for a signed T, no
// blanks; nothing for anything else or a value outside T's range. For figures the system writes
// (its /proc and control-group files), not for what a user typed.
template <class T>
std::optional<T> ParseExactInteger(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace Plinthos::Numbers
