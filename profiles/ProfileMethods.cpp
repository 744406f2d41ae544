#include "profiles/ProfileMethods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

#include "language/CarrierExperimental.h"
#include "language/math/GeneralMethods.h"
#include "profiles/ProfileBase.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The offsets of a record's own grid (SampleGrid::Own), into `offsets`.
std::span<const double> OwnOffsets(const ProfileInfo& info, std::vector<double>& offsets)
{
    const auto n = static_cast<std::size_t>(std::max(info.GridLength, 0));
    const auto c = static_cast<double>((info.GridLength - 1) / 2);
    offsets.resize(n);
    for (std::size_t k = 0; k < n; ++k) offsets[k] = (static_cast<double>(k) - c) * info.OwnStep;
    return offsets;
}

// The width of the bin of point i (ProfileMethods::PointBin).
double BinWidth(std::span<const double> x, std::size_t i)
{
    const std::size_t last = x.size() - 1;
    if (last == 0) return 0.0;
    if (i == 0) return x[1] - x[0];
    if (i == last) return x[last] - x[last - 1];
    return (x[i + 1] - x[i - 1]) / 2.0;
}

// A calculated pattern of one segment that the transfers add into.
struct SpanTarget {
    double* y;
    void Start(std::size_t, int) const {}
    void Add(std::size_t i, double v) const { y[i] += v; }
#if defined(__SSE2__)
    // The points i and i + 1, lanes in that order.
    void Add(std::size_t i, __m128d v) const { _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), v)); }
#endif
};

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

// The walks of TransposeXNC2X out from a peak over the data points, each
// point's value read on the line through the samples at and above its offset
// from the peak, g[j] <= offset < g[j + 1] (the last sample not above the
// offset, as GeneralMethods::GetIndexX finds it on the strictly ascending
// grid; a NaN offset leaves the index), and added while it exceeds the cutoff
// within the reach. The offsets only fall along the left walk and only rise
// along the right one, so the sample index moves one way from where the
// previous point left it. Run answers the index where the walk stopped.
//
// The data step is about the grid step, so the index mostly moves one sample
// a point. Two points at a time take that for granted: the samples they read
// lie side by side, and each point checks that its offset lies between the
// two samples of its line, which is exactly when the step from the previous
// point would have stopped there. A pair that fails that check or a stop goes
// one point at a time, step by step, as the walk is written.
template <class Target>
struct NumericalWalk {
    Target& yc;
    const double* x;
    const double* g;  // the grid offsets
    const double* v;  // the samples on them
    double x0, scale, cutoff, limit;
    std::ptrdiff_t last;      // the grid's last index
    std::ptrdiff_t lastLine;  // the last index that starts a line (samples - 1)

    static constexpr bool Recording = std::is_same_v<Target, PatternAdditions>;

    // The value of point i with the sample index j; false where the walk stops.
    bool Value(std::ptrdiff_t j, double distance, double& value) const
    {
        if (j >= lastLine) return false;
        value = (v[j] + (v[j + 1] - v[j]) * (distance - g[j]) / (g[j + 1] - g[j])) * scale;
        return !(j <= 0 || std::fabs(distance) > limit || value <= cutoff);
    }

#if defined(__SSE2__)
    // The values of the points i, i + 1 on the lines that start at the samples
    // j, j + 1 (lanes in that order), as Value computes each; false unless
    // both offsets lie on their lines and neither point stops the walk
    // (the caller sees to 0 < j and j + 2 <= lastLine, last).
    // Without the reach test (PairsWithinReach) no lane stops on the reach.
    template <bool Reach>
    bool Pair(std::ptrdiff_t i, std::ptrdiff_t j, __m128d& values) const
    {
        const __m128d distance = _mm_sub_pd(_mm_loadu_pd(x + i), _mm_set1_pd(x0));
        const __m128d g0 = _mm_loadu_pd(g + j);
        const __m128d g1 = _mm_loadu_pd(g + j + 1);
        const __m128d v0 = _mm_loadu_pd(v + j);
        const __m128d v1 = _mm_loadu_pd(v + j + 1);
        values = _mm_mul_pd(
            _mm_add_pd(v0, _mm_div_pd(_mm_mul_pd(_mm_sub_pd(v1, v0), _mm_sub_pd(distance, g0)), _mm_sub_pd(g1, g0))),
            _mm_set1_pd(scale));
        const __m128d onLine = _mm_and_pd(_mm_cmple_pd(g0, distance), _mm_cmplt_pd(distance, g1));
        __m128d stop = _mm_cmple_pd(values, _mm_set1_pd(cutoff));
        if constexpr (Reach)
            stop = _mm_or_pd(stop, _mm_cmpgt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), distance), _mm_set1_pd(limit)));
        return _mm_movemask_pd(_mm_andnot_pd(stop, onLine)) == 3;
    }
