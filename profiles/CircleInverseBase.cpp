// The circle and inverse shapes: kernels singular at the peak, and their
// convolution on the numerical-convolution grid. A width within the grid
// step at the peak only moves the profile by the kernel's centroid; a wider
// one is integrated step by step, the profile and the sampled kernel taken
// as linear over each interior step, the singular first step and the
// partial last step integrated in closed form.

#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "language/math/GeneralMethods.h"
#include "profiles/FPABase.h"
#include "profiles/FPAWalk.h"

namespace Dovrakel::Objects::Profiles {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// dx lies in the kernel's range between 0 (excluded) and h.
bool InKernel(double dx, double h)
{
    return dx != 0.0 && (dx > 0.0) == (h > 0.0) && std::fabs(dx) <= std::fabs(h);
}

}  // namespace

void CircleInverseBase::CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                  const CarrierReflection*, ProfileInfo& info) const
{
    DrawKernelOnConvolutionGrid(experimental, phase, info);
}

double CircleInverseBase::CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                         const CarrierReflection* reflection, const ProfileInfo& info,
                                         double x) const
{
    return CalculeProfileNC(experimental, phase, reflection, info, x);
}

void CircleInverseBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                         ProfileInfo& info) const
{
    info.Height = std::numeric_limits<double>::infinity();
}

double CircleInverseBase::j1n(double, double, double) const { return NaN; }
double CircleInverseBase::j3n(double, double, double, const double*) const { return NaN; }
double CircleInverseBase::j1p(double, double, double) const { return NaN; }
double CircleInverseBase::j3p(double, double, double, const double*) const { return NaN; }

double CircleInverseBase::j2p(double delta, const std::vector<double>& G, const std::vector<double>& Y,
                              std::int32_t n, std::int32_t M, std::int32_t i)
{
    const auto kernelSize = static_cast<std::int32_t>(G.size());
    double sum = 0.0;
    for (std::int32_t k = 1; k <= n - 1 && k < i - 1 && M + k + 1 < kernelSize; ++k) {
        const double g0 = G[static_cast<std::size_t>(M + k)];
        const double g1 = G[static_cast<std::size_t>(M + k + 1)];
        sum += FPAWalk::At(Y, i - k - 1) * (g0 + 2.0 * g1) + FPAWalk::At(Y, i - k) * (2.0 * g0 + g1);
    }
    return delta / 6.0 * sum;
}

double CircleInverseBase::j2n(double delta, const std::vector<double>& G, const std::vector<double>& Y,
                              std::int32_t n, std::int32_t M, std::int32_t i)
{
    const auto size = static_cast<std::int32_t>(Y.size());
    double sum = 0.0;
    for (std::int32_t k = 2; k <= n && i + k < size && M - k >= 0; ++k) {
        const double g0 = G[static_cast<std::size_t>(M - k)];
        const double g1 = G[static_cast<std::size_t>(M - k + 1)];
        sum += FPAWalk::At(Y, i + k - 1) * (g0 + 2.0 * g1) + FPAWalk::At(Y, i + k) * (2.0 * g0 + g1);
    }
    return delta / 6.0 * sum;
}

void CircleInverseBase::NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info,
                                             ProfileInfo& mainInfo, bool keep) const
{
    if (IsStopped()) return;
    if (!std::isfinite(info.H)) {
        // Left as it was, the peak keeps a profile; the error stops the run
        // (or, in a refinement, the variables behind the width).
        const auto nodes = GetNodesFromParameters(ParameterCount());
        if (pools() != nullptr)
            pools()->AddErrorNode(TerminalLevel(), Line(), 2210, ClassName(), "FWHM of " + info.PeakToString(),
                                  nodes ? &*nodes : nullptr, false);
        return;
    }
    if (mainInfo.Y.empty()) return;
    FPAWalk::PrepareWork(mainInfo, mainInfo.Y.size());
    if (std::fabs(info.H) <= mainInfo.Step)
        Case1G(experimental, info, mainInfo);
    else
        Case2G(experimental, info, mainInfo);
    FPAWalk::Finish(mainInfo, keep);
}

