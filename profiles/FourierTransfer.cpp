// ProfileMethods: a peak's profile from the FFT grid onto the data grid, or
// onto the numerical-convolution grid.

#include "profiles/ProfileMethods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "language/CarrierExperimental.h"
#include "profiles/ProfileMethodsShared.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using namespace MethodsShared;


// The six Lagrange weights of the samples at −2 … 3 for the fraction t of
// the way from sample 0 to sample 1 of an evenly spaced grid. Six points hold
// a bell sampled with seven steps per width within 0.07 % of its height (a
// Lorentzian, the sharpest; a Gaussian within 0.01 %), where the line through
// two samples needs some 23 (Abramowitz and Stegun, Handbook of Mathematical
// Functions, 25.2.15, and the remainder 25.2.3).
inline void LagrangeWeights(double t, double* w)
{
    const double a = t + 2.0, b = t + 1.0, c = t, d = t - 1.0, e = t - 2.0, f = t - 3.0;
    const double ab = a * b, abc = ab * c, abcd = abc * d;
    const double ef = e * f, def = d * ef, cdef = c * def;
    w[0] = -(b * cdef) / 120.0;
    w[1] = (a * cdef) / 24.0;
    w[2] = -(ab * def) / 12.0;
    w[3] = (abc * ef) / 12.0;
    w[4] = -(abcd * f) / 24.0;
    w[5] = (abcd * e) / 120.0;
}

// Moves j along the FFT grid g to the offset ds and returns scale × the real
// part of f there, interpolated through the six samples around the two that
// bracket ds (the transform holds a periodic profile, so the samples are read
// cyclically): left of the peak the descending walk ends on the lower one (j,
// then the sample after it); right of it the ascending walk ends on the upper
// one (the sample before j, then j). Where the walk could not bracket ds (an
// offset beyond the grid) the line through the two samples is continued.
double WalkValue(std::span<const std::complex<double>> f, std::span<const double> g, double ds, std::int32_t& j,
                 bool ascending, double scale)
{
    ProfileMethods::GetIndexXRef(ds, g, j, ascending);
    const std::size_t n = g.size();
    const auto at = static_cast<std::size_t>(j);
    const std::size_t lo = !ascending ? at : (at == 0 ? n - 1 : at - 1);
    const std::size_t hi = ascending ? at : (at == n - 1 ? 0 : at + 1);
    const double a = f[lo].real();
    const double t = (ds - g[lo]) / (g[hi] - g[lo]);
    if (n < 6 || !(t >= 0.0 && t <= 1.0)) return (a + (f[hi].real() - a) * t) * scale;
    double w[6];
    LagrangeWeights(t, w);
    // The grid's size is a power of two (a mask finds the cyclic index), but
    // for a grid made otherwise.
    const std::size_t mask = n - 1;
    const bool powerOfTwo = (n & mask) == 0;
    double v = 0.0;
    for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t i = lo + n - 2 + k;
        v += w[k] * f[powerOfTwo ? i & mask : i % n].real();
    }
    return v * scale;
}

// The real parts of an FFT-grid profile by ascending position m = −N/2 …
// N/2 − 1 (FFT index m mod N).
struct Ascending {
    std::span<const std::complex<double>> f;
    std::int64_t n;

    double operator()(std::int64_t m) const { return f[static_cast<std::size_t>(m < 0 ? m + n : m)].real(); }
    // Σ of the values at the positions from … to (inclusive), in two contiguous runs.
    double Sum(std::int64_t from, std::int64_t to) const
    {
        double sum = 0.0;
        for (std::int64_t m = from; m <= std::min<std::int64_t>(to, -1); ++m) sum += f[static_cast<std::size_t>(m + n)].real();
        for (std::int64_t m = std::max<std::int64_t>(from, 0); m <= to; ++m) sum += f[static_cast<std::size_t>(m)].real();
        return sum;
    }
};

// The integral over s1 ≤ s ≤ s2 (s units) of the line through the FFT-grid
// samples of Re f that the transfers read, the window kept within the grid.
double FourierWindowArea(std::span<const std::complex<double>> f, std::span<const double> g, double s1, double s2)
{
    const auto n = static_cast<std::int64_t>(g.size());
    if (n < 4) return 0.0;
    const Ascending value{f, n};
    const std::int64_t first = -(n / 2);
    const std::int64_t last = n / 2 - 1;
    const double step = g[1] - g[0];
    // Positions in steps, within the grid.
    const double p1 = std::max(s1 / step, static_cast<double>(first));
    const double p2 = std::min(s2 / step, static_cast<double>(last));
    if (!(p2 > p1)) return 0.0;
    const auto m1 = std::min(static_cast<std::int64_t>(std::floor(p1)), last - 1);
    const auto m2 = std::min(static_cast<std::int64_t>(std::floor(p2)), last - 1);
    const auto at = [&](double p, std::int64_t m) { return value(m) + (value(m + 1) - value(m)) * (p - static_cast<double>(m)); };
    const double v1 = at(p1, m1);
    const double v2 = at(p2, m2);
    if (m1 == m2) return (p2 - p1) * (v1 + v2) / 2.0 * step;
    // The partial segments at the ends, then the whole ones between (trapezoids).
    double area = (static_cast<double>(m1 + 1) - p1) * (v1 + value(m1 + 1)) / 2.0;
    area += (p2 - static_cast<double>(m2)) * (value(m2) + v2) / 2.0;
    if (m2 > m1 + 1) area += (value(m1 + 1) + value(m2)) / 2.0 + value.Sum(m1 + 2, m2 - 1);
    return area * step;
}