#endif

    // Whether the reach test of a pair can be left out: every lane a pair
    // takes lies on a line from sample 1 to the last, at an offset in
    // [g[1], g[last]), so a reach at least that far (or none) stops none.
    bool PairsWithinReach() const
    {
        return last >= 1 && limit >= std::max(std::fabs(g[1]), std::fabs(g[last]));
    }

    // From point `from` down to point 0, one(i, value) for each point added;
    // two(i, values) adds the points i, i + 1 (lanes in that order) or
    // answers false to have them added one at a time.
    template <class One, class Two>
    std::int32_t LeftWalk(std::ptrdiff_t from, std::ptrdiff_t j, const One& one, const Two& two) const
    {
        std::ptrdiff_t i = from;
        [[maybe_unused]] const std::ptrdiff_t top = std::min(lastLine, last);
        [[maybe_unused]] const bool withinReach = PairsWithinReach();
        while (i >= 0) {
#if defined(__SSE2__)
            // Points i, i − 1 on the lines from j − 1 and j − 2, while i ≥ 1 and j ≥ 3.
            if (j <= top) {
                const auto pairs = [&]<bool Reach>() {
                    __m128d values;
                    for (std::ptrdiff_t left = std::min(i + 1, j - 1) / 2;
                         left > 0 && Pair<Reach>(i - 1, j - 2, values) && two(i - 1, values); --left) {
                        i -= 2;
                        j -= 2;
                    }
                };
                if (withinReach)
                    pairs.template operator()<false>();
                else
                    pairs.template operator()<true>();
                if (i < 0) break;
            }
#endif
            const double distance = x[i] - x0;
            while (j > 0 && g[j] > distance) --j;
            double value;
            if (!Value(j, distance, value) || !one(i, value)) break;
            --i;
        }
        return static_cast<std::int32_t>(j);
    }

    // From point `from` up to point end − 1; the first offset may lie below the centre.
    template <class One, class Two>
    std::int32_t RightWalk(std::ptrdiff_t from, std::ptrdiff_t end, std::ptrdiff_t j, const One& one,
                           const Two& two) const
    {
        if (from < end) {
            const double distance = x[from] - x0;
            while (j > 0 && g[j] > distance) --j;
        }
        std::ptrdiff_t i = from;
        [[maybe_unused]] const std::ptrdiff_t top = std::min(lastLine, last) - 3;
        [[maybe_unused]] const bool withinReach = PairsWithinReach();
        while (i < end) {
#if defined(__SSE2__)
            // Points i, i + 1 on the lines from j + 1 and j + 2, while i + 1 < end and j ≤ top.
            if (j <= top) {
                const auto pairs = [&]<bool Reach>() {
                    __m128d values;
                    for (std::ptrdiff_t left = std::min((end - i) / 2, (top - j) / 2 + 1);
                         left > 0 && Pair<Reach>(i, j + 1, values) && two(i, values); --left) {
                        i += 2;
                        j += 2;
                    }
                };
                if (withinReach)
                    pairs.template operator()<false>();
                else
                    pairs.template operator()<true>();
                if (i >= end) break;
            }
#endif
            const double distance = x[i] - x0;
            while (j < last && g[j + 1] <= distance) ++j;
            double value;
            if (!Value(j, distance, value) || !one(i, value)) break;
            ++i;
        }
        return static_cast<std::int32_t>(j);
    }

    // The sinks of a recorded walk: its values in walk order into out, at
    // most `most` of them; a descending walk meets the higher point of a pair
    // first.
    template <bool Descending>
    static auto RecordingSinks(double* out, std::size_t most, std::size_t& count)
    {
        const auto one = [out, most, &count](std::ptrdiff_t, double value) {
            if (count == most) return false;
            out[count++] = value;
            return true;
        };
        const auto two = [out, most, &count](std::ptrdiff_t, auto values) {
            if (most - count < 2) return false;
#if defined(__SSE2__)
            if constexpr (Descending)
                _mm_storeu_pd(out + count, _mm_shuffle_pd(values, values, 1));
            else
                _mm_storeu_pd(out + count, values);
#endif
            count += 2;
            return true;
        };
        return std::pair{one, two};
    }

    std::int32_t Left(std::ptrdiff_t from, std::ptrdiff_t j) const
    {
        if constexpr (Recording) {
            if (from < 0) return static_cast<std::int32_t>(j);
            // A point added lies at an offset of at least g[1] > g[0]: the
            // points below the first such offset take no room. (The rounded
            // difference x[i] − x0 rises with x[i], so the test is exact.)
            const double* low =
                std::partition_point(x, x + from + 1, [&](double xi) { return xi - x0 < g[0]; });
            const auto most = static_cast<std::size_t>(x + from + 1 - low);
            double* out = yc.Reserve(most);
            std::size_t count = 0;
            const auto [one, two] = RecordingSinks<true>(out, most, count);
            j = LeftWalk(from, j, one, two);
            yc.Commit(static_cast<std::size_t>(from), -1, count);
            return static_cast<std::int32_t>(j);
        } else {
            return LeftWalk(
                from, j, [&](std::ptrdiff_t i, double value) { yc.Add(static_cast<std::size_t>(i), value); return true; },
                [&](std::ptrdiff_t i, auto values) { yc.Add(static_cast<std::size_t>(i), values); return true; });
        }
    }

    std::int32_t Right(std::ptrdiff_t from, std::ptrdiff_t end, std::ptrdiff_t j) const
    {
        const auto none = [](std::ptrdiff_t, auto) { return false; };
        if constexpr (Recording) {
            if (from < 0 || from >= end) return RightWalk(from, end, j, none, none);
            // A point added lies below the offset of the sample after its
            // line's, at most g[last].
            const double* high = lastLine <= last ? std::partition_point(x + from, x + end, [&](double xi) {
                return xi - x0 < g[last];
            })
                                                  : x + end;
            const auto most = static_cast<std::size_t>(high - (x + from));
            double* out = yc.Reserve(most);
            std::size_t count = 0;
            const auto [one, two] = RecordingSinks<false>(out, most, count);
            j = RightWalk(from, end, j, one, two);
            yc.Commit(static_cast<std::size_t>(from), 1, count);
            return static_cast<std::int32_t>(j);
        } else {
            return RightWalk(
                from, end, j,
                [&](std::ptrdiff_t i, double value) { yc.Add(static_cast<std::size_t>(i), value); return true; },
                [&](std::ptrdiff_t i, auto values) { yc.Add(static_cast<std::size_t>(i), values); return true; });
        }
    }
};

