/*
 * Turns the intervals of the object into abscissae and leaves the pattern itself to the base class
 * through SimulatePattern. WriteXYInterval runs the base step first, rounds and checks the
 * intervals, builds one segment for each, and sets the extremes in carrier and the step list in
 * points last. An error or an overlong interval makes it return before those last values are set.
 */
#include "data/Simulation.h"

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/NumberFormat.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

Simulation::Simulation(const Dovrakel::ObjectFields& record, std::shared_ptr<Atoms::IAtomServices> atomServices)
    : ExperimentalBase(std::move(atomServices))
{
    Construct(record);
}

void Simulation::Update(const Dovrakel::ObjectFields& record) { UpdateSimulation(record); }

void Simulation::ResetCounts()
{
    DataXYE::ResetCounts();
    carrier.CarrierToCalcule.XMin.X = std::numeric_limits<double>::max();
    carrier.CarrierToCalcule.XMax.X = std::numeric_limits<double>::lowest();
}

void Simulation::WriteXYInterval()
{
    DataXYE::WriteXYInterval();
    PreCalculeIntervals();
    if (HasErrors()) return;

    const auto intervals = Intervals();
    auto* numbers = pools()->get_NumberServices();
    std::vector<double> steps, first, last;
    for (const auto& interval : intervals) {
        const double step = interval->GetStep();
        // The decimals of the step set the precision of both ends: with a step of 0.01, an Xi of
        // 4.004 becomes 4.00. Rounding to 13 decimals first keeps binary noise out of the count.
        const int decimals = numbers->CountDecimal(RoundToDecimals(step, 13));
        steps.push_back(step);
        first.push_back(RoundToDecimals(interval->Xi(), decimals));
        last.push_back(RoundToDecimals(interval->Xf(), decimals));
    }

    // The abscissae are built in script order, so the intervals must ascend;
    // touching intervals share their end point once.
    double highestStart = std::numeric_limits<double>::lowest();
    // Comparing with the highest start so far, not the previous one, reports both 5 and 7 in the
    // starts 10, 5, 7. Equal starts are left to the overlap test.
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (first[i] < highestStart)
            pools()->ErrorsWrite(intervals[i]->Line(), 2500, ObjectClass(),
                                 "The Intervals of Simulation must be in ascending order of Xi");
        highestStart = std::max(highestStart, first[i]);
    }
    for (std::size_t i = 0; i + 1 < intervals.size(); ++i)
        if (first[i] <= first[i + 1] && first[i + 1] < last[i])
            pools()->ErrorsWrite(intervals[i]->Line(), 2500, ObjectClass(),
                                 "The Intervals of Simulation can't be overlapping");
    if (HasErrors()) return;

    Segments abscissae;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        // The length is checked before the loop can grow the array. From 0 to 1 by 0.25 the loop
        // stops at 1, and the pop leaves 0, 0.25, 0.5 and 0.75.
        if (IsIntervalTooLong(*intervals[i], first[i], last[i], steps[i])) return;
        std::vector<double> x{first[i]};
        while (x.back() < last[i]) x.push_back(x.back() + steps[i]);
        x.pop_back();  // the first abscissa at or above the end
        abscissae.push_back(std::move(x));
    }
    AllocateIntervalArrays(std::move(abscissae));
    if (HasErrors()) return;

    const Segments& xs = *points.xValues;
    carrier.CarrierToCalcule.XMin = {xs.front().front(), 0.0};
    carrier.CarrierToCalcule.XMax = {xs.back().back(), 0.0};
    std::vector<double> stepList;
    // A segment has a step only if its differences agree to 12 decimals: 4, 4.01, 4.02 gives 0.01.
    // Uneven differences or a single point give NaN.
    for (const auto& x : xs) {
        double d = x.size() >= 2 ? RoundToDecimals(x[1] - x[0], 12) : std::numeric_limits<double>::quiet_NaN();
        for (std::size_t j = 2; j < x.size() && !std::isnan(d); ++j)
            if (RoundToDecimals(x[j] - x[j - 1], 12) != d) d = std::numeric_limits<double>::quiet_NaN();
        stepList.push_back(d);
    }
    points.steps = std::move(stepList);
}

void Simulation::CalculeSymulation() { SimulatePattern(); }

void Simulation::verifyCondictionsSimulation()
{
    using Plinthos::Numbers::ShortestText;
    for (const auto& interval : Intervals()) {
        const double xi = interval->Xi(), xf = interval->Xf(), step = interval->GetStep();
        // The width must exceed the step strictly, so 10 to 11 with a step of 1 is refused.
        const bool valid = !std::isnan(xi) && !std::isnan(xf) && !std::isnan(step) && xi >= 0 && xf >= 0 &&
                           xf <= 180 && xf > xi && xf - xi > step;
        if (valid) continue;
        pools()->ErrorsWrite(interval->Line(), 2500, ObjectClass(),
                             "X initial (xi = " + ShortestText(xi) + "), X final (xf = " + ShortestText(xf) +
                                 ") and step (" + ShortestText(step) +
                                 ") must be positive and xi<xf, step<xf-xi and xf<180");
    }
}

}  // namespace Dovrakel::Objects::Data
