/*
 * Builds the abscissae of a simulated pattern from its intervals instead of taking them from
 * files. WriteXYInterval runs the base step, prepares the intervals, makes one evenly spaced
 * segment for each and hands them over for allocation, stopping as soon as errors are present. The
 * overall x limits are stored last, once allocation has succeeded.
 */
#include "data/DataSimulation.h"

#include <cmath>
#include <limits>

#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

const DependenceMask& DataSimulation::Dependences() const
{
    static constexpr DependenceMask mask{false, false, false, false, false, false, false, true, false};
    return mask;
}

void DataSimulation::Update(const Dovrakel::ObjectFields& record) { UpdateSimulation(record); }

void DataSimulation::ResetCounts()
{
    DataXYE::ResetCounts();
    // Reversed extremes, so that any ordinary value compared with them replaces them.
    carrier.CarrierToCalcule.XMin.X = std::numeric_limits<double>::max();
    carrier.CarrierToCalcule.XMax.X = std::numeric_limits<double>::lowest();
    ChildrenList.at(IntervalsList).reset();
}

void DataSimulation::WriteXYInterval()
{
    DataXYE::WriteXYInterval();
    if (HasErrors()) return;
    PreCalculeIntervals();
    if (HasErrors()) return;

    const auto intervals = Intervals();
    auto* numbers = pools()->get_NumberServices();
    Segments abscissae;
    double smallest = std::numeric_limits<double>::max(), largest = std::numeric_limits<double>::lowest();
    for (const auto& interval : intervals) {
        const double step = interval->GetStep();
        const int decimals = numbers->CountDecimal(step);
        const double xi = RoundToDecimals(interval->Xi(), decimals);
        const double xf = RoundToDecimals(interval->Xf(), decimals);
        // Tested before the array is allocated; returning drops the segments already made and
        // leaves the stored limits untouched.
        if (IsIntervalTooLong(*interval, xi, xf, step)) return;
        // Rounding precedes truncation because 0.3 / 0.1 gives 2.9999999999999996, which would
        // lose the last point; here it gives 3, hence 4 points. From 10 to 10.05 by 0.02, 2.5
        // becomes 2, hence 3 points ending at 10.04.
        const auto count = static_cast<std::size_t>(std::trunc(RoundToDecimals((xf - xi) / step, 12))) + 1;
        std::vector<double> x(count);
        x[0] = xi;
        // Each point is computed from xi, not from its neighbour, so rounding errors do not add up
        // along the interval.
        for (std::size_t j = 1; j < count; ++j) x[j] = RoundToDecimals(xi + static_cast<double>(j) * step, decimals);
        smallest = std::min(smallest, x.front());
        largest = std::max(largest, x.back());
        abscissae.push_back(std::move(x));
    }
    AllocateIntervalArrays(std::move(abscissae));
    if (HasErrors()) return;
    carrier.CarrierToCalcule.XMin = {smallest, 0.0};
    carrier.CarrierToCalcule.XMax = {largest, 0.0};
}

void DataSimulation::CalculeSymulation() { SimulatePattern(); }

}  // namespace Dovrakel::Objects::Data