// What the two walks of TransposeFT2X share.
struct FourierReading {
    std::span<const std::complex<double>> f;
    std::span<const double> s;
    std::span<const double> x;
    double x0;
    double k;      // s units per degree
    double limit;  // ProfileXMax
    double scale;
    double cutoff;
    double step;  // of an evenly spaced segment, else NaN
};

// One side of TransposeFT2X: the points from `start` outward, left
// (descending lookups from index N − 1) or right (ascending from 0).
class FourierWalk {
public:
    FourierWalk(const FourierReading& reading, std::int32_t start, bool right)
        : r_(reading), start_(start), step_(right ? 1 : -1), right_(right), j_(right ? 0 : Last())
    {
    }

    // The walk adds every point up to `end` (its outermost) whatever its
    // value or distance, and no further.
    void Hold(std::int32_t end)
    {
        held_ = true;
        end_ = end;
    }

    // Adds the points while their values exceed the cutoff and they lie
    // within the limit; remembers the first one that does not.
    template <class Target>
    void Run(Target& yc)
    {
        // Locals, which the stores into the pattern cannot touch.
        const std::span<const double> x = r_.x;
        const double x0 = r_.x0;
        const double k = r_.k;
        const double limit = r_.limit;
        const double scale = r_.scale;
        const double cutoff = r_.cutoff;
        const bool even = r_.step > 0.0;
        const auto size = static_cast<std::int32_t>(x.size());
        std::int32_t j = j_;
        double drawn = 0.0;
        double top = top_;
        std::int32_t i = start_;
        if (i >= 0) yc.Start(static_cast<std::size_t>(i), step_);
        const bool held = held_;
        const std::int32_t end = end_;
        for (; i >= 0 && i < size && (!held || (right_ ? i <= end : i >= end)); i += step_) {
            const double distance = x[static_cast<std::size_t>(i)] - x0;
            const double v = WalkValue(r_.f, r_.s, distance * k, j, right_, scale);
            if (held) {
                yc.Add(static_cast<std::size_t>(i), v);
                drawn += even ? v : v * BinWidth(x, static_cast<std::size_t>(i));
                top = std::max(top, v);
                outer_ = i;
                continue;
            }
            if (std::fabs(distance) > limit) break;
            // A NaN value is added: it shows in the pattern.
            if (v <= cutoff) {
                stop_ = i;
                stopValue_ = v;
                break;
            }
            yc.Add(static_cast<std::size_t>(i), v);
            // On an evenly spaced segment the bins are the step, applied once in Drawn.
            drawn += even ? v : v * BinWidth(x, static_cast<std::size_t>(i));
            top = std::max(top, v);
            outer_ = i;
        }
        j_ = j;
        drawn_ += drawn;
        top_ = top;
    }

    // A walk stopped by a value goes on through the negative lobe that
    // follows it on its side of the FFT grid, if any: every point up to the
    // offset of the lobe's outermost sample below −floor is added.
    template <class Target>
    void Through(Target& yc, double floor)
    {
        if (stop_ < 0) return;
        const double end = LobeEnd(floor);
        if (std::isnan(end)) return;
        // The point the walk stopped on has its value already: a second
        // lookup from the index it left would not find the same pair.
        yc.Start(static_cast<std::size_t>(stop_), step_);
        for (std::int32_t i = stop_; Inside(i) && !Far(i); i += step_) {
            const double ds = Offset(i);
            if (right_ ? ds > end : ds < end) break;
            Add(yc, i, i == stop_ ? stopValue_ : Value(i, j_));
        }
        stop_ = -1;
    }

    // Adds `change` × the value of every point the walk added once more.
    template <class Target>
    void Repeat(Target& yc, double change) const
    {
        if (outer_ >= 0) yc.Start(static_cast<std::size_t>(start_), step_);
        Again([&](std::int32_t i, double v) { yc.Add(static_cast<std::size_t>(i), change * v); });
    }
    // Σ |value| × bin over the points added, the measure of their cancelling.
    double Absolute() const
    {
        double sum = 0.0;
        Again([&](std::int32_t i, double v) { sum += std::fabs(v) * BinWidth(r_.x, static_cast<std::size_t>(i)); });
        return sum;
    }

