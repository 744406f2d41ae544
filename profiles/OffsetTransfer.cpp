// ProfileMethods: a peak's profile from the numerical-convolution grid, from
// its own grid or evaluated at the data points, onto the data grid.

#include "profiles/ProfileMethods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "language/CarrierExperimental.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethodsShared.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using namespace MethodsShared;

// The points from, from + step, … (step ±1), at most `most` of them, added
// while value(i, v) gives their value v and answers true; answers how many
// were added. A record takes the values of the walk into its room at once:
// point by point, each addition would read back what the one before stored.
template <class Target, class Value>
std::ptrdiff_t AddWalk(Target& yc, std::ptrdiff_t from, int step, std::ptrdiff_t most, const Value& value)
{
    std::ptrdiff_t n = 0;
    double v = 0.0;
    if constexpr (std::is_same_v<Target, PatternAdditions>) {
        if (most <= 0) return 0;
        double* out = yc.Reserve(static_cast<std::size_t>(most));
        for (; n < most && value(from + n * step, v); ++n) out[n] = v;
        yc.Commit(static_cast<std::size_t>(from), step, static_cast<std::size_t>(n));
    } else {
        yc.Start(static_cast<std::size_t>(from), step);
        for (; n < most && value(from + n * step, v); ++n) yc.Add(static_cast<std::size_t>(from + n * step), v);
    }
    return n;
}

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

    // Where a walk stopped: the sample index, and the first point it did not add.
    struct Stop {
        std::int32_t j;
        std::ptrdiff_t i;
    };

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
    Stop LeftWalk(std::ptrdiff_t from, std::ptrdiff_t j, const One& one, const Two& two) const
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
        return {static_cast<std::int32_t>(j), i};
    }

    // From point `from` up to point end − 1; the first offset may lie below the centre.
    template <class One, class Two>
    Stop RightWalk(std::ptrdiff_t from, std::ptrdiff_t end, std::ptrdiff_t j, const One& one, const Two& two) const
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
        return {static_cast<std::int32_t>(j), i};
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

    Stop Left(std::ptrdiff_t from, std::ptrdiff_t j) const
    {
        if constexpr (Recording) {
            if (from < 0) return {static_cast<std::int32_t>(j), from};
            // A point added lies at an offset of at least g[1] > g[0]: the
            // points below the first such offset take no room. (The rounded
            // difference x[i] − x0 rises with x[i], so the test is exact.)
            const double* low =
                std::partition_point(x, x + from + 1, [&](double xi) { return xi - x0 < g[0]; });
            const auto most = static_cast<std::size_t>(x + from + 1 - low);
            double* out = yc.Reserve(most);
            std::size_t count = 0;
            const auto [one, two] = RecordingSinks<true>(out, most, count);
            const Stop stop = LeftWalk(from, j, one, two);
            yc.Commit(static_cast<std::size_t>(from), -1, count);
            return stop;
        } else {
            return LeftWalk(
                from, j, [&](std::ptrdiff_t i, double value) { yc.Add(static_cast<std::size_t>(i), value); return true; },
                [&](std::ptrdiff_t i, auto values) { yc.Add(static_cast<std::size_t>(i), values); return true; });
        }
    }

    Stop Right(std::ptrdiff_t from, std::ptrdiff_t end, std::ptrdiff_t j) const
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
            const Stop stop = RightWalk(from, end, j, one, two);
            yc.Commit(static_cast<std::size_t>(from), 1, count);
            return stop;
        } else {
            return RightWalk(
                from, end, j,
                [&](std::ptrdiff_t i, double value) { yc.Add(static_cast<std::size_t>(i), value); return true; },
                [&](std::ptrdiff_t i, auto values) { yc.Add(static_cast<std::size_t>(i), values); return true; });
        }
    }

    // The points first … last (first ≤ last), each added whatever its value:
    // read on the line the walks read it on, 0 where they have none for it
    // (an offset below g[1] or from the last line up). Answers the sample
    // indices of the first and last point.
    std::pair<std::int32_t, std::int32_t> Held(std::ptrdiff_t first, std::ptrdiff_t lastPoint) const
    {
        const double* end = g + last + 1;
        std::ptrdiff_t j = std::max<std::ptrdiff_t>(std::upper_bound(g, end, x[first] - x0) - g - 1, 0);
        const auto jFirst = static_cast<std::int32_t>(j);
        yc.Start(static_cast<std::size_t>(first), 1);
        for (std::ptrdiff_t i = first; i <= lastPoint; ++i) {
            const double distance = x[i] - x0;
            while (j < last && g[j + 1] <= distance) ++j;
            const bool read = j > 0 && j < lastLine;
            yc.Add(static_cast<std::size_t>(i),
                   read ? (v[j] + (v[j + 1] - v[j]) * (distance - g[j]) / (g[j + 1] - g[j])) * scale : 0.0);
        }
        return {jFirst, static_cast<std::int32_t>(j)};
    }
};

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
        std::array<double, 256> offsets;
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
                term->CalculeProfileNCAtPoints(experimental, nullptr, nullptr, info, offsets,
                                               std::span<double>(out, count));
            } else {
                std::reverse(scratch.offsets.begin(), scratch.offsets.begin() + static_cast<std::ptrdiff_t>(count));
                term->CalculeProfileNCAtPoints(experimental, nullptr, nullptr, info, offsets,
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
        // In long runs: a run carried from point to point takes its
        // exponentials once.
        for (std::ptrdiff_t i = lo; i <= hi; i += 256) {
            const auto count = static_cast<std::size_t>(std::min<std::ptrdiff_t>(256, hi - i + 1));
            for (std::size_t k = 0; k < count; ++k) scratch.offsets[k] = x[static_cast<std::size_t>(i) + k] - x0;
            term->CalculeProfileNCAtPoints(experimental, nullptr, nullptr, info,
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
        AddWalk(yc, lo, 1, hi - lo + 1, [&](std::ptrdiff_t i, double& value) {
            value = scale * drawn[static_cast<std::size_t>(i)];
            return true;
        });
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
    const std::ptrdiff_t first = centre + 1 - AddWalk(yc, centre, -1, centre - lo + 1, adds);
    const std::ptrdiff_t last = centre + 1 <= hi ? centre + AddWalk(yc, centre + 1, 1, hi - centre, adds) : centre;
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
    if (held != nullptr) {
        if (held->First > held->Last) return;
        const auto [low, high] = walk.Held(held->First, held->Last);
        info.IndexMin = std::max(low - 1, 0);
        info.IndexMax = high + 1 >= size ? size - 1 : high + 1;
        return;
    }
    const auto left = walk.Left(info.IndexX - 1, centre);
    info.IndexMin = std::max(left.j - 1, 0);
    const auto right = walk.Right(info.IndexX, static_cast<std::ptrdiff_t>(x.size()), centre);
    info.IndexMax = right.j + 1 >= size ? size - 1 : right.j + 1;
    keep({left.i + 1, right.i - 1});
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

}  // namespace Dovrakel::Objects::Profiles
