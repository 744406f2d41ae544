#pragma once
// The pseudo-Voigt terms: η times a Lorentzian plus (1 − η) times a Gaussian
// of the same FWHM H, both of unit area (η = 1 pure Lorentzian). psVoigtBase
// holds the shape, its two halves under an asymmetry, its transform, heights
// and integral breadth; the microstructure
// terms derive from it too. The script classes give H and η per peak:
//   PSVOIGT fwhmCon eta                     H, η as given
//   PSVOIGT gU gV gW gP lX lY               H and η of the Thompson–Cox–Hastings
//                                           (J. Appl. Cryst. 20 (1987) 79–83)
//                                           combination of the Caglioti Gaussian width
//                                           and the Lorentzian width lX tan θ + lY/cos θ
//   PSVOIGT psU psV psW psP eta0 eta1 eta2  H by the Caglioti law, η = eta0 + eta1 θ
//                                           + eta2 θ², θ in degrees
//   PSVOIGTWAVELENGTH lambda fwhmLambda eta H by the line's spectral width
// Every form but the second splits (H, η) into Gaussian and Lorentzian
// widths (ShapeValues) with SplitWidths, so that the pipeline's analytic sums
// can combine the term with other bells.

#include <array>
#include <span>
#include <string_view>

#include "profiles/BellBase.h"

namespace Dovrakel::Objects::Profiles {

class psVoigtBase : public BellBase {
public:
    // The shape depends on its record alone: a lone term is evaluated at the points.
    bool get_DrawsAtPoints() const override { return true; }
    // Unsplit, of a proper width and mixing: its Gaussian share is carried
    // from point to point by a recurrence, two exponentials a run.
    bool get_DrawsCheaplyAtPoints(const ProfileInfo& info) const override;
    // The inverse Thompson–Cox–Hastings approximations: (H_G, H_L) of a
    // pseudo-Voigt of FWHM H and mixing η. H_G = H √s(η) falls to 0 as s(η)
    // reaches 0 (η ≈ 0.99994) and stays 0 above, the pure-Lorentzian limit,
    // so widths and their derivatives stay continuous; H_L = H t(η), at most
    // H. A NaN η gives H for both.
    static std::array<double, 2> SplitWidths(double h, double eta);

    double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileInfo& info, double x) const override;
    double CalculeProfileNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, const ProfileInfo& info, double dx) const override;
    void CalculeProfileNCRun(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info,
                             std::span<const double> dx, std::span<double> out) const override;
    void CalculeProfileNCAtPoints(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                  const CarrierReflection* reflection, const ProfileInfo& info,
                                  std::span<const double> dx, std::span<double> out) const override;
    // Transformed as symmetric whatever the asymmetry: a split term reaches
    // Fourier space only when the pipeline forces it there.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // HS, and EtaFT = η: the transform of η L + (1 − η) G is η FT(L) + (1 − η) FT(G),
    // since both curves have unit area.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Height; under an asymmetry the halves' heights and their scale factors (ExtraValues).
    void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& info) const override;
    // η times the Lorentzian's area plus 1 − η times the Gaussian's, half by
    // half under an asymmetry (after CalculeIntensity).
    double CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const override;

protected:
    // H and η into the record and their split into ShapeValues.
    static void SetWidths(ProfileInfo& info, double h, double eta);
};

class psVoigt final : public psVoigtBase {
public:
    static constexpr std::string_view Keyword = "PSVOIGT";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

class psVoigtWavelength final : public psVoigtBase {
public:
    static constexpr std::string_view Keyword = "PSVOIGTWAVELENGTH";

    const DependenceMask& Dependences() const override { return DependencesDefaultMask; }
    const SignatureTable* ParametersType() const override { return WavelengthTypes(true); }
    const IdentifierTable* ParametersIdentifier() const override { return WavelengthIdentifiers(true); }
    const ParameterTable<BoundEntry>* ParameterMin() const override { return WavelengthMin(true); }
    const ParameterTable<BoundEntry>* ParameterMax() const override { return WavelengthMax(); }

    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

}  // namespace Dovrakel::Objects::Profiles
