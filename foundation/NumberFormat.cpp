// Format codes on top of std::to_chars: the digits come from to_chars (shortest, or the exact
// binary expansion), the rounding and the layout are done here on the decimal digit string.
#include "foundation/NumberFormat.h"

#include "foundation/Blanks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace Plinthos::Numbers {
namespace {

// value = (-1)^negative × 0.d1 d2 d3 … × 10^(exponent + 1): `exponent` is the decimal exponent of
// the first digit. `digits` has no leading and no trailing zeros; it is empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// A 64-bit float has at most 767 significant decimal digits in its exact expansion, so 767
// digits after the first one reproduce every double without rounding.
constexpr int kExactPrecision = 767;
constexpr int kMaxCount = 1000;

DecimalDigits FromScientific(const char* first, const char* last, bool negative)
{
    DecimalDigits d;
    d.negative = negative;
    const char* p = first;
    if (p != last && *p == '-') ++p;
    for (; p != last && *p != 'e'; ++p) {
        if (*p != '.') d.digits.push_back(*p);
    }
    int exponent = 0;
    if (p != last) {
        ++p;  // 'e'
        if (p != last && *p == '+') ++p;
        std::from_chars(p, last, exponent);
    }
    const auto end = d.digits.find_last_not_of('0');
    if (end == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
    } else {
        d.digits.resize(end + 1);
        d.exponent = exponent;
    }
    return d;
}

DecimalDigits ShortestDigits(double value)
{
    std::array<char, 32> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    return FromScientific(buffer.data(), r.ptr, std::signbit(value));
}

// Parses the "[-]ddd.ddd" text of to_chars' fixed notation.
DecimalDigits FromFixed(const char* first, const char* last, bool negative)
{
    DecimalDigits d;
    d.negative = negative;
    const char* p = first;
    if (p != last && *p == '-') ++p;
    int integerDigits = 0;
    bool point = false;
    for (; p != last; ++p) {
        if (*p == '.') {
            point = true;
        } else {
            if (!point) ++integerDigits;
            d.digits.push_back(*p);
        }
    }
    const auto start = d.digits.find_first_not_of('0');
    if (start == std::string::npos) {
        d.digits.clear();
        return d;
    }
    d.exponent = integerDigits - 1 - static_cast<int>(start);
    d.digits.erase(0, start);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

DecimalDigits ExactDigits(double value)
{
    std::array<char, kExactPrecision + 16> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific,
                                 kExactPrecision);
    return FromScientific(buffer.data(), r.ptr, std::signbit(value));
}

// Keeps `keep` significant digits (keep may be 0 or negative: the value is then below the
// last kept place), rounding half away from zero: the dropped part is at least one half exactly
// when its first digit is 5 or more, since the digit string is the exact value.
void RoundHalfAway(DecimalDigits& d, int keep)
{
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') --i;
        if (i < 0) {
            d.digits = "1";
            d.exponent += 1;
        } else {
            d.digits.resize(static_cast<std::size_t>(i) + 1);
            d.digits.back() += 1;
        }
    }
    const auto end = d.digits.find_last_not_of('0');
    if (end == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
    } else {
        d.digits.resize(end + 1);
    }
}

// value = odd integer × 2^LowestBit(value), for a finite non-zero value.
int LowestBit(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    return exponent + std::countr_zero(mantissa);
}

// to_chars rounds ties to even, which differs from half away from zero only when the exact
// value lies half-way between two multiples of 10^q. Then 2 × value / 10^q is an odd integer,
// which for value = odd × 2^b requires b = q - 1 (the factors 5 are odd). A false alarm only
// costs the exact expansion.
bool MayBeTie(double value, int q) { return value != 0 && LowestBit(value) == q - 1; }

// Digits rounded half away from zero to the place 10^-decimals.
DecimalDigits FixedDigits(double value, int decimals)
{
    if (!MayBeTie(value, -decimals)) {
        std::array<char, kMaxCount + 330> buffer;  // 309 integer digits, the point, the decimals
        const auto r =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
        if (r.ec == std::errc()) return FromFixed(buffer.data(), r.ptr, std::signbit(value));
    }
    DecimalDigits d = ExactDigits(value);
    RoundHalfAway(d, d.exponent + 1 + decimals);
    return d;
}

