#include "profiles/ProfileMethods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "language/CarrierExperimental.h"
#include "language/math/GeneralMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Radians = 0.017453292519943295;
constexpr double Degrees = 57.29577951308232;

using Math::GeneralMethods;

// The abscissa where the line through (x0, y0) and (x1, y1) takes the value
// `half`: the values are the independent variable.
double Crossing(double x0, double y0, double x1, double y1, double half)
{
    return GeneralMethods::Interpolation(y0, x0, y1, x1, half);
}

// The first index of the pair of adjacent samples that brackets `half` on a
// monotonic flank between lo and hi, found by bisection from mid; `value(i)`
// gives sample i. The pair is kept inside [0, last].
template <class Value>
std::int32_t BisectFlank(const Value& value, bool rising, std::int32_t lo, std::int32_t hi, std::int32_t mid,
                         double half, std::int32_t last)
{
    do {
        const bool above = rising ? value(mid) > half : value(mid) < half;
        if (above)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    } while (hi - lo > 2);
    const bool above = rising ? value(mid) > half : value(mid) < half;
    return std::clamp(above ? mid - 1 : mid, 0, std::max(last - 1, 0));
}

// FWHM between the crossings of two flanks; x(i) and value(i) give sample i.
template <class X, class Value>
double FlankWidth(const X& x, const Value& value, std::int32_t left, std::int32_t right, double half)
{
    const double xl = Crossing(x(left), value(left), x(left + 1), value(left + 1), half);
    const double xr = Crossing(x(right), value(right), x(right + 1), value(right + 1), half);
    return xr - xl;
}

// The wavelength of the record's line; NaN when the line is not there.
double Wavelength(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    const auto index = static_cast<std::size_t>(info.RadiationIndex);
    if (info.RadiationIndex < 0 || index >= experimental.Radiations.size() || !experimental.Radiations[index])
        return NaN;
    return experimental.Radiations[index]->Values[0];
}

// s-unit offset per degree 2θ at the record's peak.
double DegreesToReciprocal(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    return std::cos(info.X / 2.0 * Radians) * std::numbers::pi / (Wavelength(experimental, info) * 180.0);
}

// Moves j along the FFT grid g to the offset ds and returns scale × the real
// part of f there, on the line through the two samples that bracket ds: left
// of the peak the descending walk ends on the lower one (j, then the sample
// after it); right of it the ascending walk ends on the upper one (the sample
// before j, then j).
double WalkValue(std::span<const std::complex<double>> f, std::span<const double> g, double ds, std::int32_t& j,
                 bool ascending, double scale)
{
    ProfileMethods::GetIndexXRef(ds, g, j, ascending);
    const std::size_t n = g.size();
    const auto at = static_cast<std::size_t>(j);
    const std::size_t lo = !ascending ? at : (at == 0 ? n - 1 : at - 1);
    const std::size_t hi = ascending ? at : (at == n - 1 ? 0 : at + 1);
    const double a = f[lo].real();
    return (a + (f[hi].real() - a) * (ds - g[lo]) / (g[hi] - g[lo])) * scale;
}

// The record's peak has a point of the segment: a record never located
// (getCenter not run) has none, and is passed over.
bool Located(const ProfileInfo& info, std::span<const double> x)
{
    return info.IndexX >= 0 && static_cast<std::size_t>(info.IndexX) < x.size();
}

}  // namespace

double ProfileMethods::CalculeNumericArea(std::span<const double> y, std::span<const double> x, double step)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        area += (y[i] + y[i + 1]) / 2.0 * (std::isnan(step) ? x[i + 1] - x[i] : step);
    return area;
}

double ProfileMethods::CalculeNumericArea(std::span<const Complex> f, std::span<const double> s)
{
    const std::size_t n = s.size();
    if (n < 4) return 0.0;
    double area = 0.0;
    for (std::size_t i = n / 2; i + 2 <= n; ++i) area += f[i].real() * (s[i + 1] - s[i]);
    area += f[n - 1].real() * (s[0] - s[n - 1]);
    for (std::size_t i = 0; i + 3 <= n / 2; ++i) area += f[i].real() * (s[i + 1] - s[i]);
    return area;
}

