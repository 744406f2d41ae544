// The sampling operations of ProfileBase: a term's profile as numbers on the
// data grid, on the numerical-convolution grid and on the FFT grid.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "language/CarrierExperimental.h"
#include "language/math/Fft.h"
#include "language/math/GeneralMethods.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethods.h"
#include "profiles/ProfileMethodsShared.h"
#include "profiles/Split.h"

namespace Dovrakel::Objects::Profiles {
namespace {

// Raises the reflection's IsNumericalEvaluation for as long as it lives.
class NumericalEvaluation {
public:
    explicit NumericalEvaluation(CarrierReflection* reflection) : reflection_(reflection)
    {
        if (reflection_ != nullptr) reflection_->IsNumericalEvaluation = true;
    }
    ~NumericalEvaluation()
    {
        if (reflection_ != nullptr) reflection_->IsNumericalEvaluation = false;
    }
    NumericalEvaluation(const NumericalEvaluation&) = delete;
    NumericalEvaluation& operator=(const NumericalEvaluation&) = delete;

private:
    CarrierReflection* reflection_;
};

// Y sized n; reallocated only when its length differs.
void Fit(std::vector<double>& y, std::size_t n)
{
    if (y.size() != n) y.assign(n, 0.0);
}

// Whether one of the n values is at or below t (a NaN is not), two at a time.
bool AnyAtOrBelow(const double* v, std::size_t n, double t)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d bound = _mm_set1_pd(t);
    __m128d any = _mm_setzero_pd();
    for (; k + 2 <= n; k += 2) any = _mm_or_pd(any, _mm_cmple_pd(_mm_loadu_pd(v + k), bound));
    if (_mm_movemask_pd(any) != 0) return true;
#endif
    for (; k < n; ++k)
        if (v[k] <= t) return true;
    return false;
}

// out[k] = v[n − 1 − k] for k < n, two at a time.
void CopyReversed(const double* v, std::size_t n, double* out)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) {
        const __m128d pair = _mm_loadu_pd(v + n - 2 - k);
        _mm_storeu_pd(out + k, _mm_shuffle_pd(pair, pair, 1));
    }
#endif
    for (; k < n; ++k) out[k] = v[n - 1 - k];
}

// The samples of a record are given up (its budget too).
void ReleaseSamples(ProfileInfo& info)
{
    info.YMirrored = false;
    info.YFirst = 0;
    info.GridLength = -1;
    info.YLast = 0.0;
    info.OwnStep = 0.0;
    info.YGrid = SampleGrid::None;
    if (!info.Y.empty()) info.Y.clear();
    info.HoldStretch();
}

// The step of a lone bell's own grid: a thirtieth of its narrowest width w,
// so that the line between two samples stays within (w/30)²·8/(8 w²), 0.11 %
// of the height of a Lorentzian, the sharpest bell, at its top (and a point
// takes two samples, where a higher order would take more work than the
// sampling saves), and the grid moves smoothly with the width; with at least
// OwnGridLeastOffsets offsets on each side within the range. 0 (the bell is
// drawn at the points) for a width narrower than OwnGridNarrowest data
// steps, whose grid would be finer than a twentieth of a step, or none.
constexpr double OwnGridStepsPerWidth = 30.0;
constexpr double OwnGridNarrowest = 1.4;
constexpr double OwnGridLeastOffsets = 16.0;

double OwnGridStep(double w, double dataStep, double halfRange)
{
    if (!(w > 0.0) || !std::isfinite(w) || !(dataStep > 0.0) || !std::isfinite(dataStep) || !(halfRange > 0.0))
        return 0.0;
    if (w < OwnGridNarrowest * dataStep) return 0.0;
    return std::min(w / OwnGridStepsPerWidth, halfRange / OwnGridLeastOffsets);
}