    std::int32_t Index() const { return j_; }
    std::int32_t Outer() const { return outer_; }
    // Σ value × bin over the points added.
    double Drawn() const { return r_.step > 0.0 ? drawn_ * r_.step : drawn_; }
    double Top() const { return top_; }

private:
    std::int32_t Last() const { return static_cast<std::int32_t>(r_.s.size()) - 1; }
    bool Inside(std::int32_t i) const { return i >= 0 && i < static_cast<std::int32_t>(r_.x.size()); }
    bool Far(std::int32_t i) const { return std::fabs(r_.x[static_cast<std::size_t>(i)] - r_.x0) > r_.limit; }
    double Offset(std::int32_t i) const { return (r_.x[static_cast<std::size_t>(i)] - r_.x0) * r_.k; }
    double Value(std::int32_t i, std::int32_t& j) const { return WalkValue(r_.f, r_.s, Offset(i), j, right_, r_.scale); }

    template <class Target>
    void Add(Target& yc, std::int32_t i, double v)
    {
        yc.Add(static_cast<std::size_t>(i), v);
        // On an evenly spaced segment the bins are the step, applied once in Drawn.
        drawn_ += r_.step > 0.0 ? v : v * BinWidth(r_.x, static_cast<std::size_t>(i));
        top_ = std::max(top_, v);
        outer_ = i;
    }

    // Calls use(i, value) for the points added, in order, read afresh.
    template <class Use>
    void Again(const Use& use) const
    {
        if (outer_ < 0) return;
        std::int32_t j = right_ ? 0 : Last();
        for (std::int32_t i = start_;; i += step_) {
            use(i, Value(i, j));
            if (i == outer_) return;
        }
    }

    // The offset of the outermost FFT sample beyond the current index on
    // this side, within the limit, whose value lies below −floor; NaN for none.
    double LobeEnd(double floor) const
    {
        const auto n = static_cast<std::int32_t>(r_.s.size());
        // The FFT indices of this side beyond the walk, within the limit.
        const double steps = std::floor(r_.limit * r_.k / r_.s[1]);
        const auto within = static_cast<std::int32_t>(steps >= 0.0 ? std::min(steps, static_cast<double>(n / 2)) : n / 2);
        std::int32_t lo = 0;
        std::int32_t hi = -1;
        if (right_ && j_ >= 0 && j_ < n / 2) {
            lo = j_;
            hi = std::min(n / 2 - 1, within);
        } else if (!right_ && j_ >= n / 2) {
            lo = std::max(n / 2, n - within);
            hi = j_;
        }
        const auto value = [&](std::int32_t m) { return r_.f[static_cast<std::size_t>(m)].real() * r_.scale; };
        // Most profiles have no such sample: one pass finds that out.
        double lowest = std::numeric_limits<double>::infinity();
        for (std::int32_t m = lo; m <= hi; ++m) lowest = std::min(lowest, value(m));
        if (!(lowest < -floor)) return std::numeric_limits<double>::quiet_NaN();
        if (right_) {
            for (std::int32_t m = hi;; --m)
                if (value(m) < -floor) return r_.s[static_cast<std::size_t>(m)];
        }
        for (std::int32_t m = lo;; ++m)
            if (value(m) < -floor) return r_.s[static_cast<std::size_t>(m)];
    }

    const FourierReading& r_;
    std::int32_t start_;
    std::int32_t step_;
    bool right_;
    std::int32_t j_;
    bool held_ = false;
    std::int32_t end_ = 0;
    std::int32_t stop_ = -1;
    double stopValue_ = 0.0;
    std::int32_t outer_ = -1;
    double drawn_ = 0.0;
    double top_ = 0.0;
};

}  // namespace

