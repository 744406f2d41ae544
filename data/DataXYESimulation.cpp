// DataXYE: the steps of a simulated pattern shared by SIMULATION and
// DATASIMULATION: the default interval, the range checks, the noise and the
// XYE files of the intervals.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeinfo>

#include "data/DataTXTProcess.h"
#include "data/DataXYE.h"
#include "data/ExperimentalBase.h"
#include "foundation/FileMethods.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/math/GeneralMethods.h"

namespace Dovrakel::Objects::Data {

namespace {

using Plinthos::Numbers::ShortestText;

// "a; b or c": the names separated by "; ", the last one by " or ".
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Two names give "a or b", and a single name stands alone, since nothing is put before the
        // first.
        if (i > 0) text += (i + 1 == names.size()) ? " or " : "; ";
        text += names[i];
    }
    return text;
}

}  // namespace

// Counts the errors held by the pools, whichever object recorded them, so an earlier error
// elsewhere stops this object too.
bool DataXYE::HasErrors() const { return pools()->ErrorsCount() > 0; }

// Keeps the order of the child list and skips children of other types. Position k here is used as
// segment k by AddNoise and CreateFileXYE.
std::vector<std::shared_ptr<Interval>> DataXYE::Intervals() const
{
    std::vector<std::shared_ptr<Interval>> intervals;
    const auto& list = ChildrenList.at(IntervalsList);
    if (!list) return intervals;
    for (const auto& child : *list)
        if (auto interval = std::dynamic_pointer_cast<Interval>(child)) intervals.push_back(std::move(interval));
    return intervals;
}

// CreateFileXYE writes one file for each interval, so two intervals with the same name would write
// to the same path.
void DataXYE::VerifyProcess()
{
    const auto intervals = Intervals();
    if (intervals.size() < 2) return;
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
        const std::string name = intervals[i]->FileName();
        // Each repeated name is reported once: for a, b, a, a the third interval is skipped
        // because "a" is already listed.
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        const bool repeated = std::any_of(intervals.begin() + static_cast<std::ptrdiff_t>(i) + 1, intervals.end(),
                                          [&name](const auto& later) { return later->FileName() == name; });
        if (repeated) names.push_back(name);
    }
    if (!names.empty())
        pools()->ErrorsWrite(Line(), 2500, ObjectClass(), "Intervals with same file names: " + JoinNames(names));
}

void DataXYE::UpdateSimulation(const Dovrakel::ObjectFields& record)
{
    // Compared before Process runs, because Process is given the new record and may replace the
    // fields held.
    IsPendingSimulation = !Dovrakel::ObjectFields::Equals(record, ObjectFields);
    IsErrorParameters = false;
    Process(record);
}

void DataXYE::WriteXYInterval()
{
    if (!Intervals().empty()) return;
    // typeid matches the exact class, so an object of a class derived from Simulation gets the
    // error below and no default interval.
    if (typeid(*this) == typeid(Simulation)) {
        Dovrakel::ObjectFields bare;
        bare.Pools = pools();
        auto interval = ObjectBase::Create<Interval>(bare, true);
        interval->SetStandard();
        auto& list = ChildrenList.at(IntervalsList);
        if (!list) list.emplace();
        list->push_back(std::move(interval));
        return;
    }
    pools()->ErrorsWrite(Line(), 1143, ObjectClass(), "A interval object must be assigned");
}

void DataXYE::PreCalculeIntervals()
{
    for (const auto& interval : Intervals()) {
        if (IsCancelled()) return;
        interval->PreCalculeNode();
        interval->PreCalcule(&carrier.CarrierToCalcule, nullptr);
    }
}

// The points held so far are kept for the charts before they are replaced. Measured y is removed,
// as a simulated pattern has none.
void DataXYE::AllocateIntervalArrays(Segments abscissae)
{
    KeepChartPoints();
    points.eValues = ZeroSegments(abscissae);
    yCalculated = ZeroSegments(abscissae);
    background = ZeroSegments(abscissae);
    if (KeepsScratch(abscissae))
        difference = ZeroSegments(abscissae);
    else
        difference.reset();
    work.reset();
    points.yValues.reset();
    // Moved last, because the calls above still need the abscissae.
    points.xValues = std::move(abscissae);
}

void DataXYE::verifyCondictionsSimulation()
{
    for (const auto& interval : Intervals()) {
        const double xi = interval->Xi(), xf = interval->Xf(), step = interval->GetStep();
        // The range must be strictly longer than the step: xi = 10, xf = 20 with step 10 is
        // refused. The loop goes on, so each faulty interval is reported on its own line.
        const bool valid = !std::isnan(xi) && !std::isnan(xf) && !std::isnan(step) && xf > xi && xf - xi > step;
        if (valid) continue;
        pools()->ErrorsWrite(interval->Line(), 2500, ObjectClass(),
                             "X initial (xi = " + ShortestText(xi) + "), X final (xf = " + ShortestText(xf) +
                                 ") and step (" + ShortestText(step) +
                                 "). Step must be positive and xi<xf, step<xf-xi");
    }
}

