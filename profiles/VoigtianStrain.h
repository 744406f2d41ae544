#pragma once
// VOIGTIANSTRAIN: broadening by microstrain ε. The width follows from the
// apparent strain 4ε by the tangent law β = 4ε tan θ:
//   VOIGTIANSTRAIN strain eta [k]
//     Shape      Sphere (isotropic), Ellipsoidal, MarchDollase (ε from Width,
//                Tau and the cosines to Direction)
//     Direction, Width, Tau
// ExtraValues = [4ε, k, ε].

#include <string_view>
#include <utility>
#include <vector>

#include "profiles/VoigtianMStructBase.h"

namespace Dovrakel::Objects::Profiles {

class VoigtianStrain final : public VoigtianMStructBase, public I3DImage {
public:
    static constexpr std::string_view Keyword = "VOIGTIANSTRAIN";

    const IdentifierTable* ParametersIdentifier() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;

    // 2220 for an apparent strain that is zero or negative, then the width check.
    void VerifyInfo(ProfileInfo& info) const override;

    // √(2/π) ε, the root-mean-square strain of a Lorentzian (η = 1) term; NaN otherwise.
    std::pair<double, double> GetStrainRMS(const ProfileInfo* info) const;
    std::pair<double, double> GetStrainMax(const ProfileInfo* info) const;
    // The strain in every direction: ε of a sphere, Width · the ellipsoidal
    // law for Ellipsoidal; none for MarchDollase.
    std::vector<Results::Results3DData> GetResults3DData(const Math::CarrierToCalcule* context,
                                                         const Eigen::Matrix3d& m1, const Eigen::Matrix3d& m2,
                                                         std::uint8_t lattice, std::uint8_t axis,
                                                         std::uint8_t laue) override;

protected:
    bool get_IsStrain() const override { return true; }
    void CalculeShape(Quantities& q) const override;
    void CalculeMStructureShape(const Math::CarrierToCalcule& context, const CarrierPhase* phase,
                                const CarrierReflection* reflection, ProfileInfo& info,
                                const Quantities& q) const override;
};

}  // namespace Dovrakel::Objects::Profiles
