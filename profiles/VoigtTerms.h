#pragma once
// The Voigt terms: the convolution of a Gaussian and a Lorentzian, evaluated
// in Fourier space only, as the product of their transforms
//   F(L) = exp(−π²/(4 ln 2) (H_Gs L)² − π H_Ls |L|),
// H_Gs and H_Ls the two widths in reciprocal units. The script classes give
// the widths per peak (ShapeValues = (H_G, H_L), degrees 2θ):
//   VOIGT fwhmG fwhmL                      H_G, H_L as given (H and η are left to the
//                                          pipeline's Voigt sum)
//   VOIGT gU gV gW gP lX lY                H_G by the Caglioti law, H_L = lX tan θ +
//                                          lY/cos θ; H and η of their Thompson–Cox–
//                                          Hastings combination (J. Appl. Cryst.
//                                          20 (1987) 79–83)
//   VOIGT vU vV vW vP eta0 eta1 eta2       H by the Caglioti law, η = eta0 + eta1 θ +
//                                          eta2 θ² (θ in degrees), split by SplitWidths
//   VOIGTWAVELENGTH lambda fwhmLambda eta  H by the line's spectral width, split by SplitWidths
// Area and integral breadth have no closed form here: the pipeline measures
// them on the sampled peak.

#include <array>
#include <string_view>

#include "profiles/BellBase.h"

namespace Dovrakel::Objects::Profiles {

class VoigtBase : public BellBase {
public:
    // (H_G, H_L) of a Voigt of FWHM H with H_G/H_L = (1 − η)/η, inverting the
    // Olivero–Longbothum width H = 0.5346 H_L + √(0.2165975 H_L² + H_G²).
    static std::array<double, 2> SplitWidths(double h, double eta);

    bool get_CanRealSpace() const override { return false; }
    bool get_CanFFTSpace() const override { return true; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override { return true; }
    Space get_SpaceDefault() const override { return EnumeratorProperty::FFT; }
    // A Voigt term takes no child, SPLIT included.
    bool ProcessChildren(const Dovrakel::ObjectFields&) override { return false; }

    // No real-space shape: NaN.
    double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileInfo& info, double x) const override;
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // ShapeValuesS, the two widths in reciprocal units.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Beta = NaN and Fwhm = H; no height.
    void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeArea(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;

protected:
    // H and η into the record and their split into ShapeValues.
    static void SetWidths(ProfileInfo& info, double h, double eta);
};

class Voigt final : public VoigtBase {
public:
    static constexpr std::string_view Keyword = "VOIGT";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

class VoigtWavelength final : public VoigtBase {
public:
    static constexpr std::string_view Keyword = "VOIGTWAVELENGTH";

    const DependenceMask& Dependences() const override { return DependencesDefaultMask; }
    const SignatureTable* ParametersType() const override { return WavelengthTypes(true); }
    const IdentifierTable* ParametersIdentifier() const override { return WavelengthIdentifiers(true); }
    const ParameterTable<BoundEntry>* ParameterMin() const override { return WavelengthMin(true); }
    const ParameterTable<BoundEntry>* ParameterMax() const override { return WavelengthMax(); }

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

}  // namespace Dovrakel::Objects::Profiles