double ProfileMethods::CalculeNumericArea(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    if (info.YGrid == SampleGrid::NumericalConvolution)
        return CalculeNumericArea(info.Y, experimental.OffsetGrid, NaN);

    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    if (info.IndexSegment < 0 || segment >= grids.size()) return NaN;
    const std::vector<double>& x = grids[segment];
    const std::vector<double>& y = info.Y;
    const auto& steps = experimental.CarrierToCalcule.Steps;
    const double step = segment < steps.size() ? steps[segment] : NaN;
    const bool uniform = !std::isnan(step);
    const auto size = static_cast<std::int32_t>(std::min(x.size(), y.size()));
    const auto width = [&](std::int32_t i) {
        if (uniform) return step;
        const auto k = static_cast<std::size_t>(i);
        return i + 1 < static_cast<std::int32_t>(x.size()) ? x[k + 1] - x[k] : x[k] - x[k - 1];
    };

    double area = 0.0;
    for (std::int32_t i = info.IndexX; i > 0 && i < size && y[static_cast<std::size_t>(i)] > 0.0; --i)
        area += y[static_cast<std::size_t>(i)] * width(i);
    const std::int32_t upper = uniform ? size : std::min(size, static_cast<std::int32_t>(x.size()) - 1);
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

    if (!mayBeShifted || (value(0) > half && value(n - 1) > half)) {
        const std::int32_t left = BisectFlank(value, true, n / 2, n - 1, (n / 2 + n - 1) / 2, half, n - 1);
        const std::int32_t right = BisectFlank(value, false, 0, n / 2 - 1, (n / 2 - 1) / 2, half, n - 1);
        return FlankWidth(abscissa, value, left, right, half);
    }

    std::int32_t peak = 0;
    if (value(n - 1) > value(0)) {
        peak = n - 1;
        while (peak > 0 && value(peak - 1) > value(peak)) --peak;
    } else {
        while (peak < n - 1 && value(peak + 1) > value(peak)) ++peak;
    }
    std::int32_t left = peak;
    while (left > 0 && value(left) > half) --left;
    std::int32_t right = peak;
    while (right < n - 1 && value(right) > half) ++right;
    return FlankWidth(abscissa, value, std::min(left, n - 2), std::max(right - 1, 0), half);
}

double ProfileMethods::CalculeNumericFwhm(const ProfileInfo& info, const CarrierExperimental& experimental)
{
    if (info.YGrid == SampleGrid::NumericalConvolution)
        return CalculeNumericFwhm(info.Y, experimental.OffsetGrid, info.Height);

    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    if (info.IndexSegment < 0 || segment >= grids.size()) return NaN;
    const std::vector<double>& x = grids[segment];
    const auto n = static_cast<std::int32_t>(std::min(x.size(), info.Y.size()));
    if (n < 2) return NaN;
    const double half = info.Height / 2.0;
    const auto value = [&](std::int32_t i) { return info.Y[static_cast<std::size_t>(i)]; };
    const auto abscissa = [&](std::int32_t i) { return x[static_cast<std::size_t>(i)]; };
    const std::int32_t lo = std::clamp(info.IndexMin, 0, n - 1);
    const std::int32_t centre = std::clamp(info.IndexX, 0, n - 1);
    const std::int32_t hi = std::clamp(info.IndexMax, 0, n - 1);
    const std::int32_t left = BisectFlank(value, true, lo, centre, (lo + centre) / 2, half, n - 1);
    const std::int32_t right = BisectFlank(value, false, centre, hi, (centre + hi) / 2, half, n - 1);
    return FlankWidth(abscissa, value, left, right, half);
}

void ProfileMethods::GetIndexXRef(double v, std::span<const double> g, std::int32_t& j, bool ascending)
{
    const auto n = static_cast<std::int32_t>(g.size());
    if (j > n - 1) j -= n;
    const auto at = [&](std::int32_t i) { return g[static_cast<std::size_t>(i)]; };
    if (at(j) > v) {
        if (j == 0) return;
        const std::int32_t limit = ascending ? n / 2 : n / 2 - 1;
        while (at(j) > v) {
            j = j == 0 ? n - 1 : j - 1;
            if (j == limit) break;
        }
        return;
    }
    if (j == n - 1) return;
    if (!ascending) {
        while (at((j + 1) % n) < v) {
            j = (j + 1) % n;
            if (j == n / 2 - 1) break;
        }
    } else {
        while (at(j) < v) {
            j = (j + 1) % n;
            if (j == n / 2) break;
        }
    }
}

void ProfileMethods::TransposeFT2X(std::span<double> yc, std::span<const double> x, std::span<const double> s,
                                   ProfileInfo& info, const CarrierExperimental& experimental, double scale,
                                   double cutoff)
{
    if (x.empty()) return;
    const double x0 = info.X;
    if (x0 < x.front() || x0 > x.back() || !Located(info, x)) return;
    if (std::isnan(cutoff)) cutoff = 0.0;
    const double k = DegreesToReciprocal(experimental, info);
    const double limit = MaxDistance(experimental);
    const std::span<const Complex> f = std::as_const(info.YFT).span();
    const auto n = static_cast<std::int32_t>(s.size());

    std::int32_t j = n - 1;
    for (std::int32_t i = info.IndexX - 1; i >= 0; --i) {
        const double distance = x[static_cast<std::size_t>(i)] - x0;
        const double v = WalkValue(f, s, distance * k, j, false, scale);
        if (std::fabs(distance) > limit || v <= cutoff) break;
        yc[static_cast<std::size_t>(i)] += v;
    }
    info.IndexMin = j - 1;

    j = 0;
    for (std::int32_t i = info.IndexX; i < static_cast<std::int32_t>(x.size()); ++i) {
        const double distance = x[static_cast<std::size_t>(i)] - x0;
        const double v = WalkValue(f, s, distance * k, j, true, scale);
        if (std::fabs(distance) > limit || v <= cutoff) break;
        yc[static_cast<std::size_t>(i)] += v;
    }
    info.IndexMax = j + 1;
}

