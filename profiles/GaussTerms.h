#pragma once
// The Gaussian terms. GaussBase holds the shape: the unit-area Gaussian of
// FWHM H, its two halves H(1 − A) and H(1 + A) wide under an asymmetry A
// (each scaled so that both reach the unsplit height at the centre and the
// area stays 1), its form at an offset from the peak, its transform, height,
// reciprocal width and integral breadth. The script classes give H per peak:
//   GAUSS fwhm                          H = fwhm
//   GAUSS gu gv gw gz                   H = √(gu tan²θ + gv tan θ + gw + gz/cos²θ)
//   GAUSSWAVELENGTH lambda fwhmLambda   H = 2 (fwhmLambda/lambda) tan θ (in degrees),
//                                       the angular spread of the line's spectrum
// and write ShapeValues = (H, 0) for the analytic sums of the pipeline.

#include <string_view>

#include "profiles/BellBase.h"

namespace Dovrakel::Objects::Profiles {

class GaussBase : public BellBase {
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
    // The error-function area, half by half under an asymmetry (after CalculeIntensity).
    double CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const override;

protected:
    // H into the record with ShapeValues = (H, 0).
    static void SetWidth(ProfileInfo& info, double h);
};

class Gauss final : public GaussBase {
public:
    static constexpr std::string_view Keyword = "GAUSS";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

class GaussWavelength final : public GaussBase {
public:
    static constexpr std::string_view Keyword = "GAUSSWAVELENGTH";

    // The data extremes and variables only: the line's width is no property of a peak.
    const DependenceMask& Dependences() const override { return DependencesDefaultMask; }
    const SignatureTable* ParametersType() const override { return WavelengthTypes(false); }
    const IdentifierTable* ParametersIdentifier() const override { return WavelengthIdentifiers(false); }
    const ParameterTable<BoundEntry>* ParameterMin() const override { return WavelengthMin(false); }

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

}  // namespace Dovrakel::Objects::Profiles
