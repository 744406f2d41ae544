// The program's one number formatter: culture-invariant text of a 64-bit float under a
// format code. Every number the program writes goes through Format.
#pragma once

#include <string>
#include <string_view>

namespace Plinthos::Numbers {

// Text of `value` under a format code ("." decimal separator, no group separators):
//   "", blank, "R"  the shortest text that reads back to the same double; fixed notation when the
//                   decimal exponent x of the first digit satisfies -5 < x < 15, otherwise
//                   d.ddd, "E", the exponent's sign and at least two digits (1E+15, 1.5E-05)
//   "Fn"            fixed point with exactly n decimals, no point when n = 0 ("F" alone: n = 2)
//   "Gn"            at most n significant digits, trailing zeros and a bare point dropped;
//                   scientific ("E+XX") when the exponent is >= n or < -4 ("G", "G0": shortest)
//   "En"            one digit, ".", n digits, "E", sign, at least three exponent digits
//                   (1.2346E+005; no point when n = 0; "E" alone: n = 6)
// F, G and E round half away from zero on the exact binary value (0.125 "F2" gives 0.13, 1.005
// "F2" gives 1.00). The sign of a negative value, negative zero included, is always written
// ("-0", "-0.00"). NaN, Infinity and -Infinity read "NaN", "Infinity" and "-Infinity".
// Lower-case letters are accepted; "g" and "e" write a lower-case "e".
// An unknown code or a count above 1000 is a programming fault: std::invalid_argument.
std::string Format(double value, std::string_view code = {});

// The same as Format(value, "").
std::string ShortestText(double value);

} // namespace Plinthos::Numbers
