/*
 * Pools the ticks of short cycles until they make one reading, and clears them before judging it.
 */
#include "data/refinement/ThreadGovernor.h"

#include <algorithm>

namespace Dovrakel::Objects::Refinement {

void ThreadGovernor::Observe(const Plinthos::ProcessorTicks& cycle)
{
    if (all_ == 1) return;
    pending_.stolen += cycle.stolen;
    pending_.wanted += cycle.wanted;
    if (pending_.wanted < MinTicks) return;
    const double stolen = static_cast<double>(pending_.stolen) / static_cast<double>(pending_.wanted);
    pending_ = {};
    // With all_ = 6, halving goes 3, 1 and doubling goes 2, 4, 6.
    if (stolen > HighSteal)
        threads_ = std::max(threads_ / 2, 1);
    else if (stolen < LowSteal)
        threads_ = std::min(threads_ * 2, all_);
}

}  // namespace Dovrakel::Objects::Refinement