// The record's samples on its own grid of the given step, out from the
// centre until both sides fall to the threshold of CalculeYNC, and three
// more: the half from the centre of a symmetric shape, else the stretch
// between the two ends.
void SampleOwnGrid(const ProfileBase& term, const CarrierExperimental& experimental, const CarrierPhase* phase,
                   CarrierReflection* reflection, ProfileInfo& info, double step)
{
    const double cutoff = experimental.Cutoff;
    const double height = info.Height;
    double threshold = 0.0;
    if (term.get_IsCutoff() && !term.get_IsFPA())
        threshold = std::isnan(height) || height == 1.0 || std::isinf(height) ? cutoff : cutoff * height;
    const bool stops = term.get_IsCutoff() || term.get_IsFPA();
    const bool mirrored = term.get_IsSymmetric() && info.Asymmetry == 0.0;

    // The offsets k·step for |k| ≤ c: over the experimental's range and the
    // reach of the drawing (ProfileXMax), and the three samples beyond that
    // the points up to it are interpolated from.
    const double reach = ProfileMethods::MaxDistance(experimental);
    const double halfRange = std::isfinite(reach) ? std::max(reach, experimental.OffsetGrid.back())
                                                  : experimental.OffsetGrid.back();
    const auto c = static_cast<std::int32_t>(std::min(std::floor(halfRange / step * (1.0 + 1e-12)) + 3.0,
                                                      static_cast<double>(MaxConvolutionGridSize / 2)));
    // left[k] at −k·step, right[k] at +k·step.
    thread_local std::vector<double> left;
    thread_local std::vector<double> right;
    constexpr std::int32_t Longest = 32;
    std::array<double, Longest> offsets;
    // Only ever grown: every sample read is written first.
    if (left.size() <= static_cast<std::size_t>(c)) left.resize(static_cast<std::size_t>(c) + 1);
    if (right.size() <= static_cast<std::size_t>(c)) right.resize(static_cast<std::size_t>(c) + 1);
    const auto run = [&](std::int32_t k0, std::int32_t count, double sign, std::vector<double>& out) {
        for (std::int32_t t = 0; t < count; ++t) offsets[static_cast<std::size_t>(t)] = sign * (k0 + t) * step;
        term.CalculeProfileNCRun(experimental, phase, reflection, info,
                                 std::span<const double>(offsets.data(), static_cast<std::size_t>(count)),
                                 std::span<double>(out.data() + k0, static_cast<std::size_t>(count)));
    };
    left[0] = term.CalculeProfileNC(experimental, phase, reflection, info, 0.0);
    right[0] = left[0];
    std::int32_t last = c;
    for (std::int32_t k0 = 1, length = 8; k0 <= c; k0 += length, length = std::min(2 * length, Longest)) {
        const std::int32_t count = std::min(length, c - k0 + 1);
        run(k0, count, -1.0, left);
        if (!mirrored) run(k0, count, 1.0, right);
        if (!stops) continue;
        std::int32_t t = 0;
        while (t < count && !(left[static_cast<std::size_t>(k0 + t)] <= threshold &&
                              (mirrored || right[static_cast<std::size_t>(k0 + t)] <= threshold)))
            ++t;
        if (t < count) {
            last = k0 + t;
            break;
        }
    }
    // Three samples more: the six around a point by the first sample at or
    // below the threshold, which the drawing still takes, are all the shape's.
    if (last < c) {
        const std::int32_t from = last + 1;
        const std::int32_t count = std::min(3, c - last);
        run(from, count, -1.0, left);
        if (!mirrored) run(from, count, 1.0, right);
        last += count;
    }

    const auto kept = static_cast<std::size_t>(last) + 1;
    std::vector<double>& y = info.Y;
    if (mirrored) {
        y.assign(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(kept));
        info.YFirst = c;
    } else {
        y.resize(2 * kept - 1);
        for (std::size_t k = 0; k < kept; ++k) {
            y[kept - 1 - k] = left[k];
            y[kept - 1 + k] = right[k];
        }
        info.YFirst = c - last;
    }
    // A record that held more before gives that room back.
    if (y.capacity() > 2 * y.size()) y.shrink_to_fit();
    info.YMirrored = mirrored;
    info.GridLength = 2 * c + 1;
    info.OwnStep = step;
    info.YGrid = SampleGrid::Own;
}

}  // namespace

bool ProfileBase::MaySampleBadly(const ProfileInfo& info, std::span<const double> x, std::int32_t centre) const
{
    const auto at = static_cast<std::size_t>(centre);
    const double step = at + 1 < x.size() ? x[at + 1] - x[at] : x[at] - x[at - 1];
    return SampledWidth(info) < 3.0 * step;
}

