// DataXYE: the calculated pattern of a data object, the sum of its
// functions, with the arrays it is kept in and the background curves.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/DataXYE.h"
#include "foundation/ParallelFor.h"
#include "language/CancellableFor.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

namespace {

void Zero(std::optional<Segments>& segments, std::size_t i)
{
    if (segments && i < segments->size()) std::fill((*segments)[i].begin(), (*segments)[i].end(), 0.0);
}

bool HasNegativeZero(const Segments& segments)
{
    for (const auto& segment : segments)
        for (const double y : segment)
            if (y == 0.0 && std::signbit(y)) return true;
    return false;
}

}  // namespace

void DataXYE::ZeraArrays()
{
    if (!yCalculated || !points.yValues) return;
    for (std::size_t i = 0; i < yCalculated->size(); ++i) {
        if (i >= points.yValues->size()) return;
        Zero(yCalculated, i);
        Zero(background, i);
        Zero(difference, i);
        Zero(work, i);
    }
}

void DataXYE::PreCalcule()
{
    if (IsCancelled()) return;
    if (!points.xValues || points.xValues->empty()) {
        pools()->ErrorsWrite(Line(), 0, ObjectClass(),
                             "Problem in calculating the " + ObjectClass() + ", array X is null");
        return;
    }
    // The problem search recalculates without clearing, and a derivative pass
    // has cleared the one array it writes.
    if (!pools()->get_IsSearchingProblems() && !inDerivativePass_) ZeraArrays();
    ObjectBase::PreCalcule(&carrier.CarrierToCalcule, nullptr);
    if (functions)
        for (const auto& function : *functions) {
            if (IsCancelled()) return;
            function->PreCalcule(carrier.CarrierToCalcule, points);
        }
}

bool DataXYE::AddFunctionsByBlocks(Segments& target)
{
    const int threads = pools() != nullptr ? pools()->get_ThreadCount() : 1;
    if (threads <= 1 || !functions || functions->empty()) return false;
    for (const auto& function : *functions)
        if (!function || !function->IsPointwise()) return false;

    // The blocks: pieces of at most BlockPoints points of one file each.
    const Segments& xs = *points.xValues;
    std::size_t count = 0;
    for (const auto& segment : xs) count += (segment.size() + BlockPoints - 1) / BlockPoints;
    if (count <= 1) return false;
    if (patternBlocks_.size() != count) patternBlocks_.resize(count);
    std::size_t b = 0;
    for (std::size_t s = 0; s < xs.size(); ++s)
        for (std::size_t first = 0; first < xs[s].size(); first += BlockPoints) {
            PatternBlock& block = patternBlocks_[b++];
            block.segment = s;
            block.first = first;
            block.length = std::min(BlockPoints, xs[s].size() - first);
        }

    // Every point receives the functions' additions in function order, as in
    // the sum over the whole pattern. A block is taken as a file of its own
    // into its thread's scratch, so the pattern is not held twice. What the
    // functions report reaches the run in block order, up to the first block
    // that left it cancelled.
    const auto addToBlock = [&](std::size_t i) {
        const PatternBlock& block = patternBlocks_[i];
        thread_local DataPoints blockPoints;
        thread_local Segments blockTarget;
        if (!blockPoints.xValues) blockPoints.xValues.emplace(1);
        blockTarget.resize(1);
        const auto first = static_cast<std::ptrdiff_t>(block.first);
        const auto length = static_cast<std::ptrdiff_t>(block.length);
        const auto x = xs[block.segment].begin() + first;
        (*blockPoints.xValues)[0].assign(x, x + length);
        std::vector<double>& y = blockTarget[0];
        const auto from = target[block.segment].begin() + first;
        y.assign(from, from + length);
        for (const auto& function : *functions) function->CalculeYc(blockTarget, carrier.CarrierToCalcule, blockPoints);
        std::copy(y.begin(), y.end(), from);
        return !pools()->get_IsCancel();
    };
    OrderedReports reports(*pools());
    Plinthos::Threading::ParallelFor(threads, count,
                                     [&](std::size_t i) { reports.Run(i, [&] { return addToBlock(i); }); });
    reports.Publish();
    return true;
}

