#pragma once
// FAULT: planar faults of a face-centred cubic crystal with the fault
// probabilities alpha and beta. The members of a reflection family are
// affected according to L0 = h + k + l, so the term asks its phase to split
// each reflection into sub-family components (one sub-reflection per
// component) and then gives each component a Fourier transform of its own,
// which shifts, broadens and skews it. Fourier space only; asymmetric.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "profiles/FourierSpaceTerm.h"

namespace Dovrakel::Objects::Profiles {

class Fault;

// One component of a reflection family split by a fault term.
class ReflectionToSubcomponent {
public:
    using Indices = std::array<std::int32_t, 3>;

    Indices HKL{0, 0, 0};          // the first member filed here: the sub-reflection's indices
    std::vector<Indices> Members;  // every member filed here, each twice: the multiplicity
    std::shared_ptr<const ProfileBase> Profile;  // the term that made the component
    std::int32_t L0 = 0;           // h + k + l of HKL
    std::int32_t SigmaL0 = 0;      // L0 mod 3 as -1, 0, +1
};

class FaultMethods {
public:
    FaultMethods() = delete;

    // Two passes over the family (members as listed, then their Friedel
    // mates): a member joins the first component whose L0·σ(L0) equals its
    // own, else starts a new one. Components keep the order of their first members.
    static std::vector<std::shared_ptr<ReflectionToSubcomponent>> GetSubcomponents(
        const std::vector<ReflectionToSubcomponent::Indices>& equivalents);
    // 0, +1 or -1 for L0 ≡ 0, 1, 2 (mod 3), the residue taken mathematically.
    static std::int32_t CalculeSigmaL0(std::int32_t l0);
    // h² + k² + l² in double precision, truncated.
    static std::int32_t Calculeh02(const ReflectionToSubcomponent::Indices& hkl);
};

class Fault final : public FourierSpaceTerm, public std::enable_shared_from_this<Fault> {
public:
    enum ParameterIndex : std::int32_t { FaultAlpha = 0, FaultBeta = 1 };

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;

    bool get_NeedSubFamilyReflection() const override { return true; }

    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // Nothing: the term has no width of its own.
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
    // The fault pair into ShapeValuesS and the six coefficients into
    // ExtraValues; a phase that is not cubic records its error instead.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    std::vector<std::shared_ptr<ReflectionToSubcomponent>> GetSubcomponents(
        const std::vector<std::array<std::int32_t, 3>>& equivalents) const override;
    // Negative probabilities (2220); NaN ones (2210, against both parameter
    // nodes); pairs outside the model's range, which give no transform (2220).
    void VerifyInfo(ProfileInfo& info) const override;

private:
    std::vector<Math::Nodes::Node*> ParameterNodes() const;
};

}  // namespace Dovrakel::Objects::Profiles