void ProfileBase::KeepSampledArea(ProfileInfo& info, std::span<const double> x, double x0, std::int32_t lo,
                                  std::int32_t hi) const
{
    const double from = ProfileMethods::PointBin(x, static_cast<std::size_t>(lo)).first;
    const double to = ProfileMethods::PointBin(x, static_cast<std::size_t>(hi)).second;
    ProfileMethods::KeepArea(info.Y, x, lo, hi, CalculeAreaBetween(info, from - x0, to - x0),
                             [&](double a, double b) { return CalculeAreaBetween(info, a - x0, b - x0); });
}

void ProfileBase::PreCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                 const CarrierReflection* reflection, ProfileInfo& info) const
{
    CalculeH(experimental, phase, reflection, info);
    if (IsCancelled()) return;
    if (const Split* split = get_Split()) split->CalculeAsymmetry(info, &experimental.CarrierToCalcule, reflection);
    if (IsCancelled()) return;
    if (!experimental.Radiations.empty() && get_CanFFTSpace()) CalculeHS(experimental, phase, reflection, info);
    if (IsCancelled()) return;
    VerifyInfo(info);
}

void ProfileBase::getCenter(const CarrierExperimental& experimental, ProfileInfo& info)
{
    const auto& grids = experimental.CarrierToCalcule.XGrids;
    if (info.IndexX == ProfileInfo::NotLocated) {
        const auto [segment, index] = Math::GeneralMethods::GetIndexX(grids, info.X, experimental.CarrierToCalcule.Steps);
        info.IndexSegment = segment;
        info.IndexX = index;
        return;
    }
    const std::vector<double>& x = grids.at(static_cast<std::size_t>(info.IndexSegment));
    const auto last = static_cast<std::int32_t>(x.size()) - 1;
    std::int32_t i = info.IndexX;
    const auto at = [&](std::int32_t k) { return x[static_cast<std::size_t>(k)]; };
    if (at(i) > info.X) {
        while (i > 0 && at(i) > info.X) --i;
    } else if (at(i) < info.X) {
        while (i < last && at(i + 1) < info.X) ++i;
    }
    info.IndexX = i;
}

void ProfileBase::CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, ProfileInfo& info, const DrawnExtent* extent) const
{
    if (IsCancelled()) return;
    CalculeIntensity(experimental, phase, reflection, info);
    const double cutoff = experimental.Cutoff;
    const double threshold = !get_IsCutoff() ? 0.0 : (std::isnan(info.Height) ? cutoff : cutoff * info.Height);
    getCenter(experimental, info);

    const std::vector<double>& x = experimental.CarrierToCalcule.XGrids.at(static_cast<std::size_t>(info.IndexSegment));
    std::vector<double>& y = info.Y;
    Fit(y, x.size());
    info.YGrid = SampleGrid::Data;
    const double limit = ProfileMethods::MaxDistance(experimental);
    const auto last = static_cast<std::int32_t>(x.size()) - 1;
    const auto sample = [&](std::int32_t k) {
        const auto at = static_cast<std::size_t>(k);
        y[at] = CalculeProfile(experimental, phase, reflection, info, x[at]);
        // Written as "not at or below" so that the walk goes on through NaN.
        return !(y[at] <= threshold) && std::fabs(x[at] - info.X) <= limit;
    };

    std::int32_t i = info.IndexX;
    std::int32_t j = info.IndexX;
    if (const DrawnExtent* held = MethodsShared::HeldExtent(experimental, info, x, extent)) {
        // The points the drawing adds, and only those, whatever their values
        // (a peak that added none keeps the one at the peak).
        if (held->First <= held->Last) {
            i = held->First;
            j = held->Last;
        }
        for (std::int32_t k = i; k <= j; ++k)
            y[static_cast<std::size_t>(k)] =
                CalculeProfile(experimental, phase, reflection, info, x[static_cast<std::size_t>(k)]);
    } else {
        while (sample(i) && i > 0) --i;
        if (IsCancelled()) return;
        // With the peak on the last point the window ends there and nothing lies to its right.
        if (info.IndexX < last) {
            j = info.IndexX + 1;
            while (sample(j) && j < last) ++j;
        }
    }
    if (IsCancelled()) return;
    info.IndexMin = i;
    info.IndexMax = j;
    if (x.size() > 1 && MaySampleBadly(info, x, info.IndexX)) KeepSampledArea(info, x, info.X, i, j);

    // What a wider earlier pass left beside the window.
    if (i > 0) {
        std::int32_t k = i - 1;
        y[static_cast<std::size_t>(k)] = 0.0;
        while (--k >= 0 && y[static_cast<std::size_t>(k)] != 0.0) y[static_cast<std::size_t>(k)] = 0.0;
    }
    if (j < last) {
        std::int32_t k = j + 1;
        y[static_cast<std::size_t>(k)] = 0.0;
        while (++k <= last && y[static_cast<std::size_t>(k)] != 0.0) y[static_cast<std::size_t>(k)] = 0.0;
    }

    CalculeArea(experimental, phase, reflection, info);
    CalculeFwhm(experimental, phase, reflection, info);
    CalculeBeta(experimental, phase, reflection, info);
}