void CircleInverseBase::Case1G(const CarrierExperimental& experimental, const ProfileInfo& info,
                               ProfileInfo& mainInfo) const
{
    const std::vector<double>& y = mainInfo.Y;
    const auto size = static_cast<std::int32_t>(y.size());
    const std::int32_t m = (size - 1) / 2;
    const double h = info.H;
    // The fraction of a step by which the kernel's centroid moves the profile.
    const double f = std::fabs(h) / (CentroidDivisor() * experimental.CarrierToCalcule.meanStep);
    using FPAWalk::At;
    if (h > 0.0) {
        FPAWalk::Walks(mainInfo.YWork, m, experimental.Cutoff, {1, size - 1, false},
                       [&](std::int32_t i) { return At(y, i) * (1.0 - f) + At(y, i - 1) * f; });
    } else {
        FPAWalk::Walks(mainInfo.YWork, m, experimental.Cutoff, {0, size - 2, false},
                       [&](std::int32_t i) { return At(y, i) * (1.0 - f) + At(y, i + 1) * f; });
    }
}

void CircleInverseBase::Case2G(const CarrierExperimental& experimental, const ProfileInfo& info,
                               ProfileInfo& mainInfo) const
{
    const double h = info.H;
    if (IsStopped() || !std::isfinite(h)) return;
    const std::vector<double>& y = mainInfo.Y;
    const std::vector<double>& g = info.Y;
    const std::vector<double>& grid = experimental.OffsetGrid;
    const auto size = static_cast<std::int32_t>(y.size());
    const std::int32_t m = (size - 1) / 2;
    if (grid.size() != y.size() || g.size() != y.size()) return;
    const double delta = experimental.CarrierToCalcule.meanStep;
    const double absH = std::fabs(h);
    const double s = std::sqrt(std::fabs(delta / h));

    // Whole grid steps inside |H|, within the grid.
    int index = m;
    Math::GeneralMethods::GetIndexX(grid, h, index);
    if (h < 0.0 && grid[static_cast<std::size_t>(index)] < h && index < size - 1) ++index;
    const std::int32_t n = std::abs(index - m);
    const double r = absH - n * delta;
    double W[4];
    LastStepWeights(r, delta, absH, W);
    const double ge = h > 0.0 ? FPAWalk::At(g, m + n) : FPAWalk::At(g, m - n);

    using FPAWalk::At;
    if (h > 0.0) {
        FPAWalk::Walks(mainInfo.YWork, m, experimental.Cutoff, {0, size - 1, true}, [&](std::int32_t i) {
            return j1p(At(y, i), At(y, i - 1), s) + j2p(delta, g, y, n, m, i) +
                   j3p(ge, At(y, i - n), At(y, i - n - 1), W);
        });
    } else {
        FPAWalk::Walks(mainInfo.YWork, m, experimental.Cutoff, {0, size - 1, true}, [&](std::int32_t i) {
            return j1n(At(y, i), At(y, i + 1), s) + j2n(delta, g, y, n, m, i) +
                   j3n(ge, At(y, i + n), At(y, i + n + 1), W);
        });
    }
}

// ---- CircleBase ----

double CircleBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                    const ProfileInfo& info, double dx) const
{
    const double h = info.H;
    return InKernel(dx, h) ? (std::sqrt(h / dx) - 1.0) / std::fabs(h) : 0.0;
}

double CircleBase::j1n(double Y0, double Y1, double s) const
{
    return Y0 * s * (4.0 / 3.0 - s / 2.0) + Y1 * s * (2.0 / 3.0 - s / 2.0);
}

double CircleBase::j3n(double ge, double near, double far, const double* W) const
{
    return ge * (near * W[0] + far * W[1]);
}

void CircleBase::LastStepWeights(double r, double delta, double, double* W) const
{
    W[0] = r * (3.0 * delta - r) / (6.0 * delta);
    W[1] = r * r / (6.0 * delta);
}

// ---- InverseBase ----

double InverseBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                     const ProfileInfo& info, double dx) const
{
    const double h = info.H;
    return InKernel(dx, h) ? 1.0 / (2.0 * std::sqrt(h * dx)) : 0.0;
}

double InverseBase::j1n(double Y0, double Y1, double s) const { return s / 3.0 * (2.0 * Y0 + Y1); }

double InverseBase::j3n(double ge, double near, double far, const double* W) const
{
    return near * (W[0] * ge + W[1]) + far * (W[2] * ge + W[3]);
}

void InverseBase::LastStepWeights(double r, double delta, double absH, double* W) const
{
    W[0] = r * (3.0 * delta - r) / (6.0 * delta);
    W[1] = r * (3.0 * delta - 2.0 * r) / (12.0 * delta * absH);
    W[2] = r * r / (6.0 * delta);
    W[3] = r * r / (6.0 * delta * absH);
}

}  // namespace Dovrakel::Objects::Profiles