// The record's peak has a point of the segment: a record never located
// (getCenter not run) has none, and is passed over.
bool Located(const ProfileInfo& info, std::span<const double> x)
{
    return info.IndexX >= 0 && static_cast<std::size_t>(info.IndexX) < x.size();
}

// The extent a drawing under held extents covers: the one a drawing of the
// present values kept, when it lies on the record's segment; otherwise (none
// kept, or the peak has changed segment) the drawing is a free one.
const DrawnExtent* HeldExtent(const CarrierExperimental& experimental, const ProfileInfo& info,
                              std::span<const double> x, const DrawnExtent* extent)
{
    if (extent == nullptr || !experimental.HoldExtents) return nullptr;
    return extent->Covers(info.IndexSegment, x.size()) ? extent : nullptr;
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
    if (info.YGrid == SampleGrid::NumericalConvolution) {
        std::vector<double> whole;
        return CalculeNumericArea(info.WholeY(whole), experimental.OffsetGrid, NaN);
    }
    if (info.YGrid == SampleGrid::Own) {
        std::vector<double> whole;
        std::vector<double> offsets;
        return CalculeNumericArea(info.WholeY(whole), OwnOffsets(info, offsets), NaN);
    }
    if (info.YGrid == SampleGrid::Points) return NaN;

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

namespace {

// TransposeXNC2X of a record drawn at the points (SampleGrid::Points): its
// term evaluated at the offsets of the data points from the peak, as
// ProfileBase::CalculeYc samples it in per-peak mode, and added as
// Peak::AddDirect adds those samples. Walking out from the peak (the left
// walk from the point at or below it, the right walk from the next) each
// side's values are taken in runs, up to and with the first that falls to
// Cutoff × Height or leaves the reach; a shape narrower than three steps
// then keeps its area over that window (ProfileMethods::KeepArea); the
// points whose values exceed the cutoff and lie within the reach are added.
//
// With `held` the walks give way to the points of that extent, each added
// whatever its value. Answers the first and last point added (the last
// before the first for none).
template <class Target>
std::pair<std::ptrdiff_t, std::ptrdiff_t> PointsToData(Target& yc, std::span<const double> x, ProfileInfo& info,
                                                       double scale, double cutoff,
                                                       const CarrierExperimental& experimental,
                                                       const DrawnExtent* held)
{
    const ProfileBase* term = info.Profile.get();
    if (term == nullptr) return {0, -1};
    const double x0 = info.X;
    const double limit = ProfileMethods::MaxDistance(experimental);
    const double height = info.Height;
    const double threshold =
        !term->get_IsCutoff() ? 0.0 : (std::isnan(height) ? experimental.Cutoff : experimental.Cutoff * height);
    const auto size = static_cast<std::ptrdiff_t>(x.size());
    const std::ptrdiff_t centre = std::min<std::ptrdiff_t>(info.IndexX, size - 1);

    // The values by point, and the offsets of a run.
    struct Scratch {
        std::vector<double> drawn;
        std::array<double, 32> offsets;
    };
    static thread_local Scratch scratch;
    std::vector<double>& drawn = scratch.drawn;
    if (drawn.size() < x.size()) drawn.resize(x.size());
    // Out from `from` by `step` (±1) to `end` (excluded); answers the last
    // point evaluated.
    const auto walk = [&](std::ptrdiff_t from, std::ptrdiff_t step, std::ptrdiff_t end) {
        std::ptrdiff_t last = from - step;
        for (std::ptrdiff_t i = from; i != end;) {
            const auto count = static_cast<std::size_t>(std::min<std::ptrdiff_t>(32, (end - i) * step));
            for (std::size_t k = 0; k < count; ++k)
                scratch.offsets[k] = x[static_cast<std::size_t>(i + static_cast<std::ptrdiff_t>(k) * step)] - x0;
            // A descending run is evaluated in ascending order, into place.
            std::span<const double> offsets(scratch.offsets.data(), count);
            double* out = drawn.data() + i;
            if (step > 0) {
                term->CalculeProfileNCRun(experimental, nullptr, nullptr, info, offsets, std::span<double>(out, count));
            } else {
                std::reverse(scratch.offsets.begin(), scratch.offsets.begin() + static_cast<std::ptrdiff_t>(count));
                term->CalculeProfileNCRun(experimental, nullptr, nullptr, info, offsets,
                                          std::span<double>(out - static_cast<std::ptrdiff_t>(count) + 1, count));
            }
            for (std::size_t k = 0; k < count; ++k, i += step) {
                last = i;
                const double v = drawn[static_cast<std::size_t>(i)];
                // Written as "not above" so that the walk goes on through NaN.
                if (v <= threshold || std::fabs(x[static_cast<std::size_t>(i)] - x0) > limit) return last;
            }
        }
        return last;
    };
    if (held != nullptr) {
        const std::ptrdiff_t lo = held->First;
        const std::ptrdiff_t hi = held->Last;
        if (lo > hi) return {lo, hi};
        for (std::ptrdiff_t i = lo; i <= hi; i += 32) {
            const auto count = static_cast<std::size_t>(std::min<std::ptrdiff_t>(32, hi - i + 1));
            for (std::size_t k = 0; k < count; ++k) scratch.offsets[k] = x[static_cast<std::size_t>(i) + k] - x0;
            term->CalculeProfileNCRun(experimental, nullptr, nullptr, info,
                                      std::span<const double>(scratch.offsets.data(), count),
                                      std::span<double>(drawn.data() + i, count));
        }
        info.IndexMin = static_cast<std::int32_t>(lo);
        info.IndexMax = static_cast<std::int32_t>(hi);
        if (term->IsNarrowOn(info, x, info.IndexX)) {
            const double from = ProfileMethods::PointBin(x, static_cast<std::size_t>(lo)).first;
            const double to = ProfileMethods::PointBin(x, static_cast<std::size_t>(hi)).second;
            ProfileMethods::KeepArea(drawn, x, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi),
                                     term->CalculeAreaBetween(info, from - x0, to - x0),
                                     [&](double a, double b) { return term->CalculeAreaBetween(info, a - x0, b - x0); });
        }
        yc.Start(static_cast<std::size_t>(lo), 1);
        for (std::ptrdiff_t i = lo; i <= hi; ++i)
            yc.Add(static_cast<std::size_t>(i), scale * drawn[static_cast<std::size_t>(i)]);
        return {lo, hi};
    }
    const std::ptrdiff_t lo = centre >= 0 ? walk(centre, -1, -1) : 0;
    const std::ptrdiff_t hi = centre + 1 < size ? walk(centre + 1, 1, size) : centre;
    info.IndexMin = static_cast<std::int32_t>(lo);
    info.IndexMax = static_cast<std::int32_t>(hi);
    if (centre < 0) return {0, -1};

    if (term->IsNarrowOn(info, x, info.IndexX)) {
        const double from = ProfileMethods::PointBin(x, static_cast<std::size_t>(lo)).first;
        const double to = ProfileMethods::PointBin(x, static_cast<std::size_t>(hi)).second;
        ProfileMethods::KeepArea(drawn, x, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi),
                                 term->CalculeAreaBetween(info, from - x0, to - x0),
                                 [&](double a, double b) { return term->CalculeAreaBetween(info, a - x0, b - x0); });
    }
    // NaN fails both tests and ends a walk.
    const auto adds = [&](std::ptrdiff_t i, double& value) {
        value = scale * drawn[static_cast<std::size_t>(i)];
        return value > cutoff && std::fabs(x[static_cast<std::size_t>(i)] - x0) <= limit;
    };
    double value = 0.0;
    std::ptrdiff_t first = centre + 1;
    std::ptrdiff_t last = centre;
    yc.Start(static_cast<std::size_t>(centre), -1);
    for (std::ptrdiff_t i = centre; i >= lo && adds(i, value); --i) {
        yc.Add(static_cast<std::size_t>(i), value);
        first = i;
    }
    if (centre + 1 <= hi) {
        yc.Start(static_cast<std::size_t>(centre + 1), 1);
        for (std::ptrdiff_t i = centre + 1; i <= hi && adds(i, value); ++i) {
            yc.Add(static_cast<std::size_t>(i), value);
            last = i;
        }
    }
    return {first, last};
}