template <class Target>
void ProfileMethods::FourierToData(Target& yc, std::span<const double> x, std::span<const double> s, ProfileInfo& info,
                                   const CarrierExperimental& experimental, double scale, double cutoff,
                                   bool negativeLobes, DrawnExtent* extent)
{
    if (x.empty()) return;
    const double x0 = info.X;
    const DrawnExtent* held = HeldExtent(experimental, info, x, extent);
    const bool keeps = extent != nullptr && !experimental.HoldExtents;
    if (x0 < x.front() || x0 > x.back() || !Located(info, x)) {
        if (keeps) *extent = {info.IndexSegment, 0, -1};
        return;
    }
    if (std::isnan(cutoff)) cutoff = 0.0;
    const double k = DegreesToReciprocal(experimental, info);
    const std::span<const Complex> f = std::as_const(info.YFT).span();
    const auto size = static_cast<std::int32_t>(x.size());

    // The first point above the peak: the left walk reads the points at or
    // below it between the sample at or below each offset and the next, the
    // right walk the others.
    std::int32_t above = std::clamp(info.IndexX, 0, size - 1);
    while (above < size && x[static_cast<std::size_t>(above)] <= x0) ++above;
    while (above > 0 && x[static_cast<std::size_t>(above) - 1] > x0) --above;

    const auto& steps = experimental.CarrierToCalcule.Steps;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    const double step = info.IndexSegment >= 0 && segment < steps.size() ? steps[segment] : NaN;
    const FourierReading reading{f, s, x, x0, k, MaxDistance(experimental), scale, cutoff, step};
    FourierWalk left(reading, above - 1, false);
    FourierWalk right(reading, above, true);
    if (held != nullptr) {
        left.Hold(held->First > held->Last ? above : held->First);
        right.Hold(held->First > held->Last ? above - 1 : held->Last);
    }
    left.Run(yc);
    right.Run(yc);
    if (negativeLobes && held == nullptr) {
        const double floor = std::max(cutoff, 1e-9 * std::max(left.Top(), right.Top()));
        left.Through(yc, floor);
        right.Through(yc, floor);
    }
    info.IndexMin = left.Index() - 1;
    info.IndexMax = right.Index() + 1;
    if (keeps)
        *extent = {info.IndexSegment, left.Outer() >= 0 ? left.Outer() : above,
                   right.Outer() >= 0 ? right.Outer() : above - 1};

    // Decided once per peak: drawn values whose integral breadth spans five
    // points or more resolve a smooth peak, whose area they then hold far
    // within the tolerance (a Lorentzian of three points per FWHM, the worst,
    // spans 4.7). Narrower ones, and peaks that may dip below zero, are measured.
    const std::int32_t lo = left.Outer() >= 0 ? left.Outer() : std::max(above - 1, 0);
    const std::int32_t hi = right.Outer() >= 0 ? right.Outer() : std::min(above, size - 1);
    const double drawn = left.Drawn() + right.Drawn();
    const double top = std::max(left.Top(), right.Top());
    if (!negativeLobes && drawn >= 5.0 * top * BinWidth(x, static_cast<std::size_t>(std::min(above, size - 1))) &&
        top > 0.0)
        return;

    // The area the drawn points should hold: the profile's over their bins.
    const double from = (PointBin(x, static_cast<std::size_t>(lo)).first - x0) * k;
    const double to = (PointBin(x, static_cast<std::size_t>(hi)).second - x0) * k;
    const double expected = FourierWindowArea(f, s, from, to) * scale / k;
    // Whether the values cancel is asked only of a peak outside the tolerance.
    if (AreaFactor(drawn, drawn, expected) == 1.0) return;
    const double factor = AreaFactor(drawn, left.Absolute() + right.Absolute(), expected);
    const double change = std::isnan(factor) ? -1.0 : factor - 1.0;
    left.Repeat(yc, change);
    right.Repeat(yc, change);
    if (!std::isnan(factor)) return;
    if (lo >= 0) yc.Start(static_cast<std::size_t>(lo), 1);
    for (std::int32_t i = lo; i <= hi; ++i) {
        const auto [a, b] = PointBin(x, static_cast<std::size_t>(i));
        if (b > a) yc.Add(static_cast<std::size_t>(i), FourierWindowArea(f, s, (a - x0) * k, (b - x0) * k) * scale / k / (b - a));
    }
}

void ProfileMethods::TransposeFT2X(std::span<double> yc, std::span<const double> x, std::span<const double> s,
                                   ProfileInfo& info, const CarrierExperimental& experimental, double scale,
                                   double cutoff, bool negativeLobes, DrawnExtent* extent)
{
    SpanTarget target{yc.data()};
    FourierToData(target, x, s, info, experimental, scale, cutoff, negativeLobes, extent);
}

void ProfileMethods::TransposeFT2X(PatternAdditions& yc, std::span<const double> x, std::span<const double> s,
                                   ProfileInfo& info, const CarrierExperimental& experimental, double scale,
                                   double cutoff, bool negativeLobes, DrawnExtent* extent)
{
    FourierToData(yc, x, s, info, experimental, scale, cutoff, negativeLobes, extent);
}

void ProfileMethods::TransposeFT2XCN(std::span<double> target, std::span<const double> xc, std::span<const double> s,
                                     ProfileInfo& info, double scale, const CarrierExperimental& experimental)
{
    if (xc.empty()) return;
    // Under held extents the walks cover the whole grid, as the samples of
    // the terms convolved with it do (ProfileBase::SampleOffsets).
    const double cutoff = GridWalkCutoff(experimental);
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

}  // namespace Dovrakel::Objects::Profiles