void DataXYE::CalculeYc(bool forDerivative)
{
    if (IsCancelled() || !points.xValues) return;
    const Segments& xs = *points.xValues;
    // A large pattern of functions alone, cleared as PreCalcule clears it, adds
    // its functions straight into yCalculated: its background is not held apart.
    const bool direct = !forDerivative && UsesPatternAsBackground();
    std::optional<Segments>& target = forDerivative ? work : direct ? yCalculated : background;
    if (direct) background.reset();
    if (!target) target = ZeroSegments(xs);
    if (functions && !AddFunctionsByBlocks(*target))
        for (const auto& function : *functions) function->CalculeYc(*target, carrier.CarrierToCalcule, points);
    if (forDerivative) return;
    if (IsCancelled()) {
        // Nothing is added to the pattern of a cancelled run.
        if (direct)
            for (auto& segment : *yCalculated) std::fill(segment.begin(), segment.end(), 0.0);
        return;
    }

    if (!yCalculated) yCalculated = ZeroSegments(xs);
    // Nothing of the program reads the difference: a large pattern does not hold it.
    const bool keepDifference = KeepsScratch(xs);
    if (!keepDifference)
        difference.reset();
    else if (!difference)
        difference = ZeroSegments(xs);
    if (direct) {
        // The background is the sum itself; the pattern is 0 + the sum, as
        // when the sum is added to the cleared pattern (a -0 becomes 0).
        chartBackgroundIsYc_ = !HasNegativeZero(*yCalculated);
        if (chartBackgroundIsYc_)
            Segments().swap(Yb_);
        else
            Yb_ = *yCalculated;
        for (auto& segment : *yCalculated)
            for (double& y : segment) y = 0.0 + y;
    } else {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            for (std::size_t j = 0; j < xs[i].size(); ++j) {
                (*yCalculated)[i][j] += (*background)[i][j];
                if (keepDifference && points.yValues && j < (*points.yValues)[i].size())
                    (*difference)[i][j] = (*yCalculated)[i][j] - (*points.yValues)[i][j];
            }
        }
    }
    // A saved pattern held in the chart's copy is gone with it: a derivative
    // that needs one makes it anew at the values then in force.
    savedInChart_ = false;
    Yc = *yCalculated;
    if (!direct) {
        // Without peaks the calculated pattern is the background, bit for bit:
        // one copy serves both curves.
        chartBackgroundIsYc_ = SameBits(*background, Yc);
        if (chartBackgroundIsYc_)
            Segments().swap(Yb_);
        else
            Yb_ = *background;
    }
    chartX_.clear();
    chartY_.clear();
    chartPointsInPlace_ = true;
}

bool DataXYE::UsesPatternAsBackground() const
{
    if (!PatternIsFunctionsAlone() || !points.xValues || KeepsScratch(*points.xValues) || !yCalculated ||
        yCalculated->size() != points.xValues->size())
        return false;
    // Only a pattern cleared to +0 at every point: the sum then starts where
    // the background's would.
    for (std::size_t i = 0; i < yCalculated->size(); ++i) {
        if ((*yCalculated)[i].size() != (*points.xValues)[i].size()) return false;
        for (const double y : (*yCalculated)[i])
            if (y != 0.0 || std::signbit(y)) return false;
    }
    return true;
}

void DataXYE::KeepChartPoints()
{
    if (!chartPointsInPlace_) return;
    chartX_ = points.xValues.value_or(Segments());
    chartY_ = points.yValues.value_or(Segments());
    chartPointsInPlace_ = false;
}

DataXYE::ChartCurves DataXYE::GetChartCurves()
{
    const Segments* x = chartPointsInPlace_ && points.xValues ? &*points.xValues : &chartX_;
    const Segments* y = chartPointsInPlace_ && points.yValues ? &*points.yValues : &chartY_;
    // As the pattern's difference was formed: calculated - observed where an observed value exists.
    chartRe_.resize(Yc.size());
    for (std::size_t i = 0; i < Yc.size(); ++i) {
        chartRe_[i].assign(Yc[i].size(), 0.0);
        if (i >= y->size()) continue;
        for (std::size_t j = 0; j < Yc[i].size() && j < (*y)[i].size(); ++j) chartRe_[i][j] = Yc[i][j] - (*y)[i][j];
    }
    return {x, y, &Yc, chartBackgroundIsYc_ ? &Yc : &Yb_, &chartRe_};
}

void DataXYE::SaveYcBeforeOptimization()
{
    savedInChart_ = false;
    if (!yCalculated) {
        yCalculatedSaved.reset();
        return;
    }
    // A large pattern just calculated is held once: the chart's copy is the saved pattern.
    if (!KeepsScratch(*yCalculated) && SameBits(Yc, *yCalculated)) {
        yCalculatedSaved.reset();
        savedInChart_ = true;
        return;
    }
    yCalculatedSaved = *yCalculated;
}

const Segments* DataXYE::SavedPattern() const
{
    if (yCalculatedSaved) return &*yCalculatedSaved;
    return savedInChart_ ? &Yc : nullptr;
}

void DataXYE::ReleaseCurvesSidesDoNotRead()
{
    // The saved pattern may be the chart's copy: it is kept apart first.
    if (savedInChart_) {
        yCalculatedSaved = std::move(Yc);
        savedInChart_ = false;
    }
    Segments().swap(Yc);
    Segments().swap(Yb_);
    Segments().swap(chartRe_);
    chartBackgroundIsYc_ = false;
    difference.reset();
    background.reset();
    weights.reset();
}

void DataXYE::ToComputerCurrent()
{
    if (pools()->get_IsSimulating()) {
        carrier.CutoffIntensity = 1e-12;
        return;
    }
    const auto& data = carrier.CarrierToCalcule;
    const double c = (data.YMax.Y - data.YMin.Y) * carrier.Cutoff;
    carrier.CutoffIntensity = c > 1e-12 ? c : 1e-12;
}

std::pair<std::optional<std::vector<Segments>>, std::optional<std::vector<std::string>>> DataXYE::GetBackgroundData()
    const
{
    if (!functions || functions->empty() || !points.xValues) return {};
    std::vector<Segments> curves;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < functions->size(); ++k) {
        const Functions::FunctionBase& function = *(*functions)[k];
        Segments curve = ZeroSegments(*points.xValues);
        function.CalculeYc(curve, carrier.CarrierToCalcule, points);
        curves.push_back(std::move(curve));
        std::string name = function.ObjectClass();
        if (std::find(names.begin(), names.end(), name) != names.end()) name += "_" + std::to_string(k + 1);
        names.push_back(std::move(name));
    }
    return {std::move(curves), std::move(names)};
}

}  // namespace Dovrakel::Objects::Data