// Digits rounded half away from zero to `significant` significant digits.
DecimalDigits SignificantDigits(double value, int significant)
{
    std::array<char, kMaxCount + 16> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific,
                                 significant - 1);
    DecimalDigits d = FromScientific(buffer.data(), r.ptr, std::signbit(value));
    // The last kept place is 10^(x - significant + 1) for the exponent x of the exact value,
    // which is the rounded exponent or one less when the rounding carried.
    const int q = d.exponent - significant + 1;
    if (!MayBeTie(value, q) && !MayBeTie(value, q - 1)) return d;
    d = ExactDigits(value);
    RoundHalfAway(d, significant);
    return d;
}

char DigitAt(const DecimalDigits& d, int place)
{
    // place = decimal exponent of the wanted digit (0: units, -1: tenths)
    const int index = d.exponent - place;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

// Fixed notation with `decimals` digits after the point; decimals < 0: as many as the digits need.
std::string LayoutFixed(const DecimalDigits& d, int decimals)
{
    std::string text;
    if (d.negative) text.push_back('-');
    if (d.digits.empty() || d.exponent < 0) {
        text.push_back('0');
    } else {
        for (int place = d.exponent; place >= 0; --place) text.push_back(DigitAt(d, place));
    }
    if (decimals < 0) {
        decimals = d.digits.empty() ? 0 : std::max(0, static_cast<int>(d.digits.size()) - d.exponent - 1);
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int place = -1; place >= -decimals; --place) text.push_back(DigitAt(d, place));
    }
    return text;
}

// Scientific notation: one digit, "." and `decimals` more digits (decimals < 0: the remaining
// digits, no point when there are none), the letter, the sign and at least minExponentDigits.
std::string LayoutScientific(const DecimalDigits& d, int decimals, int minExponentDigits, char letter)
{
    std::string text;
    if (d.negative) text.push_back('-');
    text.push_back(d.digits.empty() ? '0' : d.digits[0]);
    if (decimals < 0) decimals = d.digits.empty() ? 0 : static_cast<int>(d.digits.size()) - 1;
    if (decimals > 0) {
        text.push_back('.');
        for (int i = 1; i <= decimals; ++i) {
            text.push_back(i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0');
        }
    }
    text.push_back(letter);
    text.push_back(d.exponent < 0 ? '-' : '+');
    std::array<char, 12> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(d.exponent));
    const auto length = static_cast<int>(r.ptr - buffer.data());
    for (int i = length; i < minExponentDigits; ++i) text.push_back('0');
    text.append(buffer.data(), r.ptr);
    return text;
}

std::string SpecialText(double value)
{
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string Shortest(const DecimalDigits& d)
{
    if (d.digits.empty()) return d.negative ? "-0" : "0";
    if (d.exponent > -5 && d.exponent < 15) return LayoutFixed(d, -1);
    return LayoutScientific(d, -1, 2, 'E');
}

[[noreturn]] void BadCode(std::string_view code)
{
    throw std::invalid_argument("Unknown number format code \"" + std::string(code) + "\"");
}

}  // namespace

std::string ShortestText(double value)
{
    if (!std::isfinite(value)) return SpecialText(value);
    return Shortest(ShortestDigits(value));
}

std::string Format(double value, std::string_view code)
{
    if (IsBlank(code)) return ShortestText(value);
    const char letter = code[0];
    int count = -1;
    if (code.size() > 1) {
        const auto digits = code.substr(1);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || count < 0 || count > kMaxCount) {
            BadCode(code);
        }
    }
    switch (letter) {
    case 'R':
    case 'r':
        if (count >= 0) BadCode(code);
        return ShortestText(value);
    case 'F':
    case 'f': {
        if (!std::isfinite(value)) return SpecialText(value);
        const int decimals = count < 0 ? 2 : count;
        return LayoutFixed(FixedDigits(value, decimals), decimals);
    }
    case 'E':
    case 'e': {
        if (!std::isfinite(value)) return SpecialText(value);
        const int decimals = count < 0 ? 6 : count;
        return LayoutScientific(SignificantDigits(value, decimals + 1), decimals, 3, letter);
    }
    case 'G':
    case 'g': {
        if (count <= 0) return ShortestText(value);
        if (!std::isfinite(value)) return SpecialText(value);
        const DecimalDigits d = SignificantDigits(value, count);
        if (d.digits.empty()) return d.negative ? "-0" : "0";
        if (d.exponent >= count || d.exponent < -4) {
            return LayoutScientific(d, -1, 2, letter == 'G' ? 'E' : 'e');
        }
        return LayoutFixed(d, -1);
    }
    default: BadCode(code);
    }
}

}  // namespace Plinthos::Numbers
