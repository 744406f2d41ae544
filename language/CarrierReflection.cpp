/*
 * Labels a peak for messages by whether it has indices: 1, -1, 0 at 30 gives "Reflection (1 -1 0)
 * at 30".
 */
#include "language/CarrierReflection.h"

#include "foundation/NumberFormat.h"

namespace Dovrakel::Math {

std::string PeakName(const std::optional<std::array<std::int32_t, 3>>& hkl, double x)
{
    const std::string position = Plinthos::Numbers::Format(x, "G6");
    if (!hkl) return "Peak at " + position;
    const auto& [h, k, l] = *hkl;
    return "Reflection (" + std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + ") at " + position;
}

}  // namespace Dovrakel::Math
