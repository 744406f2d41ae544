#pragma once
// The values of a run's refinable variables, as a pattern or a derivative pass
// was calculated at them: two such lists with the same bits stand for the same
// calculation.

#include <cstdint>
#include <utility>
#include <vector>

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::Refinement {

using FitValueList = std::vector<std::pair<std::int32_t, double>>;

// Every refinable value variable's value (also one left out of the fit), in
// the run state's key order.
FitValueList FitValues(IPools& pools);

// The same keys with the same bits.
bool SameValueBits(const FitValueList& a, const FitValueList& b);

}  // namespace Dovrakel::Objects::Refinement
