#pragma once
// VOIGTIANSIZE: broadening by the finite size of the crystallites. The width
// follows from the apparent size D along the reflection by the Scherrer law
// β = λ / (D cos θ):
//   VOIGTIANSIZE size eta [k]
//     Shape      Sphere (size the diameter, D = size / KSphere, KSphere 4/3 by default),
//                Ellipsoidal, MarchDollase (D from Width, Tau and the cosines to
//                Direction), Cylinder (length size, diameter Width: D the mean column
//                length along the reflection), Jarvinen (D = Σ a_i Y_i(hkl) over the
//                phase's symmetrised harmonics, a_0 = size, a_1 … from SHPARAMETERS)
//     Direction  [u v w] of the anisotropy axis
//     Width, Tau, KSphere
//   SHPARAMETERS c1 … cn   the coefficients after the constant harmonic
// ExtraValues = [D, k, real size along the reflection: the diameter of a
// sphere, the chord of a cylinder; NaN for Ellipsoidal and MarchDollase].

#include <array>
#include <cstdint>
#include <optional>
#include <map>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "profiles/VoigtianMStructBase.h"

namespace Dovrakel::Objects::Profiles {

// The coefficients of the harmonic expansion of a Jarvinen size term.
class SHParameters final : public ObjectBase {
public:
    static constexpr std::string_view Keyword = "SHPARAMETERS";

    // 1 followed by the coefficient values, while they are constant.
    std::optional<std::vector<double>> Coefficients;
    bool IsXPeakDependent = false;
    bool IsHKLDependent = false;
    bool IsConstant = true;
    // The coefficient array was created or changed its length; never cleared.
    bool IsChanged = false;

    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    std::int32_t TerminalLevel() const override { return 4; }

    void AfterProcess() override;
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;

    // Number of coefficients c1 … cn.
    std::size_t Count() const;
    // (1, c1, …, cn): a copy of the cache when constant, else evaluated for the contexts.
    std::vector<double> GetdParameters(const Math::CarrierToCalcule* data,
                                       const Math::CarrierReflection* reflection) const;
    std::vector<Math::Nodes::Node*> GetNodeParameters() const;
};

class VoigtianSize final : public VoigtianMStructBase, public ISizeProfile, public I3DImage {
public:
    static constexpr std::string_view Keyword = "VOIGTIANSIZE";
    enum : std::size_t { KSphereProperty = 5 };
    static constexpr std::uint8_t NoCode = 255;

    double KSphereValue = NaN;
    double CylinderRatio = NaN;
    bool NeedLatticeAndLaue = false;
    std::uint8_t LatticeIndex = NoCode;
    std::uint8_t LaueIndex = NoCode;
    std::uint8_t AxisSetting = NoCode;

    const IdentifierTable* ParametersIdentifier() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    std::int32_t TotalChildren() const override { return 2; }

    // SPLIT, or SHPARAMETERS into child slot 1 (a second one records 1160).
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // The dependence flags; a Jarvinen term gets a new empty harmonic set and needs the lattice.
    void AfterProcess() override;
    // The base checks, then those of SHPARAMETERS and KSphere (1142, 1143, 1144).
    void VerifyProcess() override;
    // The base precalculation; for Jarvinen the harmonic set is indexed again
    // when the coefficient count changed, and the cached coefficients take
    // the size as their constant term here, before the reflections read them.
    void PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection) override;
    bool get_NeedLatticeAndLaue() const override { return NeedLatticeAndLaue; }
    // 2220 for an apparent size that is zero or negative, then the width check.
    void VerifyInfo(ProfileInfo& info) const override;

    SHParameters* get_SHParameters() const;
    // Indexes the harmonic set for the coefficient count; 1132 when the Laue class has no such list.
    void ProcessSHParameters();
    // A phase's symmetry: the term's indices, and a harmonic set built anew
    // for it. A term of the experimental serves every phase at once, so it
    // keeps one set per symmetry, and each phase's reflections are expanded
    // in the harmonics of that phase's own Laue class.
    void SetSymmetry(std::uint8_t lattice, std::uint8_t laue, std::uint8_t axis);
    // The set built for the phase's symmetry; Harmonics without one.
    std::shared_ptr<const Math::SHJarvinen> HarmonicsFor(const CarrierPhase* phase) const;
    // (real chord, K, apparent size) of a cylinder along the reflection; NaN without its cosines.
    std::array<double, 3> CalculeCylinderLengthScherrer(const CarrierReflection* reflection,
                                                        const Quantities& q) const;

    // (real size, its uncertainty for the Sphere) and (apparent size, NaN) of a record.
    std::pair<double, double> GetSize(const ProfileInfo* info) const override;
    std::pair<double, double> GetApparentSize(const ProfileInfo* info) const override;
    // The real-size and the apparent-size surfaces, where the shape defines them.
    std::vector<Results::Results3DData> GetResults3DData(const Math::CarrierToCalcule* context,
                                                         const Eigen::Matrix3d& m1, const Eigen::Matrix3d& m2,
                                                         std::uint8_t lattice, std::uint8_t axis,
                                                         std::uint8_t laue) override;

protected:
    void CalculeShape(Quantities& q) const override;
    void CalculeMStructureShape(const Math::CarrierToCalcule& context, const CarrierPhase* phase,
                                const CarrierReflection* reflection, ProfileInfo& info,
                                const Quantities& q) const override;
    void EvaluateProperties(const Math::CarrierToCalcule* data, const CarrierReflection* reflection,
                            Quantities& q) const override;
    void StoreQuantities(const Quantities& q) override;
    void LoadQuantities(Quantities& q) const override;

private:
    static std::uint32_t SymmetryKey(std::uint8_t lattice, std::uint8_t laue, std::uint8_t axis)
    {
        return (static_cast<std::uint32_t>(lattice) << 16) | (static_cast<std::uint32_t>(laue) << 8) | axis;
    }
    mutable std::shared_mutex symmetryLock_;
    std::map<std::uint32_t, std::shared_ptr<const Math::SHJarvinen>> harmonicsBySymmetry_;
};

}  // namespace Dovrakel::Objects::Profiles
