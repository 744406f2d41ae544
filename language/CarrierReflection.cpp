#include "language/CarrierReflection.h"

#include <charconv>
#include <cmath>

namespace Dovrakel::Math {
namespace {

// "G6" of the invariant culture: six significant digits, trailing zeros
// dropped, exponent form "E+06"/"E-05" outside 1e-5 <= |v| < 1e6.
// Local stand-in until the project's number formatter serves this text.
std::string FormatG6(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string FormatInteger(std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string CarrierReflection::PeakToString() const {
  if (!HKL) return "Peak at " + FormatG6(XPeak);
  const auto& [h, k, l] = *HKL;
  return "Reflection (" + FormatInteger(h) + " " + FormatInteger(k) + " " + FormatInteger(l) + ") at " +
         FormatG6(XPeak);
}

}  // namespace Dovrakel::Math