// TransposeXNC2X of a record sampled on its own grid (SampleGrid::Own, a
// step that follows the shape's width): each point's value read on the line
// through the two samples around its offset (the stretch spread over the
// whole own grid, zeros beyond it). As in per-peak mode
// (ProfileBase::CalculeYc, Peak::AddDirect) each walk ends with its first
// point at or below `threshold` (Cutoff × Height), a shape narrower than
// three steps keeps its area over the points drawn, and the points whose
// values exceed the cutoff and lie within the reach are added. The step
// owes nothing to the data step, so that the drawing changes smoothly with
// the width: a derivative's two sides read the same grid moved a little.
//
// With `held` the walks give way to the points of that extent: each is added
// whatever its value, read as 0 where its offset leaves the grid. Answers the
// first and last point added (the last before the first for none).
template <class Target>
std::pair<std::ptrdiff_t, std::ptrdiff_t> OwnGridToData(Target& yc, std::span<const double> x, ProfileInfo& info,
                                                        double scale, double cutoff, double limit, double threshold,
                                                        const DrawnExtent* held)
{
    const double step = info.OwnStep;
    const std::ptrdiff_t n = info.GridLength;
    const std::ptrdiff_t c = (n - 1) / 2;
    const double x0 = info.X;
    // The samples over the whole own grid. Outside the stretch it last held
    // the array is all zeros; only what that stretch held beyond this one is
    // cleared.
    struct Spread {
        std::vector<double> w;
        std::ptrdiff_t low = 0;
        std::ptrdiff_t high = -1;
        std::vector<double> drawn;  // the values of the points, by point
    };
    static thread_local Spread spread;
    std::vector<double>& w = spread.w;
    if (static_cast<std::ptrdiff_t>(w.size()) < n) {
        w.assign(static_cast<std::size_t>(n), 0.0);
        spread.low = 0;
        spread.high = -1;
    }
    const std::ptrdiff_t low = info.YLow();
    const std::ptrdiff_t high = info.YHigh();
    for (std::ptrdiff_t k = spread.low; k <= std::min(spread.high, low - 1); ++k) w[static_cast<std::size_t>(k)] = 0.0;
    for (std::ptrdiff_t k = std::max(spread.low, high + 1); k <= spread.high; ++k) w[static_cast<std::size_t>(k)] = 0.0;
    spread.low = low;
    spread.high = high;
    const std::vector<double>& y = info.Y;
    if (info.YMirrored) {
        const std::ptrdiff_t middle = info.YFirst;
        for (std::ptrdiff_t k = 0; k <= high - middle; ++k)
            w[static_cast<std::size_t>(middle + k)] = w[static_cast<std::size_t>(middle - k)] = y[static_cast<std::size_t>(k)];
    } else {
        std::copy(y.begin(), y.end(), w.begin() + low);
    }
    const double* v = w.data();
    const auto size = static_cast<std::ptrdiff_t>(x.size());
    const std::ptrdiff_t centre = info.IndexX;
    const double perStep = 1.0 / step;
    const double centreIndex = static_cast<double>(c);
    const double lastStart = static_cast<double>(n - 3);

    // The value (unit area) of point i; false where its samples leave the grid.
    const auto read = [&](std::ptrdiff_t i, double& value) {
        const double t = (x[static_cast<std::size_t>(i)] - x0) * perStep + centreIndex;
        if (!(t >= 1.0 && t < lastStart + 1.0)) return false;
        const auto j = static_cast<std::ptrdiff_t>(t);
        const double f = t - static_cast<double>(j);
        const double* s = v + j;
        value = s[0] + (s[1] - s[0]) * f;
        return true;
    };
    const ProfileBase* term = info.Profile.get();
    const bool narrow = term != nullptr && term->IsNarrowOn(info, x, info.IndexX);
    std::ptrdiff_t lo = centre;
    std::ptrdiff_t hi = centre - 1;
    if (held != nullptr) {
        lo = held->First;
        hi = held->Last;
        if (lo > hi) return {lo, hi};
        std::vector<double>& drawn = spread.drawn;
        if (drawn.size() < x.size()) drawn.resize(x.size());
        for (std::ptrdiff_t i = lo; i <= hi; ++i) {
            double value = 0.0;
            if (!read(i, value)) value = 0.0;
            drawn[static_cast<std::size_t>(i)] = value;
        }
        if (narrow) {
            const double from = ProfileMethods::PointBin(x, static_cast<std::size_t>(lo)).first;
            const double to = ProfileMethods::PointBin(x, static_cast<std::size_t>(hi)).second;
            ProfileMethods::KeepArea(drawn, x, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi),
                                     term->CalculeAreaBetween(info, from - x0, to - x0),
                                     [&](double a, double b) { return term->CalculeAreaBetween(info, a - x0, b - x0); });
        }
        yc.Start(static_cast<std::size_t>(lo), 1);
        for (std::ptrdiff_t i = lo; i <= hi; ++i)
            yc.Add(static_cast<std::size_t>(i), scale * drawn[static_cast<std::size_t>(i)]);
    } else if (!narrow) {
#if defined(__SSE2__)
        // Points a and a + 1 in two lanes, each by the operations of `read`;
        // false unless both lie within the reach and on the grid, and both
        // are added: values (unit area) and outs (scaled) then hold them.
        constexpr bool direct = std::is_same_v<Target, SpanTarget>;
        const __m128d X0 = _mm_set1_pd(x0), PerStep = _mm_set1_pd(perStep), Centre = _mm_set1_pd(centreIndex);
        const __m128d One = _mm_set1_pd(1.0);
        const __m128d End = _mm_set1_pd(lastStart + 1.0), Limit = _mm_set1_pd(limit), Sign = _mm_set1_pd(-0.0);
        const __m128d Scale = _mm_set1_pd(scale), Cutoff = _mm_set1_pd(cutoff), Threshold = _mm_set1_pd(threshold);
        const auto pair = [&](std::ptrdiff_t a, __m128d& values, __m128d& outs, int& above) {
            const __m128d distance = _mm_sub_pd(_mm_loadu_pd(x.data() + a), X0);
            const __m128d t = _mm_add_pd(_mm_mul_pd(distance, PerStep), Centre);
            const __m128d inside = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(t, One), _mm_cmplt_pd(t, End)),
                                              _mm_cmple_pd(_mm_andnot_pd(Sign, distance), Limit));
            if (_mm_movemask_pd(inside) != 3) return false;
            const __m128i whole = _mm_cvttpd_epi32(t);
            const __m128d f = _mm_sub_pd(t, _mm_cvtepi32_pd(whole));
            const auto j0 = static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(whole));
            const auto j1 = static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
            const double* s0 = v + j0;
            const double* s1 = v + j1;
            const __m128d below = _mm_loadh_pd(_mm_load_sd(s0), s1);
            const __m128d beyond = _mm_loadh_pd(_mm_load_sd(s0 + 1), s1 + 1);
            values = _mm_add_pd(below, _mm_mul_pd(_mm_sub_pd(beyond, below), f));
            outs = _mm_mul_pd(Scale, values);
            above = _mm_movemask_pd(_mm_cmpgt_pd(values, Threshold));
            return _mm_movemask_pd(_mm_cmpgt_pd(outs, Cutoff)) == 3;
        };
