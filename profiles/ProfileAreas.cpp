// ProfileMethods: areas and half-maximum widths of sampled profiles on the
// three grids, and the bins and area factors that keep a drawn peak's area.

#include "profiles/ProfileMethods.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "language/math/GeneralMethods.h"
#include "profiles/ProfileMethodsShared.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using namespace MethodsShared;
using Math::GeneralMethods;


// The abscissa where the line through (x0, y0) and (x1, y1) takes the value
// `half`: the values are the independent variable.
double Crossing(double x0, double y0, double x1, double y1, double half)
{
    // Values and abscissae swap places in the argument list, so the interpolation runs along the
    // value axis and answers a position. The same call therefore serves a rising and a falling
    // flank.
    return GeneralMethods::Interpolation(y0, x0, y1, x1, half);
}

// The first index of the pair of adjacent samples that brackets `half` on a
// monotonic flank between lo and hi, found by bisection from mid; `value(i)`
// gives sample i. The pair is kept inside [0, last].
template <class Value>
std::int32_t BisectFlank(const Value& value, bool rising, std::int32_t lo, std::int32_t hi, std::int32_t mid,
                         double half, std::int32_t last)
{
    // Each pass halves the gap between lo and hi. It stops at a gap of 2 or less, because at a gap
    // of 1 mid would equal lo and assigning lo = mid would never shrink the range. With value(i) =
    // i, half 2.5, lo 0, hi 8 and mid 4, hi becomes 4, then lo becomes 2, mid ends at 3 and the
    // answer is 2, the pair (2, 3).
    do {
        // True when mid already lies to the right of the crossing, whichever way the flank runs. A
        // sample exactly equal to half counts as not yet past it.
        const bool above = rising ? value(mid) > half : value(mid) < half;
        if (above)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    } while (hi - lo > 2);
    // The loop leaves its last mid untested, so this test decides whether the crossing lies before
    // or after that sample.
    const bool above = rising ? value(mid) > half : value(mid) < half;
    // FlankWidth reads the returned index and the next one, so the answer may be at most last - 1.
    // The inner max keeps the clamp's bounds in order when last is 0.
    return std::clamp(above ? mid - 1 : mid, 0, std::max(last - 1, 0));
}

// FWHM between the crossings of two flanks; x(i) and value(i) give sample i.
template <class X, class Value>
double FlankWidth(const X& x, const Value& value, std::int32_t left, std::int32_t right, double half)
{
    // Both left + 1 and right + 1 must be valid samples, which the callers ensure by clamping
    // their indices.
    const double xl = Crossing(x(left), value(left), x(left + 1), value(left + 1), half);
    const double xr = Crossing(x(right), value(right), x(right + 1), value(right + 1), half);
    return xr - xl;
}

// The offsets of a record's own grid (SampleGrid::Own), into `offsets`.
std::span<const double> OwnOffsets(const ProfileInfo& info, std::vector<double>& offsets)
{
    // A negative GridLength gives an empty grid instead of wrapping to a huge unsigned length.
    const auto n = static_cast<std::size_t>(std::max(info.GridLength, 0));
    // The integer division picks the sample at offset zero. A length of 5 gives c = 2 and offsets
    // from -2 to 2 steps; a length of 4 gives c = 1 and offsets from -1 to 2 steps.
    const auto c = static_cast<double>((info.GridLength - 1) / 2);
    offsets.resize(n);
    for (std::size_t k = 0; k < n; ++k) offsets[k] = (static_cast<double>(k) - c) * info.OwnStep;
    // The span views the caller's vector, which must stay alive and unchanged while the span is in
    // use.
    return offsets;
}

}  // namespace

double ProfileMethods::CalculeNumericArea(std::span<const double> y, std::span<const double> x, double step)
{
    double area = 0.0;
    // Trapezoids between neighbouring samples; a NaN step means that the spacing is taken from x.
    // With y = {0, 2, 0} and x = {0, 1, 3} the sum is 1 + 2 = 3. y must be at least as long as x,
    // and fewer than two abscissae give 0.
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        area += (y[i] + y[i + 1]) / 2.0 * (std::isnan(step) ? x[i + 1] - x[i] : step);
    return area;
}

