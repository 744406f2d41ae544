// Scans a number text under its styles, rebuilds it as plain "[-]digits.digitsE[-]digits" and
// lets std::from_chars do the correctly rounded conversion.
#include "foundation/NumberParse.h"

#include "foundation/Blanks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace Plinthos::Numbers {
namespace {

// True when any bit of flag is set, so ask for a single Allow flag: a combination such as Integer
// would pass on one bit.
bool Has(NumberStyles styles, NumberStyles flag)
{
    return (static_cast<unsigned>(styles) & static_cast<unsigned>(flag)) != 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds only A to Z, so the result does not depend on a locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

// ParseDouble tries this once Scan has refused the text, and without the styles: these words are
// read whatever the caller allows.
std::optional<double> SpecialValue(std::string_view text)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    text = Trim(text);
    if (EqualsIgnoreCase(text, "Infinity") || EqualsIgnoreCase(text, "+Infinity")) return inf;
    if (EqualsIgnoreCase(text, "-Infinity")) return -inf;
    if (EqualsIgnoreCase(text, "NaN") || EqualsIgnoreCase(text, "+NaN") || EqualsIgnoreCase(text, "-NaN")) {
        return nan;
    }
    return std::nullopt;
}

// The parts of a number text that passed the scan.
struct Scanned {
    bool negative = false;
    std::string integer;   // digits before the point
    std::string fraction;  // digits after it
    long long exponent = 0;
};

// Splits the text in one pass: blanks and sign, digits with point and commas, exponent, trailing
// blanks and sign. Each part stops at the first character it cannot take, and the text counts only
// when the end is reached. With the styles for it, "-1,234.5e2" gives negative, "1234", "5" and 2.
std::optional<Scanned> Scan(std::string_view text, NumberStyles styles)
{
    Scanned s;
    std::size_t p = 0;
    const std::size_t n = text.size();
    bool sign = false;
    // Nothing more is taken after a sign, so "- 5" leaves a blank where a digit is due and is
    // refused.
    while (p < n) {
        const char c = text[p];
        if (!sign && IsWhiteSpace(c) && Has(styles, NumberStyles::AllowLeadingWhite)) {
            ++p;
        } else if (!sign && (c == '+' || c == '-') && Has(styles, NumberStyles::AllowLeadingSign)) {
            sign = true;
            s.negative = c == '-';
            ++p;
        } else {
            break;
        }
    }
    bool digits = false;
    bool point = false;
    while (p < n) {
        const char c = text[p];
        if (IsDigit(c)) {
            // Set by a digit on either side of the point: "5." and ".5" pass, "." alone does not.
            digits = true;
            (point ? s.fraction : s.integer).push_back(c);
        } else if (c == '.' && !point && Has(styles, NumberStyles::AllowDecimalPoint)) {
            point = true;
        } else if (c == ',' && digits && !point && Has(styles, NumberStyles::AllowThousands)) {
            // group separator: ignored
        } else {
            break;
        }
        ++p;
    }
    if (!digits) return std::nullopt;
    if (p < n && (text[p] == 'e' || text[p] == 'E') && Has(styles, NumberStyles::AllowExponent)) {
        std::size_t q = p + 1;
        bool negativeExponent = false;
        if (q < n && (text[q] == '+' || text[q] == '-')) {
            negativeExponent = text[q] == '-';
            ++q;
        }
        if (q < n && IsDigit(text[q])) {
            long long e = 0;
            for (; q < n && IsDigit(text[q]); ++q) {
                // Beyond this bound digits are passed over but not added: e stays at or below
                // 9,999,999,999, far from overflow, while q still reaches the end of the exponent.
                if (e < 1'000'000'000) e = e * 10 + (text[q] - '0');
            }
            s.exponent = negativeExponent ? -e : e;
            p = q;
        }
        // an "E" without digits is not an exponent; it is left for the trailing test to refuse
    }
    // sign still tells whether a leading one was read, so "-5-" stops at its second sign and is
    // refused, while "5-" is negative under AllowTrailingSign.
    while (p < n) {
        const char c = text[p];
        if (IsWhiteSpace(c) && Has(styles, NumberStyles::AllowTrailingWhite)) {
            ++p;
        } else if (!sign && (c == '+' || c == '-') && Has(styles, NumberStyles::AllowTrailingSign)) {
            sign = true;
            s.negative = c == '-';
            ++p;
        } else {
            break;
        }
    }
    if (p != n) return std::nullopt;
    return s;
}

}  // namespace

// A text that is already plain, "[-]digits[.digits]" with no more than 64
// characters, as nearly every number of a data file is: what Scan would
// rebuild converts to the same value, with no exponent to overflow.
bool IsPlainDecimal(std::string_view text, NumberStyles styles)
{
    if (text.empty() || text.size() > 64) return false;
    std::size_t p = 0;
    if (text[0] == '-') {
        if (!Has(styles, NumberStyles::AllowLeadingSign)) return false;
        p = 1;
    }
    const std::size_t integer = p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    // ".5" is not plain; it is left to Scan, which accepts it.
    if (p == integer) return false;
    if (p == text.size()) return true;
    if (text[p] != '.' || !Has(styles, NumberStyles::AllowDecimalPoint)) return false;
    const std::size_t fraction = ++p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    // Nor is "5.", which Scan takes and ParseDouble rebuilds without the point.
    return p == text.size() && p > fraction;
}

// Plain text goes straight to from_chars; the rest is scanned and rebuilt first, since from_chars
// takes no leading "+", blanks or commas.
std::optional<double> ParseDouble(std::string_view text, NumberStyles styles)
{
    if (IsPlainDecimal(text, styles)) {
        double value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return value;
    }
    const auto scanned = Scan(text, styles);
    if (!scanned) return SpecialValue(text);
    const Scanned& s = *scanned;
    std::string plain;
    plain.reserve(s.integer.size() + s.fraction.size() + 24);
    if (s.negative) plain.push_back('-');
    // ".5" becomes "0.5e0" and "5." becomes "5e0".
    plain += s.integer.empty() ? "0" : s.integer;
    if (!s.fraction.empty()) plain += "." + s.fraction;
    plain += "e" + std::to_string(s.exponent);
    double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Decimal exponent of the first non-zero digit decides overflow or underflow.
        const auto firstInteger = s.integer.find_first_not_of('0');
        // "1e400" gives 400 + 1 = 401, so infinity; "0.001e-400" gives -400 - 2 = -402, so zero.
        long long magnitude = s.exponent;
        if (firstInteger != std::string::npos) {
            magnitude += static_cast<long long>(s.integer.size() - firstInteger);
        } else {
            // A zero raises no range error, so the fraction has a non-zero digit to find here.
            magnitude -= static_cast<long long>(s.fraction.find_first_not_of('0'));
        }
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return s.negative ? -value : value;
    }
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
    return value;
}

// The Integer styles stop Scan at a point or an exponent, so only the integer digits and the sign
// matter here.
std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    const auto scanned = Scan(text, NumberStyles::Integer);
    if (!scanned) return std::nullopt;
    long long value = 0;
    for (const char c : scanned->integer) {
        value = value * 10 + (c - '0');
        // 2147483648 itself passes because "-2147483648" needs it; without the minus the later
        // test refuses it. Leaving at the first excess also keeps value from overflowing, however
        // many digits follow.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (scanned->negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace Plinthos::Numbers