#endif
        // Each point added as it is read.
        if (centre - 1 >= 0) yc.Start(static_cast<std::size_t>(centre - 1), -1);
        for (std::ptrdiff_t i = centre - 1; i >= 0;) {
#if defined(__SSE2__)
            // Lanes i − 1, i; the walk meets i first.
            __m128d values, outs;
            int above = 0;
            if (i >= 1 && pair(i - 1, values, outs, above) && (above & 2) != 0) {
                if constexpr (direct) {
                    yc.Add(static_cast<std::size_t>(i - 1), outs);
                } else {
                    yc.Add(static_cast<std::size_t>(i), _mm_cvtsd_f64(_mm_unpackhi_pd(outs, outs)));
                    yc.Add(static_cast<std::size_t>(i - 1), _mm_cvtsd_f64(outs));
                }
                lo = i - 1;
                if ((above & 1) == 0) break;
                i -= 2;
                continue;
            }
#endif
            double value;
            if (std::fabs(x[static_cast<std::size_t>(i)] - x0) > limit || !read(i, value)) break;
            const double out = scale * value;
            if (!(out > cutoff)) break;
            yc.Add(static_cast<std::size_t>(i), out);
            lo = i;
            if (!(value > threshold)) break;
            --i;
        }
        if (centre < size) yc.Start(static_cast<std::size_t>(centre), 1);
        for (std::ptrdiff_t i = centre; i < size;) {
#if defined(__SSE2__)
            __m128d values, outs;
            int above = 0;
            if (i + 1 < size && pair(i, values, outs, above) && (above & 1) != 0) {
                if constexpr (direct) {
                    yc.Add(static_cast<std::size_t>(i), outs);
                } else {
                    yc.Add(static_cast<std::size_t>(i), _mm_cvtsd_f64(outs));
                    yc.Add(static_cast<std::size_t>(i + 1), _mm_cvtsd_f64(_mm_unpackhi_pd(outs, outs)));
                }
                hi = i + 1;
                if ((above & 2) == 0) break;
                i += 2;
                continue;
            }
#endif
            double value;
            if (std::fabs(x[static_cast<std::size_t>(i)] - x0) > limit || !read(i, value)) break;
            const double out = scale * value;
            if (!(out > cutoff)) break;
            yc.Add(static_cast<std::size_t>(i), out);
            hi = i;
            if (!(value > threshold)) break;
            ++i;
        }
    } else {
        // The window first, its area kept, then the points added.
        std::vector<double>& drawn = spread.drawn;
        if (drawn.size() < x.size()) drawn.resize(x.size());
        const auto walk = [&](std::ptrdiff_t from, std::ptrdiff_t by) {
            std::ptrdiff_t last = from - by;
            for (std::ptrdiff_t i = from; i >= 0 && i < size; i += by) {
                double value;
                if (std::fabs(x[static_cast<std::size_t>(i)] - x0) > limit || !read(i, value)) break;
                drawn[static_cast<std::size_t>(i)] = value;
                last = i;
                if (!(value > threshold)) break;
            }
            return last;
        };
        const std::ptrdiff_t first = walk(centre - 1, -1);
        const std::ptrdiff_t end = walk(centre, 1);
        if (first <= end) {
            const double from = ProfileMethods::PointBin(x, static_cast<std::size_t>(first)).first;
            const double to = ProfileMethods::PointBin(x, static_cast<std::size_t>(end)).second;
            ProfileMethods::KeepArea(drawn, x, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
                                     term->CalculeAreaBetween(info, from - x0, to - x0),
                                     [&](double a, double b) { return term->CalculeAreaBetween(info, a - x0, b - x0); });
        }
        // NaN fails the test and ends a walk.
        double out = 0.0;
        const auto adds = [&](std::ptrdiff_t i) {
            out = scale * drawn[static_cast<std::size_t>(i)];
            return out > cutoff;
        };
        if (centre - 1 >= first) {
            yc.Start(static_cast<std::size_t>(centre - 1), -1);
            for (std::ptrdiff_t i = centre - 1; i >= first && adds(i); --i) {
                yc.Add(static_cast<std::size_t>(i), out);
                lo = i;
            }
        }
        if (end >= centre) {
            yc.Start(static_cast<std::size_t>(centre), 1);
            for (std::ptrdiff_t i = centre; i <= end && adds(i); ++i) {
                yc.Add(static_cast<std::size_t>(i), out);
                hi = i;
            }
        }
    }

    // The grid indices of the walks' ends.
    const auto gridIndex = [&](std::ptrdiff_t i) {
        const double t = (x[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, size - 1))] - x0) * perStep;
        return static_cast<std::int32_t>(std::clamp(std::floor(t) + centreIndex, 0.0, static_cast<double>(n - 1)));
    };
    info.IndexMin = std::max(gridIndex(lo) - 1, 0);
    info.IndexMax = std::min(gridIndex(hi) + 1, static_cast<std::int32_t>(n - 1));
    return {lo, hi};
}

}  // namespace

