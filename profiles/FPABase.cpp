// The aberration root and the box and exponential shapes: kernels,
// transforms and their numerical convolutions.

#include "profiles/FPABase.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "profiles/FPAWalk.h"
#include "profiles/ProfileMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
constexpr double Pi = 3.141592653589793;
using Plinthos::DegToRad;

// λ of the record's line; NaN when the line is not there.
double Wavelength(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    // A negative index becomes a huge unsigned number here, but the sign test below rejects it
    // before k is used. The bounds, null and empty tests must stay in that order, since each one
    // guards the access made by the next.
    const auto k = static_cast<std::size_t>(info.RadiationIndex);
    if (info.RadiationIndex < 0 || k >= experimental.Radiations.size() || !experimental.Radiations[k] ||
        experimental.Radiations[k]->Values.empty())
        return NaN;
    return experimental.Radiations[k]->Values[0];
}

}  // namespace

// ---- FPABase ----

void FPABase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                               ProfileInfo& info) const
{
    // The root has no closed form for the height, so NaN marks it as unknown, as it does for Beta
    // and Fwhm below; BoxBase replaces all three with values from H.
    info.Height = NaN;
}

void FPABase::CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    // The kernels are densities: the box is 1/H high over a width of H, so its area is 1 whatever
    // the width.
    info.Area = 1.0;
}

void FPABase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    info.Beta = NaN;
}

void FPABase::CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    info.Fwhm = NaN;
}

bool FPABase::IsStopped() const
{
    // Either source of cancellation stops the work; pools() may be null, in which case only the
    // term's own flag counts.
    return IsCancelled() || (pools() != nullptr && pools()->get_isCancelOptimiation());
}

std::size_t FPABase::ParameterCount() const { return Parameters ? Parameters->size() : 0; }

void FPABase::DrawKernelOnConvolutionGrid(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                          ProfileInfo& info) const
{
    if (IsCancelled()) return;
    getCenter(experimental, info);
    // The kernels read only the record, so no reflection context is needed here.
    CalculeYNC(experimental, phase, nullptr, info);
    // Has to follow CalculeYNC, because the area is summed from the Y just drawn. It replaces any
    // nominal area of 1 by what the kernel really has on this grid.
    info.Area = ProfileMethods::CalculeNumericArea(info.Y, experimental.OffsetGrid, NaN);
}

// ---- BoxBase ----

double BoxBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                               const ProfileInfo& info, double x) const
{
    const double h = info.H;
    // Both edges are excluded: with X = 30 and H = 0.2 the value is 5 strictly between 29.9 and
    // 30.1 and 0 at the edges. When H is zero no x passes the test, so the division is not
    // reached.
    return info.X - h / 2.0 < x && x < info.X + h / 2.0 ? 1.0 / h : 0.0;
}

double BoxBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 const ProfileInfo& info, double dx) const
{
    const double h = info.H;
    return -h / 2.0 < dx && dx < h / 2.0 ? 1.0 / h : 0.0;
}

ProfileBase::Complex BoxBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                               const CarrierReflection*, const ProfileInfo& info, double L) const
{
    // The limit of sin(a)/a, taken separately because a = 0 would give 0/0.
    if (L == 0.0) return {1.0, 0.0};
    const double a = Pi * L * info.HS;
    return {std::sin(a) / a, 0.0};
}

void BoxBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                        ProfileInfo& info) const
{
    if (experimental.Radiations.empty()) return;
    // The width of the box in 2·sin θ/λ, exact rather than linearised: the edges X ± H/2 lie at θ
    // ± H/4, and the difference of their sines is 2·cos θ·sin(H/4). A NaN wavelength makes HS NaN.
    info.HS =
        4.0 * std::cos(info.X / 2.0 * DegToRad) * std::sin(info.H / 4.0 * DegToRad) / Wavelength(experimental, info);
}

void BoxBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                               ProfileInfo& info) const
{
    info.Height = 1.0 / info.H;
}

void BoxBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    // Integral breadth is area over height, here 1 / (1/H).
    info.Beta = info.H;
}

void BoxBase::CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    info.Fwhm = info.H;
}

double BoxBase::CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const
{
    const double h = info.H;
    if (!(h > 0.0) || std::isinf(h)) return NaN;
    // Length of the overlap of [u1, u2] with the box, both measured from the peak. For h = 0.2, u1
    // = 0 and u2 = 0.5 it is 0.1, so half the area is returned; intervals that miss the box give a
    // negative length and hence 0.
    const double inside = std::min(u2, h / 2.0) - std::max(u1, -h / 2.0);
    return inside > 0.0 ? inside / h : 0.0;
}