double ProfileMethods::CalculeNumericArea(std::span<const Complex> f, std::span<const double> s)
{
    const std::size_t n = s.size();
    if (n < 4) return 0.0;
    double area = 0.0;
    // The samples are in transform order: the upper half of the array holds the negative offsets,
    // so the sum starts there, in ascending abscissa.
    for (std::size_t i = n / 2; i + 2 <= n; ++i) area += f[i].real() * (s[i + 1] - s[i]);
    // The last element is followed in abscissa by element 0, so its width spans the wrap of the
    // array.
    area += f[n - 1].real() * (s[0] - s[n - 1]);
    for (std::size_t i = 0; i + 3 <= n / 2; ++i) area += f[i].real() * (s[i + 1] - s[i]);
    return area;
}

double ProfileMethods::CalculeNumericArea(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    if (info.YGrid == SampleGrid::NumericalConvolution) {
        std::vector<double> whole;
        return CalculeNumericArea(info.WholeY(whole), experimental.OffsetGrid, NaN);
    }
    if (info.YGrid == SampleGrid::Own) {
        std::vector<double> whole;
        std::vector<double> offsets;
        return CalculeNumericArea(info.WholeY(whole), OwnOffsets(info, offsets), NaN);
    }
    // A record drawn at the data points has no samples on a grid to add up.
    if (info.YGrid == SampleGrid::Points) return NaN;

    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    if (info.IndexSegment < 0 || segment >= grids.size()) return NaN;
    const std::vector<double>& x = grids[segment];
    const std::vector<double>& y = info.Y;
    const auto& steps = experimental.CarrierToCalcule.Steps;
    // A segment without a recorded step is treated like one with a NaN step: its widths come from
    // the abscissae.
    const double step = segment < steps.size() ? steps[segment] : NaN;
    const bool uniform = !std::isnan(step);
    const auto size = static_cast<std::int32_t>(std::min(x.size(), y.size()));
    // Each sample is weighted by the interval to its right. The last point has none and borrows
    // the interval to its left; on an irregular grid only the downward walk can ask for it, and
    // that walk stays above index 0, so x[k - 1] exists.
    const auto width = [&](std::int32_t i) {
        if (uniform) return step;
        const auto k = static_cast<std::size_t>(i);
        return i + 1 < static_cast<std::int32_t>(x.size()) ? x[k + 1] - x[k] : x[k] - x[k - 1];
    };

    double area = 0.0;
    // Walks down from the peak and stops at the first sample that is not positive, so values
    // beyond a gap are not counted.
    for (std::int32_t i = info.IndexX; i > 0 && i < size && y[static_cast<std::size_t>(i)] > 0.0; --i)
        area += y[static_cast<std::size_t>(i)] * width(i);
    // On an irregular grid the upward walk leaves out the last point, which has no interval to its
    // right.
    const std::int32_t upper = uniform ? size : std::min(size, static_cast<std::int32_t>(x.size()) - 1);
    // Starting one past IndexX counts the peak sample once. An IndexX of -1 skips the downward
    // walk and starts this one at sample 0.
    for (std::int32_t i = info.IndexX + 1; i >= 0 && i < upper && y[static_cast<std::size_t>(i)] > 0.0; ++i)
        area += y[static_cast<std::size_t>(i)] * width(i);
    return area;
}

