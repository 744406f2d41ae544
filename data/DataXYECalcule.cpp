// DataXYE: the calculated pattern of a data object, the sum of its
// functions, with the arrays it is kept in and the background curves.

#include <algorithm>

#include "data/DataXYE.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

namespace {

void Zero(std::optional<Segments>& segments, std::size_t i)
{
    if (segments && i < segments->size()) std::fill((*segments)[i].begin(), (*segments)[i].end(), 0.0);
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
    // The problem search recalculates without clearing.
    if (!pools()->get_IsSearchingProblems()) ZeraArrays();
    ObjectBase::PreCalcule(&carrier.CarrierToCalcule, nullptr);
    if (functions)
        for (const auto& function : *functions) {
            if (IsCancelled()) return;
            function->PreCalcule(carrier.CarrierToCalcule, points);
        }
}

void DataXYE::CalculeYc(bool forDerivative)
{
    if (IsCancelled() || !points.xValues) return;
    std::optional<Segments>& target = forDerivative ? work : background;
    if (!target) target = ZeroSegments(*points.xValues);
    if (functions)
        for (const auto& function : *functions) function->CalculeYc(*target, carrier.CarrierToCalcule, points);
    if (forDerivative || IsCancelled()) return;

    const Segments& xs = *points.xValues;
    if (!yCalculated) yCalculated = ZeroSegments(xs);
    if (!difference) difference = ZeroSegments(xs);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t j = 0; j < xs[i].size(); ++j) {
            (*yCalculated)[i][j] += (*background)[i][j];
            if (points.yValues && j < (*points.yValues)[i].size())
                (*difference)[i][j] = (*yCalculated)[i][j] - (*points.yValues)[i][j];
        }
    }
    X = xs;
    Y = points.yValues.value_or(Segments());
    Yc = *yCalculated;
    Yb = *background;
    Re = *difference;
}

void DataXYE::SaveYcBeforeOptimization()
{
    if (yCalculated)
        yCalculatedSaved = *yCalculated;
    else
        yCalculatedSaved.reset();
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