void ProfileBase::CalculeYNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             CarrierReflection* reflection, ProfileInfo& info) const
{
    const auto n = static_cast<std::int32_t>(experimental.OffsetGrid.size());
    if (info.MayDrawAtPoints && get_DrawsAtPoints() && n > 0) {
        // A grid of offsets at the data step is read between its samples,
        // too low and too wide for a peak a few steps wide. A lone bell
        // narrower than OwnGridNarrowest data steps is evaluated by the
        // drawing at the data points themselves (ProfileMethods::TransposeXNC2X),
        // as CalculeYc samples it in per-peak mode: nothing is sampled or
        // kept here. So is one of any width that is as cheap to draw at the
        // points as on samples (get_DrawsCheaplyAtPoints: the pseudo-Voigt).
        // Another is sampled on a grid of its own whose step, a thirtieth of
        // its width (OwnGridStep), follows the width, and the drawing reads
        // it on the line between two samples: as many samples for every
        // width, whatever the data step.
        const NumericalEvaluation raised(reflection);
        CalculeIntensity(experimental, phase, reflection, info);
        const double dataStep = info.Step > 0.0 ? info.Step : experimental.CarrierToCalcule.meanStep;
        // A split shape has a kink at its centre, which no polynomial through
        // samples follows: it is drawn at the points whatever its width.
        // A term that is cheap to draw at the points is drawn there whatever
        // its width, at its true shape.
        const double step = info.Asymmetry != 0.0 || get_DrawsCheaplyAtPoints(info)
                                ? 0.0
                                : OwnGridStep(SampledWidth(info), dataStep, experimental.OffsetGrid.back());
        ReleaseSamples(info);
        if (step > 0.0)
            SampleOwnGrid(*this, experimental, phase, reflection, info, step);
        else
            info.YGrid = SampleGrid::Points;
        CalculeArea(experimental, phase, reflection, info);
        CalculeBeta(experimental, phase, reflection, info);
        CalculeFwhm(experimental, phase, reflection, info);
        return;
    }
    // Samples of an own grid of an earlier pass stand for nothing here.
    if (info.OwnStep > 0.0) info.ExpandY();
    if (!info.MayWindowY || n == 0) {
        info.ExpandY();
        SampleOffsets(experimental, phase, reflection, info);
        return;
    }
    // The sampling runs on the whole grid, in the thread's own array (all
    // zeros between uses) holding the record's earlier samples, as a record
    // of its own would; then only the stretch between the outermost samples
    // other than +0 is kept, and the array is cleared again.
    static thread_local std::vector<double> whole;
    if (whole.size() != static_cast<std::size_t>(n)) whole.assign(static_cast<std::size_t>(n), 0.0);
    const std::int32_t c = n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1;
    std::int32_t lo = c;
    std::int32_t hi = c;
    if (info.IsWindowed() && info.GridLength == n) {
        const auto low = static_cast<std::int32_t>(info.YLow());
        const auto high = static_cast<std::int32_t>(info.YHigh());
        if (info.YMirrored) {
            for (std::int32_t k = 0; k <= high - info.YFirst; ++k)
                whole[static_cast<std::size_t>(info.YFirst + k)] = whole[static_cast<std::size_t>(info.YFirst - k)] =
                    info.Y[static_cast<std::size_t>(k)];
        } else {
            std::copy(info.Y.begin(), info.Y.end(), whole.begin() + low);
        }
        if (high < n - 1) whole.back() = info.YLast;
        lo = std::min(lo, low);
        hi = std::max(hi, high);
    } else if (!info.IsWindowed() && info.Y.size() == static_cast<std::size_t>(n)) {
        std::copy(info.Y.begin(), info.Y.end(), whole.begin());
        lo = 0;
        hi = n - 1;
    }
    std::swap(info.Y, whole);
    info.GridLength = -1;
    info.YMirrored = false;
    const auto [from, to] = SampleOffsets(experimental, phase, reflection, info);
    lo = std::min(lo, from);
    hi = std::max(hi, to);
    const std::vector<double>& y = info.Y;
    const auto positiveZero = [&](std::int32_t k) {
        const double v = y[static_cast<std::size_t>(k)];
        return v == 0.0 && !std::signbit(v);
    };
    std::int32_t first = lo;
    while (first < c && positiveZero(first)) ++first;
    std::int32_t last = hi;
    while (last > c && positiveZero(last)) --last;
    // A symmetric stretch whose halves are equal to the last bit keeps one.
    const auto bits = [&](std::int32_t k) { return std::bit_cast<std::uint64_t>(y[static_cast<std::size_t>(k)]); };
    bool mirrored = c - first == last - c;
    for (std::int32_t k = 1; mirrored && k <= last - c; ++k) mirrored = bits(c - k) == bits(c + k);
    const std::int32_t start = mirrored ? c : first;
    whole.assign(y.begin() + start, y.begin() + last + 1);
    // A record that held the whole grid before gives that room back.
    if (whole.capacity() > 2 * whole.size()) whole.shrink_to_fit();
    const double end = y.back();
    std::fill(info.Y.begin() + lo, info.Y.begin() + hi + 1, 0.0);
    info.Y.back() = 0.0;
    std::swap(info.Y, whole);
    info.YMirrored = mirrored;
    info.YFirst = start;
    info.GridLength = n;
    info.YLast = last < n - 1 ? end : 0.0;
}