double ProfileMethods::CalculeNumericFwhm(std::span<const double> y, std::span<const double> x, double maximum)
{
    const auto n = static_cast<std::int32_t>(std::min(y.size(), x.size()));
    if (n < 3) return NaN;
    const double half = maximum / 2.0;
    const auto value = [&](std::int32_t i) { return y[static_cast<std::size_t>(i)]; };
    const auto abscissa = [&](std::int32_t i) { return x[static_cast<std::size_t>(i)]; };
    // The maximum is taken to lie at the middle of the grid, so each half holds one monotonic
    // flank. With n = 101 the left flank is searched in 0 to 50 from 25, the right one in 50 to
    // 100 from 75.
    const std::int32_t left = BisectFlank(value, true, 0, n / 2, n / 4, half, n - 1);
    const std::int32_t right = BisectFlank(value, false, n / 2, n - 1, (n / 2 + n - 1) / 2, half, n - 1);
    return FlankWidth(abscissa, value, left, right, half);
}

double ProfileMethods::CalculeNumericFwhm(std::span<const Complex> f, std::span<const double> s, bool mayBeShifted,
                                          double maximum)
{
    const auto n = static_cast<std::int32_t>(std::min(f.size(), s.size()));
    if (n < 4) return NaN;
    const double half = maximum / 2.0;
    const auto value = [&](std::int32_t i) { return f[static_cast<std::size_t>(i)].real(); };
    const auto abscissa = [&](std::int32_t i) { return s[static_cast<std::size_t>(i)]; };

    // In transform order a centred peak is split across the two ends of the array: its rising
    // flank lies in the upper half and its falling flank in the lower half. Both ends above half
    // height show that even a shifted peak still straddles the wrap. With n = 8 the left search
    // covers 4 to 7 and the right one 0 to 3.
    if (!mayBeShifted || (value(0) > half && value(n - 1) > half)) {
        const std::int32_t left = BisectFlank(value, true, n / 2, n - 1, (n / 2 + n - 1) / 2, half, n - 1);
        const std::int32_t right = BisectFlank(value, false, 0, n / 2 - 1, (n / 2 - 1) / 2, half, n - 1);
        return FlankWidth(abscissa, value, left, right, half);
    }

    std::int32_t peak = 0;
    // The higher end of the array tells to which side the peak has moved. The climb from there
    // stops at the first sample whose neighbour is not higher.
    if (value(n - 1) > value(0)) {
        peak = n - 1;
        while (peak > 0 && value(peak - 1) > value(peak)) --peak;
    } else {
        while (peak < n - 1 && value(peak + 1) > value(peak)) ++peak;
    }
    // Both walks stop on the first sample at or below half height, so the crossings lie between
    // left and left + 1 and between right - 1 and right.
    std::int32_t left = peak;
    while (left > 0 && value(left) > half) --left;
    std::int32_t right = peak;
    while (right < n - 1 && value(right) > half) ++right;
    return FlankWidth(abscissa, value, std::min(left, n - 2), std::max(right - 1, 0), half);
}

double ProfileMethods::CalculeNumericFwhm(const ProfileInfo& info, const CarrierExperimental& experimental)
{
    if (info.YGrid == SampleGrid::NumericalConvolution) {
        std::vector<double> whole;
        return CalculeNumericFwhm(info.WholeY(whole), experimental.OffsetGrid, info.Height);
    }
    if (info.YGrid == SampleGrid::Own) {
        std::vector<double> whole;
        std::vector<double> offsets;
        return CalculeNumericFwhm(info.WholeY(whole), OwnOffsets(info, offsets), info.Height);
    }
    if (info.YGrid == SampleGrid::Points) return NaN;

    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    if (info.IndexSegment < 0 || segment >= grids.size()) return NaN;
    const std::vector<double>& x = grids[segment];
    const auto n = static_cast<std::int32_t>(std::min(x.size(), info.Y.size()));
    if (n < 2) return NaN;
    const double half = info.Height / 2.0;
    const auto value = [&](std::int32_t i) { return info.Y[static_cast<std::size_t>(i)]; };
    const auto abscissa = [&](std::int32_t i) { return x[static_cast<std::size_t>(i)]; };
    // The record's window and peak index may point outside the stored samples, so they are clamped
    // before they serve as bisection limits.
    const std::int32_t lo = std::clamp(info.IndexMin, 0, n - 1);
    const std::int32_t centre = std::clamp(info.IndexX, 0, n - 1);
    const std::int32_t hi = std::clamp(info.IndexMax, 0, n - 1);
    const std::int32_t left = BisectFlank(value, true, lo, centre, (lo + centre) / 2, half, n - 1);
    const std::int32_t right = BisectFlank(value, false, centre, hi, (centre + hi) / 2, half, n - 1);
    return FlankWidth(abscissa, value, left, right, half);
}

