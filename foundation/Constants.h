#pragma once
// Constants of the numerical code: the quiet NaN that stands for a value not
// computed (or not given), and the factors between degrees and radians, π/180
// and 180/π rounded to the nearest double.

#include <limits>

namespace Plinthos {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double DegToRad = 0.017453292519943295;
inline constexpr double RadToDeg = 57.29577951308232;

}  // namespace Plinthos