void ProfileBase::CalculeProfileNCRun(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                      const CarrierReflection* reflection, const ProfileInfo& info,
                                      std::span<const double> dx, std::span<double> out) const
{
    for (std::size_t k = 0; k < dx.size(); ++k) out[k] = CalculeProfileNC(experimental, phase, reflection, info, dx[k]);
}

std::pair<std::int32_t, std::int32_t> ProfileBase::SampleOffsets(const CarrierExperimental& experimental,
                                                                 const CarrierPhase* phase,
                                                                 CarrierReflection* reflection,
                                                                 ProfileInfo& info) const
{
    const NumericalEvaluation raised(reflection);
    CalculeIntensity(experimental, phase, reflection, info);
    const double cutoff = experimental.Cutoff;
    const double height = info.Height;
    double threshold = 0.0;
    if (get_IsCutoff() && !get_IsFPA())
        threshold = std::isnan(height) || height == 1.0 || std::isinf(height) ? cutoff : cutoff * height;

    const std::vector<double>& grid = experimental.OffsetGrid;
    const auto n = static_cast<std::int32_t>(grid.size());
    std::vector<double>& y = info.Y;
    Fit(y, grid.size());
    info.YGrid = SampleGrid::NumericalConvolution;
    if (n == 0) return {0, -1};
    const std::int32_t c = n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1;
    const auto value = [&](std::int32_t k) {
        return CalculeProfileNC(experimental, phase, reflection, info, grid[static_cast<std::size_t>(k)]);
    };
    const auto at = [&](std::int32_t k) -> double& { return y[static_cast<std::size_t>(k)]; };
    const bool mirrored = get_IsSymmetric() && info.Asymmetry == 0.0;
    // Under held extents a cutoff term is sampled over the whole grid: the
    // sides of a derivative then convolve and draw the same samples, however
    // far the displaced profile lies above its cutoff.
    const bool stops = get_IsFPA() || (get_IsCutoff() && !experimental.HoldExtents);

    at(c) = value(c);
    std::int32_t stoppedAt = -1;
    // The offsets out from the centre in runs on either side, from a few
    // points to at most Longest, so that a peak that stops early is not
    // sampled far beyond its stop; only the samples up to the stop are kept.
    constexpr std::int32_t Longest = 64;
    std::array<double, Longest> leftRun;
    std::array<double, Longest> rightRun;
    const auto run = [&](std::int32_t first, std::int32_t count, std::array<double, Longest>& out) {
        CalculeProfileNCRun(experimental, phase, reflection, info,
                            std::span<const double>(grid).subspan(static_cast<std::size_t>(first),
                                                                  static_cast<std::size_t>(count)),
                            std::span<double>(out.data(), static_cast<std::size_t>(count)));
    };
    for (std::int32_t k0 = 1, length = 8; k0 <= c && stoppedAt < 0;
         k0 += length, length = std::min(2 * length, Longest)) {
        const std::int32_t count = std::min(length, c - k0 + 1);
        // leftRun[t] is at c − (k0 + count − 1) + t, rightRun[t] at c + k0 + t.
        run(c - k0 - count + 1, count, leftRun);
        if (!mirrored) run(c + k0, count, rightRun);
        // The offsets k0 … k0 + kept − 1 are kept: up to the first where both
        // sides are at or below the threshold.
        std::int32_t kept = count;
        const auto leftAt = [&](std::int32_t t) { return leftRun[static_cast<std::size_t>(count - 1 - t)]; };
        // A run stops only where its left side does: most runs, nearer the
        // centre, are passed over by one look at that side.
        if (stops && AnyAtOrBelow(leftRun.data(), static_cast<std::size_t>(count), threshold)) {
            for (std::int32_t t = 0; t < count; ++t) {
                if (leftAt(t) <= threshold && (mirrored || rightRun[static_cast<std::size_t>(t)] <= threshold)) {
                    kept = t + 1;
                    stoppedAt = k0 + t;
                    break;
                }
            }
        }
        const double* leftKept = leftRun.data() + (count - kept);
        std::copy(leftKept, leftKept + kept, y.begin() + (c - k0 - kept + 1));
        if (mirrored)
            CopyReversed(leftKept, static_cast<std::size_t>(kept), y.data() + (c + k0));
        else
            std::copy(rightRun.data(), rightRun.data() + kept, y.begin() + (c + k0));
    }
    at(n - 1) = value(n - 1);
    if (n > 1 && MaySampleBadly(info, grid, c)) {
        const std::int32_t reach = stoppedAt >= 0 ? stoppedAt : c;
        KeepSampledArea(info, grid, 0.0, std::max(c - reach, 0), std::min(c + reach, n - 1));
    }
    if (stoppedAt >= 0) {
        for (std::int32_t k = stoppedAt + 1;; ++k) {
            const std::int32_t left = c - k;
            const std::int32_t right = c + k;
            if (left < 0 && right >= n) break;
            const bool leftZero = left < 0 || at(left) == 0.0;
            const bool rightZero = right >= n || at(right) == 0.0;
            if (k > stoppedAt + 1 && leftZero && rightZero) break;
            if (left >= 0) at(left) = 0.0;
            if (right < n) at(right) = 0.0;
        }
    }

    CalculeArea(experimental, phase, reflection, info);
    CalculeBeta(experimental, phase, reflection, info);
    CalculeFwhm(experimental, phase, reflection, info);
    const std::int32_t reach = stoppedAt >= 0 ? stoppedAt : c;
    return {std::max(c - reach, 0), std::min(c + reach, n - 1)};
}

