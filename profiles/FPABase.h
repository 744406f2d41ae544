#pragma once
// The instrument aberration shapes: the kernels by which the fundamental-
// parameter terms distort a peak, and their numerical convolutions on the
// numerical-convolution grid (OffsetGrid, step CarrierToCalcule.meanStep).
//
//  - FPABase: the root; a term of it has no child (no SPLIT), unit area, no
//    height, breadth or FWHM of its own, and convolves the peak with itself.
//  - BoxBase: a rectangle of width H, centred. It has a transform.
//  - ExponentialBase: exp(dx/w) / (|w| (1 − exp(c/w))) on the side of the
//    peak opposite to the sign of the decay width w, cut at |dx| = |c|
//    (ShapeValues = [w, c], degrees). It has a transform.
//  - CircleBase, InverseBase (under CircleInverseBase): (√(H/dx) − 1)/|H| and
//    1/(2√(H dx)) between 0 and the signed width H, singular at the peak,
//    centroids at H/6 and H/3. No transform.
//
// The convolutions read the main record's profile Y (values outside the
// grid count as 0), evaluate it from the centre outwards until the first
// value at or below the experimental's Cutoff on each side, write the
// result into the main record's YWork (all other points 0) and copy it into
// Y unless asked to keep it there. YWork is reused while its length fits, so
// a repeated pass allocates nothing.
//
// A lone kernel that has no drawing on the data grid (exponential, circle,
// inverse) samples itself on the numerical-convolution grid instead
// (YGrid NumericalConvolution, Area the trapezoid area of the samples), and
// the peak is added from there.

#include <cstdint>

#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Profiles {

class FPABase : public ProfileBase {
public:
    bool ProcessChildren(const Dovrakel::ObjectFields&) override { return false; }

    bool get_IsFPA() const override { return true; }
    bool get_IsCutoff() const override { return true; }
    bool get_CanRealSpace() const override { return false; }
    bool get_CanFFTSpace() const override { return true; }
    bool get_HasSpecialNumConv() const override { return true; }
    bool get_IsSymmetric() const override { return false; }
    Space get_SpaceDefault() const override { return EnumeratorProperty::Numerical; }

    // Height NaN, Area 1, Beta NaN, Fwhm NaN.
    void CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const override;
    void CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;

protected:
    // The run or its optimisation is cancelled.
    bool IsStopped() const;
    // Number of parameters written on the term's line.
    std::size_t ParameterCount() const;
    // The kernel sampled on the numerical-convolution grid into the record,
    // with Area its trapezoid area: the lone-term drawing of the shapes that
    // have none on the data grid.
    void DrawKernelOnConvolutionGrid(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                     ProfileInfo& info) const;
};

class BoxBase : public FPABase {
public:
    bool get_IsSymmetric() const override { return true; }

    double CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          const ProfileInfo& info, double x) const override;
    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo& info, double dx) const override;
    Complex CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                             const ProfileInfo& info, double L) const override;
    // HS = 4 cos θ₀ sin(H/4) / λ; untouched without radiation lines.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                   ProfileInfo& info) const override;
    // Height 1/H, Beta H, Fwhm H.
    void CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    // 0: the edges of a box are steps, so its samples are always checked.
    double SampledWidth(const ProfileInfo&) const override { return 0.0; }
    // The share of the box inside [u1, u2]; NaN for a width that is not positive and finite.
    double CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const override;

    // The profile averaged over the box, the profile taken as linear between
    // grid points; a box of width 0, negative, NaN or infinite leaves it as it is.
    void NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info, ProfileInfo& mainInfo,
                              bool keep) const override;
};

class ExponentialBase : public FPABase {
public:
    bool get_IsCutoff() const override { return false; }

    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo& info, double dx) const override;
    // (1 − e^(c/w)) times the transform of the kernel in reciprocal units.
    Complex CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                             const ProfileInfo& info, double L) const override;
    // ShapeValuesS = ShapeValues in reciprocal units, scaled by −2π (the
    // transform's own variables); untouched without radiation lines.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                   ProfileInfo& info) const override;
    void CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info, const DrawnExtent*) const override;
    using ProfileBase::CalculeYc;

    // The profile convolved with the sampled kernel (the term record's Y),
    // each grid cell integrated exactly for a profile linear over the cell; a
    // NaN or infinite decay width leaves it as it is.
    void NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info, ProfileInfo& mainInfo,
                              bool keep) const override;
};

class CircleInverseBase : public FPABase {
public:
    bool get_CanRealSpace() const override { return false; }
    bool get_CanFFTSpace() const override { return false; }

    void CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info, const DrawnExtent*) const override;
    using ProfileBase::CalculeYc;
    // The kernel with x taken as the offset from the peak.
    double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileInfo& info, double x) const override;
    void CalculeHS(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                   ProfileInfo&) const override
    {
    }
    // Height +∞.
    void CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const override;

    // A width within the grid step at the peak shifts the profile by the
    // kernel's centroid (Case1G); a wider one is integrated step by step
    // (Case2G). A NaN or infinite width leaves the profile as it is and
    // records 2210 against the term's parameters.
    void NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info, ProfileInfo& mainInfo,
                              bool keep) const override;
    void Case1G(const CarrierExperimental& experimental, const ProfileInfo& info, ProfileInfo& mainInfo) const;
    // The step weights are kept in the term record's ExtraValues, so that a
    // repeated pass allocates nothing.
    void Case2G(const CarrierExperimental& experimental, ProfileInfo& info, ProfileInfo& mainInfo) const;

    // The weights of the profile points 0, 1, … steps into a kernel of width
    // |H| on a grid of step δ, at most maxSteps steps: the exact integral of
    // the kernel against a profile linear between its points.
    void StepWeights(double delta, double absH, std::int32_t maxSteps, std::vector<double>& weights) const;

protected:
    // The centroid of the kernel as a fraction of its width: 1/6 or 1/3.
    virtual double CentroidDivisor() const = 0;
    // The kernel's area ∫₀ᵗ k and first moment ∫₀ᵗ u·k(u) du from its
    // singular end to the distance t (0 ≤ t ≤ |H|).
    virtual void KernelIntegrals(double t, double absH, double& area, double& moment) const = 0;
};

class CircleBase : public CircleInverseBase {
public:
    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo& info, double dx) const override;

protected:
    double CentroidDivisor() const override { return 6.0; }
    void KernelIntegrals(double t, double absH, double& area, double& moment) const override;
};

class InverseBase : public CircleInverseBase {
public:
    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo& info, double dx) const override;

protected:
    double CentroidDivisor() const override { return 3.0; }
    void KernelIntegrals(double t, double absH, double& area, double& moment) const override;
};

}  // namespace Dovrakel::Objects::Profiles