template <class Target>
void ProfileMethods::OffsetsToData(Target& yc, std::span<const double> x, std::span<const double> xc, ProfileInfo& info,
                                   double scale, double cutoff, const CarrierExperimental& experimental,
                                   DrawnExtent* extent)
{
    const std::vector<double>& y = info.Y;
    if (x.empty()) return;
    const double x0 = info.X;
    const DrawnExtent* held = HeldExtent(experimental, info, x, extent);
    // What a drawing at the present values covered is kept for the derivative's sides.
    const auto keep = [&](std::pair<std::ptrdiff_t, std::ptrdiff_t> added) {
        if (extent != nullptr && !experimental.HoldExtents)
            *extent = {info.IndexSegment, static_cast<std::int32_t>(added.first),
                       static_cast<std::int32_t>(added.second)};
    };
    if (info.YGrid == SampleGrid::Points) {
        if (x0 < x.front() || x0 > x.back() || !Located(info, x)) return keep({0, -1});
        keep(PointsToData(yc, x, info, scale, std::isnan(cutoff) ? 0.0 : cutoff, experimental, held));
        return;
    }
    if (info.YGrid == SampleGrid::Own && info.OwnStep > 0.0 && info.IsWindowed()) {
        if (x0 < x.front() || x0 > x.back() || !Located(info, x)) return keep({0, -1});
        const double height = info.Height;
        const bool cuts = info.Profile && info.Profile->get_IsCutoff();
        const double threshold =
            !cuts ? 0.0 : (std::isnan(height) ? experimental.Cutoff : experimental.Cutoff * height);
        keep(OwnGridToData(yc, x, info, scale, std::isnan(cutoff) ? 0.0 : cutoff, MaxDistance(experimental), threshold,
                           held));
        return;
    }
    keep({0, -1});
    if (xc.empty() || info.GridSize() == 0) return;
    if (x0 < x.front() || x0 > x.back() || !Located(info, x)) return;
    if (std::isnan(cutoff)) cutoff = 0.0;

    const auto size = static_cast<std::int32_t>(info.GridSize());
    const auto centre = static_cast<std::int32_t>(xc.size() - 1) / 2;
    // A stretch is spread over the whole grid in the thread's own array, so
    // that the walks read every sample directly. Outside the stretch it last
    // held the array is all zeros; the stretches all lie around the grid's
    // centre, so only what the last one held beyond this one is cleared.
    struct Spread {
        std::vector<double> w;
        std::ptrdiff_t low = 0;
        std::ptrdiff_t high = -1;
    };
    static thread_local Spread spread;
    const double* v = y.data();
    if (info.IsWindowed()) {
        const std::ptrdiff_t low = info.YLow();
        const std::ptrdiff_t high = info.YHigh();
        std::vector<double>& w = spread.w;
        if (w.size() != info.GridSize()) {
            w.assign(info.GridSize(), 0.0);
            spread.high = -1;
        }
        for (std::ptrdiff_t k = spread.low; k <= std::min(spread.high, low - 1); ++k) w[static_cast<std::size_t>(k)] = 0.0;
        for (std::ptrdiff_t k = std::max(spread.low, high + 1); k <= spread.high; ++k) w[static_cast<std::size_t>(k)] = 0.0;
        spread.low = low;
        spread.high = high;
        if (info.YMirrored) {
            const std::ptrdiff_t c = info.YFirst;
            for (std::ptrdiff_t k = 0; k <= high - c; ++k)
                w[static_cast<std::size_t>(c + k)] = w[static_cast<std::size_t>(c - k)] = y[static_cast<std::size_t>(k)];
        } else {
            std::copy(y.begin(), y.end(), w.begin() + low);
        }
        if (high < size - 1) w.back() = info.YLast;
        v = w.data();
    }
    const NumericalWalk<Target> walk{yc, x.data(), xc.data(), v, x0, scale, cutoff, MaxDistance(experimental),
                             static_cast<std::int32_t>(xc.size()) - 1, size - 1};
    std::int32_t j = walk.Left(info.IndexX - 1, centre);
    info.IndexMin = std::max(j - 1, 0);
    j = walk.Right(info.IndexX, static_cast<std::ptrdiff_t>(x.size()), centre);
    info.IndexMax = j + 1 >= size ? size - 1 : j + 1;
}

