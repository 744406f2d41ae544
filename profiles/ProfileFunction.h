#pragma once
// User-expression peak shapes. PROFILEFUNCTION gives the shape in real space
// as an expression of the point's 2θ (X), optionally with an explicit width
// that the expression reads as FWHM and that a SPLIT child can make
// asymmetric. PROFILEFUNCTIONFT gives the Fourier transform as a real and an
// optional imaginary expression of the Fourier variable (XL).

#include "profiles/FourierSpaceTerm.h"

namespace Dovrakel::Objects::Profiles {

class ProfileFunction final : public ProfileBase {
public:
    enum ParameterIndex : std::int32_t { FunctionIndex = 0, FwhmIndex = 1 };

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<DependenceEntry>* ParameterDependences() const override;
    // A SPLIT child needs the explicit width: 1143.
    void VerifyProcess() override;
    // The SPLIT child and the explicit width; the shape is an expression of
    // the point and is evaluated only at its points.
    void PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection) override;

    bool get_IsCutoff() const override { return false; }
    bool get_CanRealSpace() const override { return true; }
    bool get_CanFFTSpace() const override { return false; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override;
    Space get_SpaceDefault() const override { return std::nullopt; }

    double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileInfo& info, double x) const override;
    double CalculeProfileNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, const ProfileInfo& info, double dx) const override;
    // H from the FWHM parameter (0 without one).
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Height at the peak, and the two side heights of a split shape.
    void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Trapezoid area of the samples over the grid they lie on.
    void CalculeArea(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeFwhm(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    // With the FWHM parameter, H must be a number above 0 (2210, 2220).
    void VerifyInfo(ProfileInfo& info) const override;

private:
    bool HasFwhm() const;
    // The shape at 2θ x, on the left (x ≤ X) or right half when split.
    double Shape(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                 const ProfileInfo& info, double x, bool left) const;
};

class ProfileFunctionFT final : public FourierSpaceTerm {
public:
    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    // Nothing is evaluated in advance: the expressions read XL, which only a
    // point of the Fourier grid gives.
    void PreCalcule(const Math::CarrierToCalcule*, const CarrierReflection*) override {}

    // (FunctionReal, FunctionImag or 0) evaluated at XL = L, every L afresh.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Height NaN: a transform has no height of its own.
    void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeArea(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
};

}  // namespace Dovrakel::Objects::Profiles
