#pragma once
// The results record of one peak profile: its full width at half maximum
// and integral breadth as the reflection table shows them, and the profile
// curve for other consumers.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NumberESD.h"

namespace Dovrakel::Results {

using Plinthos::Numbers::NumberESD;

class ResultsProfile {
public:
    using Point = std::pair<double, double>;

    std::string Name;                   // "" when made
    std::array<std::int32_t, 2> Indexes{};
    std::vector<double> X;              // abscissae of the curve
    std::vector<double> Y;              // ordinates of the curve
    std::array<std::vector<Point>, 3> Curves;  // three point lists of the curve
    NumberESD FWHM;  // degrees
    NumberESD Area;  // area of the unit-intensity profile
    NumberESD Beta;  // integral breadth, degrees
};

}  // namespace Dovrakel::Results