void BoxBase::NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info,
                                   ProfileInfo& mainInfo, bool keep) const
{
    const double h = info.H;
    // The negated comparison also turns away a NaN width, which h <= 0.0 would let through.
    if (IsStopped() || !(h > 0.0) || std::isinf(h)) return;
    const std::vector<double>& y = mainInfo.Y;
    const auto size = static_cast<std::int32_t>(y.size());
    if (size == 0) return;
    const std::int32_t m = (size - 1) / 2;
    std::vector<double>& work = FPAWalk::PrepareWork(mainInfo, y.size());

    const double delta = experimental.CarrierToCalcule.meanStep;
    if (!(delta > 0.0)) return;
    // Half the box width in grid steps; n keeps its whole steps and b the remaining fraction.
    // Limiting f to the grid size before the cast keeps the conversion to int32 in range.
    const double f = h / (2.0 * delta);
    // Wider than the grid the box takes in every point alike.
    const auto n = static_cast<std::int32_t>(std::min(f, static_cast<double>(size)));
    const double b = f - n;
    // The trapezoid rule over the whole steps, corrected at each end by the
    // exact integral of the linear profile over the partial step of b: a
    // constant profile stays constant for every width.
    const double u = -(b * b + (1.0 - 2.0 * b));
    const double v = b * b;
    // For h = 0.05 and delta = 0.02: f = 1.25, n = 1, b = 0.25, u = −0.5625, v = 0.0625. The
    // weights are 1 at the centre, 0.71875 at ±1 and 0.03125 at ±2, in total 2.5 = 2f, which this
    // scale of 0.4 brings to 1.
    const double scale = delta / h;
    // Each new value needs old neighbours on both sides, so it is computed from y and the results
    // are collected in work.
    const auto value = [&](std::int32_t i) {
        double s = 0.0;
        const std::int32_t first = std::max(i - n, 0);
        const std::int32_t last = std::min(i + n, size - 1);
        for (std::int32_t j = first; j <= last; ++j) s += y[static_cast<std::size_t>(j)];
        using FPAWalk::At;
        // The sum above gave both end points full weight; u takes back (1 − b)²/2 from each and v
        // adds b²/2 to the points one step further out. These indices can lie off the grid, so
        // they go through At and not a plain subscript.
        const double e = ((At(y, i + n) + At(y, i - n)) * u + (At(y, i + n + 1) + At(y, i - n - 1)) * v) * 0.5;
        return scale * (s + e);
    };
    FPAWalk::Walks(work, m, MethodsShared::GridWalkCutoff(experimental), {0, size - 1, false}, value);
    FPAWalk::Finish(mainInfo, keep);
}

// ---- ExponentialBase ----

double ExponentialBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*,
                                         const CarrierReflection*, const ProfileInfo& info, double dx) const
{
    if (info.ShapeValues.size() < 2) return 0.0;
    const double w = info.ShapeValues[0];
    const double c = info.ShapeValues[1];
    // The sign of w selects the side: positive decays to the left of the peak, negative to the
    // right. The peak itself belongs to both.
    const bool onItsSide = (w > 0.0 && dx < 0.0) || (w < 0.0 && dx > 0.0) || dx == 0.0;
    if (!onItsSide || !(std::fabs(dx) < std::fabs(c))) return 0.0;
    // Dividing by |w|·(1 − exp(c/w)) gives unit area over the cut range, provided c has the
    // opposite sign to w. With w = 0.1 and c = −0.1 the value is about 15.82 at the peak and 9.60
    // at dx = −0.05.
    return std::exp(dx / w) / (std::fabs(w) * (1.0 - std::exp(c / w)));
}

ProfileBase::Complex ExponentialBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                       const CarrierReflection*, const ProfileInfo& info,
                                                       double L) const
{
    if (info.ShapeValuesS.size() < 2) return {NaN, NaN};
    const double b = info.ShapeValuesS[0];
    const double a = info.ShapeValuesS[1];
    // The scale factor from CalculeHS cancels in a / b, so e equals exp(c/w), the relative height
    // of the kernel at its cut.
    const double e = std::exp(a / b);
    if (L == 0.0) return {1.0 - e, 0.0};
    const double bl = L * b;
    const double d = bl * bl + 1.0;
    const double cosine = std::cos(a * L);
    const double sine = std::sin(a * L);
    return {-(e * (cosine + bl * sine) - 1.0) / d, -(bl + e * (sine - bl * cosine)) / d};
}

void ExponentialBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*,
                                const CarrierReflection*, ProfileInfo& info) const
{
    if (experimental.Radiations.empty()) return;
    if (info.ShapeValuesS.size() != 2) info.ShapeValuesS.assign(2, 0.0);
    // A 2θ distance at the peak in reciprocal units, times the −2π of the
    // transform's exponent.
    const double factor = -2.0 * Pi * std::cos(info.X / 2.0 * DegToRad) * Pi / (180.0 * Wavelength(experimental, info));
    // A missing shape value becomes NaN, so it shows in the transform and is not taken for zero.
    for (std::size_t k = 0; k < 2; ++k)
        info.ShapeValuesS[k] = k < info.ShapeValues.size() ? info.ShapeValues[k] * factor : NaN;
}

void ExponentialBase::CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                const CarrierReflection*, ProfileInfo& info, const DrawnExtent*) const
{
    // NumericalConvolution reads the kernel from info.Y, so this drawing must come first.
    DrawKernelOnConvolutionGrid(experimental, phase, info);
}

void ExponentialBase::NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info,
                                           ProfileInfo& mainInfo, bool keep) const
{
    if (IsStopped() || info.ShapeValues.size() < 2) return;
    const double w = info.ShapeValues[0];
    const double c = info.ShapeValues[1];
    if (!std::isfinite(w)) return;
    const std::vector<double>& y = mainInfo.Y;
    const std::vector<double>& g = info.Y;
    const auto size = static_cast<std::int32_t>(y.size());
    if (size == 0) return;
    // The middle point serves as index of the profile's centre and as the kernel's peak, so both
    // must be drawn on the same grid.
    const std::int32_t m = (size - 1) / 2;
    const auto kernelSize = static_cast<std::int32_t>(g.size());
    std::vector<double>& work = FPAWalk::PrepareWork(mainInfo, y.size());

    const double delta = experimental.CarrierToCalcule.meanStep;
    if (!(delta > 0.0)) return;
    // Steps the kernel reaches into (a NaN cut reaches none).
    const double reach = std::fabs(c / delta);
    // With c = −0.05 and delta = 0.02 the reach of 2.5 gives 3 steps. The cap at size + 1 keeps
    // the cast in range even for an infinite cut.
    const std::int32_t steps = reach >= 0.0 ? static_cast<std::int32_t>(std::min(std::ceil(reach), size + 1.0)) : 0;
    // Exact integral over one grid cell of the decaying kernel times a profile
    // linear over the cell: A weighs the near end, B the far end.
    const double aw = std::fabs(w);
    const double q = aw / delta;
    const double e = std::exp(-delta / aw);
    // From integrating exp(−t/|w|) times 1 − t/delta (A) or t/delta (B) over one cell. Together
    // they make |w|·(1 − e), the integral of the bare decay; for |w| = delta = 0.1, A ≈ 0.0368 and
    // B ≈ 0.0264.
    const double A = aw * (1.0 - q + q * e);
    const double B = aw * (q - (q + 1.0) * e);

    if (w > 0.0) {
        // Kernel left of the peak: the profile to the right is pulled in.
        const auto value = [&](std::int32_t i) {
            double s0 = 0.0;
            double s1 = 0.0;
            // Cell k lies between points i + k and i + k + 1, and the loop ends at the first cell
            // that would leave the grid or the drawn kernel.
            for (std::int32_t k = 0; k < steps && i + k + 1 < size && k <= m && m - k < kernelSize; ++k) {
                const double gk = g[static_cast<std::size_t>(m - k)];
                s0 += gk * y[static_cast<std::size_t>(i + k)];
                // Both sums use the kernel at the cell's near end, because the decay inside the
                // cell is already contained in A and B.
                s1 += gk * y[static_cast<std::size_t>(i + k + 1)];
            }
            return A * s0 + B * s1;
        };
        FPAWalk::Walks(work, m, MethodsShared::GridWalkCutoff(experimental), {0, size - 1, true}, value);
    } else {
        // Kernel right of the peak: the profile to the left is pulled in.
        const auto value = [&](std::int32_t i) {
            double s0 = 0.0;
            double s1 = 0.0;
            // Mirror image of the other branch: the kernel is read upwards from its peak at m and
            // the profile downwards from i, down to index 0.
            for (std::int32_t k = 0; k < steps && i - k - 1 >= 0 && i - k < size && m + k < kernelSize; ++k) {
                const double gk = g[static_cast<std::size_t>(m + k)];
                s0 += gk * y[static_cast<std::size_t>(i - k)];
                s1 += gk * y[static_cast<std::size_t>(i - k - 1)];
            }
            return A * s0 + B * s1;
        };
        FPAWalk::Walks(work, m, MethodsShared::GridWalkCutoff(experimental), {0, size - 1, true}, value);
    }
    FPAWalk::Finish(mainInfo, keep);
}

}  // namespace Dovrakel::Objects::Profiles
