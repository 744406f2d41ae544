// The reflection context of an expression evaluation: Miller indices, peak
// position, intensity and d-spacing, read by HKL[i], XPEAK, IPEAK and DREF.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace Dovrakel::Math {

// One per reflection and a copy per peak, updated in place by the phase code.
class CarrierReflection {
 public:
  static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

  // The reflection's name in messages: "Reflection (h k l) at <XPeak>" or,
  // without indices, "Peak at <XPeak>"; XPeak in the general format with six
  // significant digits.
  std::string PeakToString() const;

  std::optional<std::array<std::int32_t, 3>> HKL;  // absent for a peak of no reflection
  double XPeak = NaN;        // peak position (2θ, degrees)
  double IPeak = NaN;        // peak intensity
  double DReflection = NaN;  // d-spacing (ångström)
};

}  // namespace Dovrakel::Math
