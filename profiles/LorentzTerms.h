#pragma once
// The Lorentzian (Cauchy) terms, the Gaussian family's mirror. LorentzBase
// holds the shape: the unit-area Lorentzian of FWHM H, its two halves
// H(1 − A) and H(1 + A) wide under an asymmetry A (scaled as the Gaussian's,
// so the area stays 1), its form at an offset from the peak, its transform,
// height, reciprocal width and integral breadth. The script classes give H:
//   LORENTZ fwhmCon                       H = fwhmCon
//   LORENTZ lX lY                         H = lX tan θ + lY / cos θ
//   LORENTZWAVELENGTH lambda fwhmLambda   H = 2 (fwhmLambda/lambda) tan θ (in degrees)
// and write ShapeValues = (0, H) for the analytic sums of the pipeline.

#include <string_view>

#include "profiles/BellBase.h"

namespace Dovrakel::Objects::Profiles {

class LorentzBase : public BellBase {
public:
    // The shape depends on its record alone: a lone term is evaluated at the points.
    bool get_DrawsAtPoints() const override { return true; }
    double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileInfo& info, double x) const override;
    double CalculeProfileNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, const ProfileInfo& info, double dx) const override;
    // The unit-valued transform at L = 0; NaN when the term is split.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    // The arctangent area, half by half under an asymmetry (after CalculeIntensity).
    double CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const override;

protected:
    // H into the record with ShapeValues = (0, H).
    static void SetWidth(ProfileInfo& info, double h);
};

class Lorentz final : public LorentzBase {
public:
    static constexpr std::string_view Keyword = "LORENTZ";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

class LorentzWavelength final : public LorentzBase {
public:
    static constexpr std::string_view Keyword = "LORENTZWAVELENGTH";

    // The data extremes and variables only: the line's width is no property of a peak.
    const DependenceMask& Dependences() const override { return DependencesDefaultMask; }
    const SignatureTable* ParametersType() const override { return WavelengthTypes(false); }
    const IdentifierTable* ParametersIdentifier() const override { return WavelengthIdentifiers(false); }
    const ParameterTable<BoundEntry>* ParameterMin() const override { return WavelengthMin(false); }

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

}  // namespace Dovrakel::Objects::Profiles