void ProfileBase::CalculeYFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    const std::vector<double>& s = experimental.SGrid;
    const std::size_t n = s.size();
    info.YFT.Resize(n);
    if (n == 0) return;
    TransformValues& f = info.YFT;

    const Space space = get_SpaceToCalcule();
    if (get_CanFFTSpace() && space != EnumeratorProperty::Numerical) {
        const std::vector<double>& L = experimental.FourierGrid;
        const bool mirrored = get_IsSymmetric() && info.Asymmetry == 0.0;
        f[0] = CalculeProfileFT(experimental, phase, reflection, info, L[0]);
        for (std::size_t i = 1; i < n / 2; ++i) {
            f[i] = CalculeProfileFT(experimental, phase, reflection, info, L[i]);
            f[n - i] = mirrored ? f[i] : std::conj(f[i]);
        }
        if (n > 1) f[n / 2] = CalculeProfileFT(experimental, phase, reflection, info, std::fabs(L[n / 2]));
        return;
    }

    CalculeIntensity(experimental, phase, reflection, info);
    for (std::size_t i = 0; i < n; ++i)
        f[i] = {CalculeProfileNC(experimental, phase, reflection, info, s[i] * info.DS2X), 0.0};
    Math::RadixTwoPlan::ForSize(n).Transform(f.span(), false);
}

}  // namespace Dovrakel::Objects::Profiles
