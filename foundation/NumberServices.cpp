// Crystallographic value(uncertainty) notation: the value is rounded to the decimal place of its
// standard uncertainty and the uncertainty, rounded to one significant digit, follows in
// parentheses in units of the value's last written digit, e.g. 1.235(2) for 1.23456 ± 0.0023
// (the usual convention of crystallographic journals for standard uncertainties).
#include "foundation/NumberServices.h"

#include "foundation/Blanks.h"
#include "foundation/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace Plinthos::Numbers {
namespace {

constexpr int kNoOrder = std::numeric_limits<int>::min();

// 10^0 … 10^22 are exact doubles.
constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Pow10(int n)
{
    if (n >= 0 && n < static_cast<int>(kPow10.size())) return kPow10[static_cast<std::size_t>(n)];
    return std::pow(10.0, n);
}

// Removes the characters of `set` from both ends of `text`.
std::string TrimSet(const std::string& text, std::string_view set)
{
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

}  // namespace

double NumberServices::RoundDecimal(double value, int decimals) const
{
    if (!std::isfinite(value)) return value;
    if (decimals >= 0) {
        if (decimals > 15 || std::fabs(value) >= 1e16) return value;
        const double power = kPow10[static_cast<std::size_t>(decimals)];
        return std::nearbyint(value * power) / power;
    }
    if (decimals < -308) return std::copysign(0.0, value);
    const double a = Pow10(-decimals);
    double y = value / a;
    if (std::fabs(y) < 1e16) y = std::nearbyint(y);
    return (y - (y - std::trunc(y))) * a;
}

double NumberServices::RoundAlgharisms(double value, int digits) const
{
    // Infinities are left alone like NaN: their logarithm has no integer order.
    if (!std::isfinite(value) || value == 0) return value;
    const double order = std::floor(std::log10(std::fabs(value)));
    return RoundDecimal(value, digits - 1 - static_cast<int>(order));
}

int NumberServices::ScaleOrderNumber(double value) const
{
    if (value == 0 || !std::isfinite(value)) return kNoOrder;
    const double magnitude = std::fabs(value);
    const double p = std::log10(magnitude);
    const double t = std::trunc(p);
    if (p < 0 && std::pow(10.0, t) != magnitude) return static_cast<int>(t) - 1;
    return static_cast<int>(t);
}

int NumberServices::CountDecimal(double value) const
{
    if (std::isnan(value) || std::trunc(value) == value) return 0;
    if (std::fabs(value) >= 1) {
        const std::string text = ShortestText(value);
        const auto point = text.find('.');
        if (point == std::string::npos) return 0;
        return std::min(15, static_cast<int>(text.size() - point - 1));
    }
    std::string text = Format(value, "F15");
    text.erase(text.find_last_not_of('0') + 1);
    const auto point = text.find('.');
    if (point == std::string::npos) return 0;
    return static_cast<int>(text.size() - point - 1);
}

int NumberServices::CountAlgharisms(double value, bool ignoreTrailingZeros) const
{
    if (std::isnan(value)) return 0;
    if (value == 0) return 1;
    std::string text = ShortestText(value);
    text = text.substr(0, text.find('E'));
    if (const auto point = text.find('.'); point != std::string::npos) text.erase(point, 1);
    if (ignoreTrailingZeros) return static_cast<int>(TrimSet(text, "-.0").size());
    text = TrimSet(text, "-.");
    const auto first = text.find_first_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(text.size() - first);
}

std::string NumberServices::DoubleResultText(std::string_view format, double value, double esd) const
{
    // An infinite value prints as Infinity/-Infinity like NaN prints as NaN.
    if (!std::isfinite(value)) return ShortestText(value);
    if (std::fabs(value) < 1e-14) value = 0;

    const double e = RoundAlgharisms(esd, 1);
    // No usable uncertainty: NaN, zero or infinite (also after rounding).
    if (!std::isfinite(e) || e == 0) {
        return IsBlank(format) ? ShortestText(value) : Format(value, format);
    }
    const int pe = ScaleOrderNumber(e);
    const int pv = ScaleOrderNumber(value);
    const bool small = pv < pe;

    std::string u;
    double m = 0;
    if (value == 0) {
        u = ShortestText(e);
        m = 0;
    } else if (small) {
        // The uncertainty's one digit followed by as many zeros as the value has more decimals:
        // built from the digit, not from e / 10^pe, whose binary quotient (0.3 / 0.1 is
        // 2.9999999999999996) would print its rounding error.
        u = ShortestText(std::round(e / Pow10(pe)) * Pow10(pe - pv));
        m = RoundAlgharisms(value, 1);
    } else if (std::fabs(e) >= 1) {
        m = RoundDecimal(value, -pe);
        u = Format(pv <= 4 ? e : e / Pow10(pe), "F0");
    } else {
        m = RoundDecimal(value, std::abs(pe));
        u = Format(e / Pow10(pe), "F0");
    }

    if (m == 0 || (pv >= -3 && pv <= 4)) {
        std::string valueText;
        if (small) {  // also value 0, whose order is the smallest integer
            valueText = ShortestText(RoundAlgharisms(m, 1));
            if (pv > 0) u.append(static_cast<std::size_t>(pv), '0');
        } else if (e >= 1) {
            valueText = ShortestText(m);
        } else {
            valueText = Format(m, "F" + std::to_string(-pe));
        }
        return IsBlank(u) ? valueText : valueText + "(" + u + ")";
    }

    // Exponent form: mantissa(uncertainty)E exponent, the mantissa showing the digits down to
    // the uncertainty's place.
    const std::string full = Format(m, "E" + std::to_string(CountAlgharisms(m, true) - 1));
    const auto cut = full.find('E');
    if (cut == std::string::npos || cut + 1 >= full.size()) return {};
    std::string mantissa = full.substr(0, cut);
    std::string exponent = full.substr(cut + 1);
    if (pv > pe) {
        const int k = pv - pe + 1;
        const bool hasPoint = mantissa.find('.') != std::string::npos;
        const int count =
            static_cast<int>(mantissa.size()) - (hasPoint ? 1 : 0) - (mantissa.find('-') != std::string::npos ? 1 : 0);
        if (count < k) {
            if (!hasPoint) mantissa.push_back('.');
            mantissa.append(static_cast<std::size_t>(k - count), '0');
        }
    }
    if (exponent.size() > 1 && (exponent[0] == '+' || exponent[0] == '-')) {
        const auto digits = exponent.find_first_not_of('0', 1);
        exponent.erase(1, (digits == std::string::npos ? exponent.size() : digits) - 1);
    }
    const std::string uncertainty = IsBlank(u) ? std::string() : "(" + u + ")";
    return mantissa + uncertainty + "E" + exponent;
}

std::string NumberServices::OrdinalIntegerToString(std::int32_t n) const
{
    std::array<char, 16> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
    std::string text(buffer.data(), r.ptr);
    if (text.size() >= 2 && text[text.size() - 2] == '1') return text + "th";
    switch (text.back()) {
    case '1': return text + "st";
    case '2': return text + "nd";
    case '3': return text + "rd";
    default: return text + "th";
    }
}

const NumberServices& NumbersMethods::Instance()
{
    static const NumberServices instance;
    return instance;
}

}  // namespace Plinthos::Numbers