std::pair<double, double> ProfileMethods::PointBin(std::span<const double> x, std::size_t i)
{
    const std::size_t n = x.size();
    // A lone point has no spacing to derive a bin from, so its bin has zero width. The index i
    // must be below n.
    if (n < 2) return {x[i], x[i]};
    // Inner edges lie midway between neighbours, so adjacent bins meet without gap or overlap; the
    // outer edges extend half of the nearest interval. For x = {0, 1, 3} the bins are (-0.5, 0.5),
    // (0.5, 2) and (2, 4).
    const double lo = i > 0 ? (x[i - 1] + x[i]) / 2.0 : x[0] - (x[1] - x[0]) / 2.0;
    const double hi = i + 1 < n ? (x[i] + x[i + 1]) / 2.0 : x[n - 1] + (x[n - 1] - x[n - 2]) / 2.0;
    return {lo, hi};
}

double ProfileMethods::AreaFactor(double drawn, double absolute, double expected)
{
    // The negated comparison also catches a NaN expected area, so a shape without an analytic area
    // is left unscaled.
    if (!(expected > 0.0) || std::isnan(drawn)) return 1.0;
    const double low = expected * (1.0 - AreaTolerance);
    const double high = expected * (1.0 + AreaTolerance);
    if (drawn >= low && drawn <= high) return 1.0;
    // Scaled to the band's edge rather than to `expected`, so that a peak
    // whose sampling drifts out of the band changes continuously.
    const double factor = (drawn < low ? low : high) / drawn;
    // When the absolute area clearly exceeds the signed one, positive and negative samples cancel
    // and a common factor could not restore the area. The answer is then NaN, as it is for a drawn
    // area of zero or less.
    const bool cancels = absolute > drawn * (1.0 + AreaTolerance);
    return drawn > 0.0 && std::isfinite(factor) && !cancels ? factor : NaN;
}

double ProfileMethods::SampledAreaFactor(std::span<const double> y, std::span<const double> x, std::int32_t lo,
                                         std::int32_t hi, double expected)
{
    const auto at = [&](std::int32_t i) { return static_cast<std::size_t>(i); };
    // Σ y × bin: the inner bins are half the span of their neighbours.
    double inner = 0.0;
    // Each term holds twice the bin width, which is halved once after the loop. Only indices
    // strictly between lo and hi are visited, so both neighbours exist; BinWidth handles the two
    // end samples.
    for (std::int32_t i = lo + 1; i < hi; ++i) inner += y[at(i)] * (x[at(i) + 1] - x[at(i) - 1]);
    double drawn = inner / 2.0 + y[at(lo)] * BinWidth(x, at(lo));
    if (hi > lo) drawn += y[at(hi)] * BinWidth(x, at(hi));
    // Whether the samples cancel is asked only of a peak outside the tolerance.
    if (AreaFactor(drawn, drawn, expected) == 1.0) return 1.0;
    // The first AreaFactor call passed the drawn area as its own absolute area, which rules out
    // cancellation. Only a result other than 1.0, NaN included, pays for this second pass.
    double absolute = 0.0;
    for (std::int32_t i = lo; i <= hi; ++i) absolute += std::fabs(y[at(i)]) * BinWidth(x, at(i));
    return AreaFactor(drawn, absolute, expected);
}

}  // namespace Dovrakel::Objects::Profiles
