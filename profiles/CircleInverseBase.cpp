// The circle and inverse shapes: kernels singular at the peak, and their
// convolution on the numerical-convolution grid. A width within the grid
// step at the peak only moves the profile by the kernel's centroid; a wider
// one is integrated step by step: the profile is linear between its grid
// points and each step is integrated exactly against the kernel's closed
// form. (Taking the kernel as linear between its samples instead over-weights
// the steep part near the singularity and moves the centroid too far.)

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierExperimental.h"
#include "profiles/FPABase.h"
#include "profiles/FPAWalk.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;

// dx lies in the kernel's range between 0 (excluded) and h.
bool InKernel(double dx, double h)
{
    return dx != 0.0 && (dx > 0.0) == (h > 0.0) && std::fabs(dx) <= std::fabs(h);
}

}  // namespace

void CircleInverseBase::CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                  const CarrierReflection*, ProfileInfo& info, const DrawnExtent*) const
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

void CircleInverseBase::StepWeights(double delta, double absH, std::int32_t maxSteps,
                                    std::vector<double>& weights) const
{
    // Step k runs from t0 = kδ to t1 = min((k + 1)δ, |H|); over it the profile
    // is linear between its points k and k + 1 steps into the kernel, so the
    // step gives A0 − B to the near point and B to the far one, with A0 the
    // kernel's area over the step and B its first moment about t0, over δ.
    weights.assign(1, 0.0);
    double area0 = 0.0;
    double moment0 = 0.0;
    for (std::int32_t k = 0; k < maxSteps; ++k) {
        const double t0 = k * delta;
        if (t0 >= absH) break;
        const double t1 = std::min(t0 + delta, absH);
        double area1 = 0.0;
        double moment1 = 0.0;
        KernelIntegrals(t1, absH, area1, moment1);
        const double area = area1 - area0;
        const double far = (moment1 - moment0 - t0 * area) / delta;
        weights.back() += area - far;
        weights.push_back(far);
        area0 = area1;
        moment0 = moment1;
    }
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
        FPAWalk::Walks(mainInfo.YWork, m, MethodsShared::GridWalkCutoff(experimental), {1, size - 1, false},
                       [&](std::int32_t i) { return At(y, i) * (1.0 - f) + At(y, i - 1) * f; });
    } else {
        FPAWalk::Walks(mainInfo.YWork, m, MethodsShared::GridWalkCutoff(experimental), {0, size - 2, false},
                       [&](std::int32_t i) { return At(y, i) * (1.0 - f) + At(y, i + 1) * f; });
    }
}

void CircleInverseBase::Case2G(const CarrierExperimental& experimental, ProfileInfo& info,
                               ProfileInfo& mainInfo) const
{
    const double h = info.H;
    if (IsStopped() || !std::isfinite(h)) return;
    const std::vector<double>& y = mainInfo.Y;
    const auto size = static_cast<std::int32_t>(y.size());
    const std::int32_t m = (size - 1) / 2;
    const double delta = experimental.CarrierToCalcule.meanStep;
    if (!(delta > 0.0)) return;

    // The weight of the profile point j steps into the kernel; steps beyond
    // the grid meet only zeros.
    std::vector<double>& weights = info.ExtraValues;
    StepWeights(delta, std::fabs(h), m + 1, weights);
    const auto count = static_cast<std::int32_t>(weights.size());
    const std::int32_t side = h > 0.0 ? -1 : 1;
    FPAWalk::Walks(mainInfo.YWork, m, MethodsShared::GridWalkCutoff(experimental), {0, size - 1, true}, [&](std::int32_t i) {
        double value = 0.0;
        for (std::int32_t j = 0; j < count; ++j)
            value += weights[static_cast<std::size_t>(j)] * FPAWalk::At(y, i + side * j);
        return value;
    });
}

// ---- CircleBase ----

double CircleBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                    const ProfileInfo& info, double dx) const
{
    const double h = info.H;
    return InKernel(dx, h) ? (std::sqrt(h / dx) - 1.0) / std::fabs(h) : 0.0;
}

void CircleBase::KernelIntegrals(double t, double absH, double& area, double& moment) const
{
    // ∫₀ᵗ (√(|H|/u) − 1)/|H| du and ∫₀ᵗ u·(√(|H|/u) − 1)/|H| du.
    const double root = std::sqrt(absH * t);
    area = (2.0 * root - t) / absH;
    moment = t * (2.0 / 3.0 * root - t / 2.0) / absH;
}

// ---- InverseBase ----

double InverseBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                     const ProfileInfo& info, double dx) const
{
    const double h = info.H;
    return InKernel(dx, h) ? 1.0 / (2.0 * std::sqrt(h * dx)) : 0.0;
}

void InverseBase::KernelIntegrals(double t, double absH, double& area, double& moment) const
{
    // ∫₀ᵗ du/(2√(|H|u)) and ∫₀ᵗ u du/(2√(|H|u)).
    area = std::sqrt(t / absH);
    moment = t * area / 3.0;
}

}  // namespace Dovrakel::Objects::Profiles
