// ExperimentalBase: the convolution grids of a pattern. A symmetric grid of
// 2θ offsets with the mean data step (OffsetGrid) is the grid on which the
// terms of a peak that are convolved in 2θ are sampled; a lone bell is not
// sampled on it but on a grid of its own whose step follows its width, or
// is evaluated at the data points when it is narrower than 1.4 steps
// (profiles/ProfileSampling.cpp), and takes from it only its half-range. The
// terms convolved by FFT are evaluated on a power-of-two grid in reciprocal
// space (SGrid) and its Fourier variable (FourierGrid). Both grids built here
// cover the convolution range: ±xMax degrees, that is ±sMax =
// xMax·(π/180)/λ in reciprocal units of the reference line λ.

#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "data/ExperimentalBase.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "profiles/ProcessProfileMethods.h"

namespace Dovrakel::Objects::Data {

namespace {

using Plinthos::DegToRad;
using Plinthos::RadToDeg;

// A grid size as an integer, every size beyond 64 bits held at the 64-bit
// maximum: both are far above any grid that may be allocated.
std::int64_t GridCount(double size)
{
    constexpr double beyond = 9.2e18;
    if (!(size < beyond)) return std::numeric_limits<std::int64_t>::max();
    return size > 0 ? static_cast<std::int64_t>(size) : 0;
}

}  // namespace

std::int32_t ExperimentalBase::ConvResolution() const
{
    return pools()->get_IsSimulating() ? SimulationResolution : currentResolution;
}

void ExperimentalBase::CopyDataGrids()
{
    Math::CarrierToCalcule& data = carrier.CarrierToCalcule;
    if (!points.xValues) {
        data.XGrids.clear();
        data.Steps.clear();
        return;
    }
    data.XGrids = *points.xValues;
    if (points.steps && points.steps->size() == points.xValues->size())
        data.Steps = *points.steps;
    else
        data.Steps.assign(points.xValues->size(), Plinthos::NaN);
}

void ExperimentalBase::SetXSL()
{
    if (IsCancelled()) return;
    CopyDataGrids();

    // The reference line: the first of the most intense.
    double lambda = 0.0;
    double best = -2147483648.0;
    for (const auto& radiation : radiations) {
        const auto& values = radiation->radiationCarrier->Values;
        if (values[1] > best) {
            lambda = values[0];
            best = values[1];
        }
    }

    if (!points.xValues) return;
    double intervals = 0.0, span = 0.0, spanS = 0.0;
    for (const std::vector<double>& x : *points.xValues) {
        if (x.empty()) continue;
        intervals += static_cast<double>(x.size() - 1);
        span += x.back() - x.front();
        spanS += (x.back() - x.front()) * DegToRad / lambda;
    }
    const double pointsPerDegree = intervals / span;
    const double pointsPerS = intervals / spanS;

    // The range: ConvolutionSMax, else ConvolutionXMax, else ProfileXMax (4 when 0 or none).
    double xMax = std::numeric_limits<double>::quiet_NaN();
    double sMax = std::numeric_limits<double>::quiet_NaN();
    if (PropertyHasValue(ConvolutionSMaxIndex)) {
        sMax = PropertyValue(ConvolutionSMaxIndex);
    } else if (PropertyHasValue(ConvolutionXMaxIndex)) {
        xMax = PropertyValue(ConvolutionXMaxIndex);
    } else {
        const double p = PropertyHasValue(ProfileXMaxIndex) ? PropertyValue(ProfileXMaxIndex) : 0.0;
        xMax = p > 0 ? p : 4.0;
    }
    if (!std::isnan(xMax) && xMax != 0) {
        if (lambda > 0) sMax = xMax * DegToRad / lambda;
    } else if (!std::isnan(sMax) && sMax != 0) {
        xMax = lambda * sMax * RadToDeg;
    } else {
        xMax = 4.0;
        sMax = 4.0 * DegToRad / lambda;
        carrier.SMax = sMax;
    }

    const double step = RoundToDecimals(span / intervals, 14);
    const std::int32_t resolution = ConvResolution();
    const bool withRadiation = !radiations.empty();
    // The grids depend on nothing else: the same inputs give the same grids.
    // A simulation computes its pattern once per build and always rebuilds.
    const bool unchanged = lastGrid.built && typeid(*this) != typeid(Simulation) &&
                           lastGrid.resolution == resolution && lastGrid.xMax == xMax && lastGrid.sMax == sMax &&
                           lastGrid.pointsPerDegree == pointsPerDegree && lastGrid.pointsPerS == pointsPerS &&
                           lastGrid.step == step && lastGrid.withRadiation == withRadiation;
    if (unchanged) {
        carrier.SMax = sMax;
        return;
    }

    // N, the power of two above R·L·pps (a NaN argument gives 2), and M, the
    // odd number of offsets within ±xMax; both checked before anything is
    // allocated, since a wide range or a fine resolution can ask for more
    // points than memory holds.
    const double L = 2.0 * sMax;
    double t = std::trunc(std::log2(resolution * L * pointsPerS));
    if (std::isnan(t)) t = 0.0;
    const std::int64_t fftSize = GridCount(std::trunc(std::exp2(t + 1.0)));
    double offsets = 2.0 * pointsPerDegree * xMax;
    if (std::isnan(offsets)) offsets = 0.0;
    std::int64_t offsetCount = GridCount(std::trunc(offsets));
    if (offsetCount % 2 == 0 && offsetCount < std::numeric_limits<std::int64_t>::max()) ++offsetCount;
    if (const auto problem = Profiles::ProcessProfileMethods::GridSizeProblem(fftSize, offsetCount)) {
        // When even the narrowest range a profile is sampled on (±4°) would hold more offsets
        // than the limit, the fault is the data's spacing, not a setting: it is named.
        const double meanStep = span / intervals;
        const bool dataStepAtFault = !(2.0 * 4.0 / meanStep < static_cast<double>(
                                                                   Profiles::MaxConvolutionGridSize));
        pools()->ErrorsWrite(Line(), 2220, ObjectClass(),
                             dataStepAtFault ? "The data step of " + Plinthos::Numbers::Format(meanStep, "G6") +
                                                   "° (the mean spacing of the data points) is too fine for the "
                                                   "profile grids: verify the abscissae of the data files. " +
                                                   *problem
                                             : *problem);
        return;
    }

    carrier.SMax = sMax;
    lastGrid = GridBuild{xMax, sMax, pointsPerDegree, pointsPerS, step, resolution, withRadiation, true};
    const auto n = static_cast<std::int32_t>(fftSize);
    carrier.GridSize = n;
    carrier.CarrierToCalcule.meanStep = step;

    const auto m = static_cast<std::size_t>(offsetCount);
    const std::size_t c = (m - 1) / 2;
    std::vector<double>& offsetGrid = carrier.OffsetGrid;
    offsetGrid.assign(m, 0.0);
    for (std::size_t i = 1; i <= c; ++i) {
        const double d = static_cast<double>(i) * step;
        offsetGrid[c + i] = RoundToDecimals(d, 12);
        offsetGrid[c - i] = RoundToDecimals(-d, 12);
    }

    if (!withRadiation) {
        carrier.SGrid.clear();
        carrier.FourierGrid.clear();
        return;
    }
    for (const auto& radiation : radiations) radiation->PreCalcule(&carrier.CarrierToCalcule);
    // Transform order: k = 0, 1, …, N/2 − 1, then −N/2, …, −1.
    carrier.SGrid.resize(static_cast<std::size_t>(n));
    carrier.FourierGrid.resize(static_cast<std::size_t>(n));
    const std::int32_t half = n / 2;
    for (std::int32_t i = 0; i < n; ++i) {
        const double k = i < n - half ? i : i - n;
        carrier.SGrid[static_cast<std::size_t>(i)] = k * L / n;
        carrier.FourierGrid[static_cast<std::size_t>(i)] = k * (n - 1) / (L * n);
    }
}

}  // namespace Dovrakel::Objects::Data