void ProfileMethods::TransposeFT2XCN(std::span<double> target, std::span<const double> xc, std::span<const double> s,
                                     ProfileInfo& info, double scale, const CarrierExperimental& experimental)
{
    if (xc.empty()) return;
    const double cutoff = experimental.Cutoff;
    const double k = DegreesToReciprocal(experimental, info);
    const double limit = MaxDistance(experimental);
    const std::span<const Complex> f = std::as_const(info.YFT).span();
    const auto n = static_cast<std::int32_t>(s.size());
    const auto length = static_cast<std::int32_t>(xc.size());
    const std::int32_t centre = (length - 1) / 2;

    std::int32_t j = n - 1;
    for (std::int32_t i = centre; i >= 0; --i) {
        const double offset = xc[static_cast<std::size_t>(i)];
        const double v = WalkValue(f, s, offset * k, j, false, scale);
        if (std::fabs(offset) > limit || v <= cutoff) break;
        target[static_cast<std::size_t>(i)] += v;
    }
    info.IndexMin = std::max(j - 1, 0);

    j = 0;
    for (std::int32_t i = centre + 1; i < length; ++i) {
        const double offset = xc[static_cast<std::size_t>(i)];
        const double v = WalkValue(f, s, offset * k, j, true, scale);
        // This walk never wraps round to the start of the grid.
        if (j >= n - 1 || j <= 0) break;
        if (std::fabs(offset) > limit || v <= cutoff) break;
        target[static_cast<std::size_t>(i)] += v;
    }
    info.IndexMax = j + 1 >= n ? n - 1 : j + 1;
}

void ProfileMethods::TransposeXNC2X(std::span<double> yc, std::span<const double> x, std::span<const double> xc,
                                    ProfileInfo& info, double scale, double cutoff,
                                    const CarrierExperimental& experimental)
{
    const std::vector<double>& y = info.Y;
    if (xc.empty() || y.empty() || x.empty()) return;
    const double x0 = info.X;
    if (x0 < x.front() || x0 > x.back() || !Located(info, x)) return;
    if (std::isnan(cutoff)) cutoff = 0.0;
    const double limit = MaxDistance(experimental);
    const auto size = static_cast<std::int32_t>(y.size());
    const std::int32_t centre = static_cast<std::int32_t>(xc.size() - 1) / 2;

    // One step of a walk: false when the walk stops at this point.
    std::int32_t j = centre;
    const auto add = [&](std::int32_t i) {
        const double distance = x[static_cast<std::size_t>(i)] - x0;
        int index = j;
        GeneralMethods::GetIndexX(xc, distance, index);
        j = index;
        if (j >= size - 1) return false;
        const auto lo = static_cast<std::size_t>(j);
        const double v = (y[lo] + (y[lo + 1] - y[lo]) * (distance - xc[lo]) / (xc[lo + 1] - xc[lo])) * scale;
        if (j <= 0 || std::fabs(distance) > limit || v <= cutoff) return false;
        yc[static_cast<std::size_t>(i)] += v;
        return true;
    };
    for (std::int32_t i = info.IndexX - 1; i >= 0 && add(i); --i) {
    }
    info.IndexMin = std::max(j - 1, 0);
    j = centre;
    for (std::int32_t i = info.IndexX; i < static_cast<std::int32_t>(x.size()) && add(i); ++i) {
    }
    info.IndexMax = j + 1 >= size ? size - 1 : j + 1;
}

void ProfileMethods::ConvolutionFFT(const InfoList& infos, std::span<Complex> result)
{
    const TransformValues& first = infos.front()->YFT;
    const std::size_t n = first.size();
    for (std::size_t i = 0; i < n; ++i) result[i] = first[i];
    for (std::size_t r = 1; r < infos.size(); ++r) {
        const TransformValues& other = infos[r]->YFT;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = result[i].real();
            const double b = result[i].imag();
            const double c = other[i].real();
            const double d = other[i].imag();
            result[i] = {a * c - b * d, b * c + a * d};
        }
    }
}

double ProfileMethods::ReciprocalToDegrees(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    if (experimental.Radiations.empty()) return 0.0;
    return Wavelength(experimental, info) / std::cos(info.X / 2.0 * Radians) * Degrees;
}

double ProfileMethods::MaxDistance(const CarrierExperimental& experimental)
{
    return experimental.ProfileXMax == 0.0 ? std::numeric_limits<double>::infinity() : experimental.ProfileXMax;
}

}  // namespace Dovrakel::Objects::Profiles