void ProfileMethods::TransposeXNC2X(std::span<double> yc, std::span<const double> x, std::span<const double> xc,
                                    ProfileInfo& info, double scale, double cutoff,
                                    const CarrierExperimental& experimental, DrawnExtent* extent)
{
    SpanTarget target{yc.data()};
    OffsetsToData(target, x, xc, info, scale, cutoff, experimental, extent);
}

void ProfileMethods::TransposeXNC2X(PatternAdditions& yc, std::span<const double> x, std::span<const double> xc,
                                    ProfileInfo& info, double scale, double cutoff,
                                    const CarrierExperimental& experimental, DrawnExtent* extent)
{
    OffsetsToData(yc, x, xc, info, scale, cutoff, experimental, extent);
}

std::pair<double, double> ProfileMethods::PointBin(std::span<const double> x, std::size_t i)
{
    const std::size_t n = x.size();
    if (n < 2) return {x[i], x[i]};
    const double lo = i > 0 ? (x[i - 1] + x[i]) / 2.0 : x[0] - (x[1] - x[0]) / 2.0;
    const double hi = i + 1 < n ? (x[i] + x[i + 1]) / 2.0 : x[n - 1] + (x[n - 1] - x[n - 2]) / 2.0;
    return {lo, hi};
}

double ProfileMethods::AreaFactor(double drawn, double absolute, double expected)
{
    if (!(expected > 0.0) || std::isnan(drawn)) return 1.0;
    const double low = expected * (1.0 - AreaTolerance);
    const double high = expected * (1.0 + AreaTolerance);
    if (drawn >= low && drawn <= high) return 1.0;
    // Scaled to the band's edge rather than to `expected`, so that a peak
    // whose sampling drifts out of the band changes continuously.
    const double factor = (drawn < low ? low : high) / drawn;
    const bool cancels = absolute > drawn * (1.0 + AreaTolerance);
    return drawn > 0.0 && std::isfinite(factor) && !cancels ? factor : NaN;
}

double ProfileMethods::SampledAreaFactor(std::span<const double> y, std::span<const double> x, std::int32_t lo,
                                         std::int32_t hi, double expected)
{
    const auto at = [&](std::int32_t i) { return static_cast<std::size_t>(i); };
    // Σ y × bin: the inner bins are half the span of their neighbours.
    double inner = 0.0;
    for (std::int32_t i = lo + 1; i < hi; ++i) inner += y[at(i)] * (x[at(i) + 1] - x[at(i) - 1]);
    double drawn = inner / 2.0 + y[at(lo)] * BinWidth(x, at(lo));
    if (hi > lo) drawn += y[at(hi)] * BinWidth(x, at(hi));
    // Whether the samples cancel is asked only of a peak outside the tolerance.
    if (AreaFactor(drawn, drawn, expected) == 1.0) return 1.0;
    double absolute = 0.0;
    for (std::int32_t i = lo; i <= hi; ++i) absolute += std::fabs(y[at(i)]) * BinWidth(x, at(i));
    return AreaFactor(drawn, absolute, expected);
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