void DataXYE::AddNoise()
{
    if (!yCalculated) return;
    const auto intervals = Intervals();
    for (std::size_t k = 0; k < intervals.size() && k < yCalculated->size(); ++k) {
        const double sigma = intervals[k]->Noise();
        // NaN stands for an interval without noise, and its values stay as calculated.
        if (std::isnan(sigma)) continue;
        for (double& y : (*yCalculated)[k]) y += Math::GeneralMethods::RandonGaussian(sigma);
    }
}

// Pairs interval k with segment k and writes x, calculated y and, where present, e. A failed file
// is recorded and the next interval is still tried.
void DataXYE::CreateFileXYE()
{
    if (HasErrors() || !points.xValues || !yCalculated) return;
    const auto intervals = Intervals();
    const std::filesystem::path folder(pools()->get_WorkFolder());
    for (std::size_t k = 0; k < intervals.size() && k < points.xValues->size(); ++k) {
        const std::filesystem::path name(intervals[k]->FileName());
        // A relative name goes into the script's folder, where ProcessParameters looks for
        // relative data files as well.
        const std::string path = (name.is_absolute() ? name : folder / name).string();
        bool written = false;
        try {
            std::string text;
            const std::optional<std::vector<double>> e =
                points.eValues && k < points.eValues->size() ? std::optional((*points.eValues)[k]) : std::nullopt;
            xyeText->WriteXYE(text, (*points.xValues)[k], (*yCalculated)[k], e);
            written = Plinthos::FileMethods::Services().Text()->WriteTXT(path, text);
        } catch (const std::exception&) {
            // An exception while formatting or writing counts as a failed write, so it is reported
            // below and does not leave the loop.
            written = false;
        }
        // A file that could not be written is an error: a data object of the
        // same script would otherwise read an old file of that name.
        if (!written) pools()->ErrorsWrite(intervals[k]->Line(), 120, ObjectClass(), path);
    }
}

}  // namespace Dovrakel::Objects::Data

namespace Dovrakel::Objects::Data {

// Halves go to the even digit under the default rounding mode: 0.125 with 2 decimals becomes 12.5,
// then 12, then 0.12. NaN and values from 1e16 up are returned unchanged.
double DataXYE::RoundToDecimals(double value, int decimals)
{
    if (!(std::fabs(value) < 1e16)) return value;
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

bool DataXYE::IsIntervalTooLong(const Interval& interval, double xi, double xf, double step)
{
    constexpr double MaximumPoints = static_cast<double>(DataTXTProcess::MaximumPoints);
    const double far = std::max(std::fabs(xi), std::fabs(xf));
    // The second test catches a step too small to move x at all. With xi = 1e17, xf = 1e17 + 64
    // and step 1 the quotient is just 64, yet 1e17 + 1 rounds back to 1e17.
    const bool tooMany = (xf - xi) / step > MaximumPoints || far + step == far;
    if (!tooMany) return false;
    pools()->ErrorsWrite(interval.Line(), 2500, ObjectClass(),
                         "Interval (xi = " + ShortestText(xi) + ", xf = " + ShortestText(xf) +
                             ", step = " + ShortestText(step) + ") gives too many points");
    return true;
}

// Runs the steps in a fixed order and leaves at the first check that finds an error in the pools,
// so no files are written after a failed step.
void DataXYE::SimulatePattern()
{
    if (HasErrors()) return;
    // Has to be set before GetXYMinMax, which takes y from yCalculated under this flag.
    pools()->set_IsSimulating(true);
    verifyCondictionsSimulation();
    if (HasErrors()) return;
    if (auto* experimental = dynamic_cast<ExperimentalBase*>(this)) experimental->SetXSL();
    PreCalculeNode();
    if (HasErrors()) return;
    PreCalcule();
    PreCalculeIntervals();
    if (HasErrors()) return;
    ToComputerCurrent();
    CalculeYc(false);
    if (HasErrors()) return;
    GetXYMinMax();
    if (HasErrors()) return;
    // Comes before CreateFileXYE so that the written files contain the noise.
    AddNoise();
    if (HasErrors()) return;
    CreateFileXYE();
    if (HasErrors()) return;
    pools()->set_IsSimulating(false);
}

}  // namespace Dovrakel::Objects::Data
